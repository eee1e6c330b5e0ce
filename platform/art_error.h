// ArtError: what the runtime throws for damaged or inconsistent art.
#pragma once

#include <stdexcept>

namespace plat {

// A damaged or inconsistent library, an unknown symbol, or a named child that the art lacks.
// what() is one line naming the file (or the symbol) and the problem.
class ArtError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace plat

// The app's local connection point: through it the app learns the domain that it runs from.
//
// A program on the desktop is not served from any web domain; the runtime answers "localhost"
// (Runtime::localDomain), the name by which a machine knows itself. The answer is read at each
// call, so it is always the runtime's current one.
#pragma once

#include <string>

namespace plat {

class LocalConnection {
public:
    // The domain that the app runs from.
    std::string domain() const;
};

}  // namespace plat

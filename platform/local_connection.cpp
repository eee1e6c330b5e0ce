/*
 * Forwards to the runtime singleton, so LocalConnection objects hold no state.
 */
#include "platform/local_connection.h"

#include "platform/runtime.h"

namespace plat {

std::string LocalConnection::domain() const { return Runtime::get().localDomain; }

}  // namespace plat

// The update server this build asks. It is a build setting, kept alone in this file so that a
// test build of the game can link its own in front of it.
#include "update/update_request.h"

#ifndef ZEMBLOX_UPDATE_HOST
#error "ZEMBLOX_UPDATE_HOST must name the update server (set by the build)"
#endif
#ifndef ZEMBLOX_UPDATE_PORT
#error "ZEMBLOX_UPDATE_PORT must give the update server's port (set by the build)"
#endif
static_assert(ZEMBLOX_UPDATE_PORT >= 1 && ZEMBLOX_UPDATE_PORT <= 65535,
              "the update server's port must be 1..65535");

namespace zemblox {

std::string UpdatePageUrl() { return UpdatePageUrl(ZEMBLOX_UPDATE_HOST, ZEMBLOX_UPDATE_PORT); }

}  // namespace zemblox

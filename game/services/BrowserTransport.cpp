// The browser build's analytics transport. The uploader sends from a thread
// of its own and waits for each answer; a page has no such thread, so for
// now the browser build has no transport: events stay in the local queue,
// as in a build without libcurl.
#ifdef __EMSCRIPTEN__
#include "game/services/AnalyticsTransport.h"

namespace updraft::game {

std::unique_ptr<AnalyticsTransport> CreateDefaultTransport() { return nullptr; }

}  // namespace updraft::game
#endif

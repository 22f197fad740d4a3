#pragma once
// The browser build tells its page what the game is doing, so the page (and
// a test driving it) can follow a race without reading pixels: after each
// frame in which something changed it calls the page's
// Module.onGameUpdate({state, gold, level, tick}) with the gameplay state's
// name, the profile's gold and level, and the tick count; Module.gameTick
// follows the tick count every frame.
//
// A page that asks for it (Module.fingerHint set to an autopilot's name, "aim")
// also gets that pilot's advice for the finger, updated every tick, in
// Module.fingerAdvice (true: hold): a test's real touches follow it, and
// the game itself never sees the pilot.
namespace updraft {
class Scene;
}

namespace updraft::window {

void AddPageProbe(Scene& scene);

}  // namespace updraft::window

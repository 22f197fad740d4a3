#pragma once
// The outermost loop of an app: `frame` runs once per display frame until it
// returns false, then `finish` runs and its result is the app's exit code.
//
// Natively this is a plain loop that returns finish()'s code. In a browser
// the page's animation frames call `frame` and this call never returns: the
// page lives on after main, and the caller's locals stay alive (the stack is
// kept) for as long as frames come. The page's loop leaves main by throwing
// past it, so the caller's file, and this one, are compiled in the browser
// build with -fignore-exceptions: no destructor of a local may run then.
// When `frame` returns false there, the frames stop, `finish` runs, and the
// page hears the code (the page's onGameExit).
#include <functional>

namespace updraft {

int RunMainLoop(std::function<bool()> frame, std::function<int()> finish);

// Natively a frame that had nothing to do gives the processor back for a
// moment; in a browser the next animation frame comes by itself.
void RestAfterIdleFrame();

}  // namespace updraft

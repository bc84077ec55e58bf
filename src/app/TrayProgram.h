#pragma once

namespace pallimar {

// The tray program: the application object, `App` on the real system, and the event loop. Returns the
// process's exit status.
int runTrayProgram(int argc, char** argv);

} // namespace pallimar

#pragma once

namespace pallimar {

// The tray program's entry point, exported by the private module `pallimar-tray.so`: runs the tray
// program and gives the process's exit status.
using TrayModuleEntry = int(int argc, char** argv);
inline constexpr const char* trayModuleEntryName = "pallimar_run_tray";

// Loads the tray module installed beside this program and runs it. Only the tray program needs the
// widget, D-Bus, network and keyring libraries, so an export, which never gets here, loads none of them.
int runTrayModule(int argc, char** argv);

} // namespace pallimar

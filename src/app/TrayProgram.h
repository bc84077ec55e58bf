#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace pallimar {

class App;
class SettingsStore;

// What the program adds on top of the application (the tray, launch at login): made after the
// application and before it launches, kept until the event loop ends.
using TrayPlugIn = std::function<std::unique_ptr<QObject>(App& app, SettingsStore& store)>;

// The tray program: the application object, `App` on the real system, and the event loop. Returns the
// process's exit status.
int runTrayProgram(int argc, char** argv, const TrayPlugIn& plugIn);

} // namespace pallimar

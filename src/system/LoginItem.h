#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace pallimar {

class SettingsStore;

// $XDG_CONFIG_HOME/autostart/<bundle identifier>.desktop: the entry that makes the session start
// the program at login.
QString launchAgentURL();

// One argument of a desktop entry's Exec line, quoted so that launchers hand it over as exactly one
// argument, whatever characters a path holds (spaces, quotes, $, `, \, %, line breaks).
QString desktopExecArgument(const QString& argument);

// The autostart entry called `name` that starts `program` with no further argument.
QByteArray autostartEntry(const QString& name, const QString& program);

// Launch at login through one autostart entry this program writes and deletes itself.
class LoginItem {
public:
    // `program` is what the entry starts; `temporaryLocation` forbids writing an entry that would
    // point into a location that goes away.
    LoginItem(QString entryPath, QString program, bool temporaryLocation);
    // The entry at launchAgentURL() for the running program (see programPath()).
    static LoginItem forThisProgram();

    const QString& entryPath() const { return entryPath_; }

    // On when the entry exists, unless the desktop switched it off inside the file (Hidden=true or
    // X-GNOME-Autostart-enabled=false): that is the user's choice and reads as off.
    bool launchAtLoginEnabled() const;
    // Writes (atomically) or deletes the entry. Failures are silent: the state is read back from the
    // file, so a failed write simply shows as off.
    void setLaunchAtLogin(bool enabled) const;
    // At every start: rewrite an entry that is on, so it names the program that ran last. An entry
    // switched off by the desktop is left exactly as it is.
    void refresh() const;

private:
    QString entryPath_;
    QString program_;
    bool temporaryLocation_;
};

// The one-time question. Does nothing once "loginAsked" is stored; otherwise stores it first (so the
// question never comes twice, even if the program ends while it is open), and asks only when launch
// at login is off. `ask` shows the question and answers whether the user said yes; on yes the entry
// is written and `changed` runs (to rebuild the menu).
void askLaunchAtLoginOnce(SettingsStore& store, const LoginItem& item, const std::function<bool()>& ask,
                          const std::function<void()>& changed);

} // namespace pallimar

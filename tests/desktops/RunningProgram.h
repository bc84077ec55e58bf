#pragma once

#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>

namespace pallimar::fakes {

// An xfconf property of the desktop channel, as xfconf-query prints it (empty when unset).
QString xfconf(const QString& property);
void setXfconf(const QString& property, const QString& value);
// The picture property of a monitor's workspace.
QString lastImage(const QString& monitor, int workspace = 0);

void switchWorkspace(int workspace);

// Whether `area` of the screenshot shows `file` scaled to cover it: both are reduced to a coarse
// grid first, so the grain and the desktop's scaling do not count, the picture's layout does.
::testing::AssertionResult shows(const QImage& screenshot, QRect area, const QString& file);
// Whether the screenshot, a whole screen, shows `file` scaled to cover it within `band` (the
// screen's part a panel leaves free).
::testing::AssertionResult showsWithin(const QImage& screenshot, QRect band, const QString& file);

// Whether the screenshot is `picture` exactly: the same size, and not one pixel different, or with
// `pointer`, none outside one pointer-sized square (a compositor that draws its pointer into the
// output, which grim captures).
::testing::AssertionResult samePixels(const QImage& screenshot, const QImage& picture, bool pointer = false);

// What the program is told about a desktop session: its name, the session type, Qt's platform.
QProcessEnvironment desktopSession(const QString& desktop, const QString& type, const QString& platform);
// An XFCE session on X11.
QProcessEnvironment xfceSession();
// What the program is told about a Wayland session of `desktop` (XDG_CURRENT_DESKTOP).
QProcessEnvironment waylandSession(const QString& desktop);

// A property of a tray item ("service/path") on the session bus.
QVariant trayItemProperty(const QString& item, const QString& name);
// The program's tray item among those the desktop's StatusNotifier watcher knows.
std::optional<QString> programsTrayItem();

// The real program, started with a fresh home of its own inside the test session, settings seeded
// so that no first-run question covers the screen; stopped when the object goes. `session` is laid
// over the test's own environment; an empty value there removes the variable. `settings` are stored
// beside the seeded ones.
class RunningProgram {
public:
    // `settings` go into its settings file besides those that keep windows closed.
    explicit RunningProgram(const QString& name, const QString& timeZone = QStringLiteral("UTC"),
                            const QProcessEnvironment& session = xfceSession(),
                            const QJsonObject& settings = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The program's wallpaper on `monitor`'s first workspace, if the desktop shows one of its files.
    std::optional<QString> wallpaper(const QString& monitor = QStringLiteral("screen")) const;
    // The newest wallpaper the program rendered for `monitor`, whatever the desktop shows.
    std::optional<QString> newestWallpaper(const QString& monitor) const;
    bool running() const { return process_.state() == QProcess::Running; }
    // The folder the program keeps its wallpapers in.
    QString wallpaperFolder() const { return home_ + QStringLiteral("/.local/share/Orvelle"); }
    // Starts the program once more, as a user does from the desktop's menu: that copy asks this one
    // to show its window and ends. Whether it ended successfully.
    bool launchAgain();
    // Ends the program the hard way, as a crash would.
    void crash();

private:
    QString home_;
    QProcess process_;
};

} // namespace pallimar::fakes

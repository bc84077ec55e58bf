#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>

namespace pallimar {

// What decides whether Qt can start a graphical application: which platform plugins are installed and
// which displays answer. A seam, so that every combination can be tried without a session.
struct DisplayProbes {
    std::function<bool()> waylandPluginInstalled;
    // WAYLAND_DISPLAY's value (a socket name in XDG_RUNTIME_DIR, or an absolute path).
    std::function<bool(const QString& waylandDisplay, const QString& runtimeFolder)> waylandDisplayAnswers;
    std::function<bool(const QString& display)> xDisplayAnswers;
};

// Qt tries Wayland first when the session is a Wayland one (XDG_SESSION_TYPE or WAYLAND_DISPLAY), then
// X11; when neither starts, it aborts with generic advice about reinstalling. This says in one line, in
// `language`, what is really wrong, before Qt gets there; empty when Qt can start, or when
// QT_QPA_PLATFORM chose the platform.
std::optional<QString> displayProblem(const QProcessEnvironment& environment, const DisplayProbes& probes,
                                      const QString& language);

// The same for this process, asking the installed plugins and the real displays.
std::optional<QString> displayProblem(const QString& language);

} // namespace pallimar

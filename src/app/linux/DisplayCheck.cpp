#include "app/linux/DisplayCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace pallimar {

std::optional<QString> displayProblem(const QProcessEnvironment& environment, const DisplayProbes& probes) {
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return std::nullopt;
    const QString waylandDisplay = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    const QString xDisplay = environment.value(QStringLiteral("DISPLAY"));
    const bool waylandSession =
        environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland") ||
        !waylandDisplay.isEmpty();
    if (!waylandSession && xDisplay.isEmpty())
        return QStringLiteral(
            "pallimar: no desktop session to run in (DISPLAY and WAYLAND_DISPLAY are unset); "
            "--export renders a wallpaper without one, see --help");

    QStringList reasons;
    if (waylandSession) {
        // libwayland's own default when WAYLAND_DISPLAY is unset.
        const QString socket = waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay;
        if (!probes.waylandPluginInstalled())
            reasons << QStringLiteral(
                "Qt's Wayland platform plugin is not installed (Debian package qt6-wayland)");
        else if (probes.waylandDisplayAnswers(socket, environment.value(QStringLiteral("XDG_RUNTIME_DIR"))))
            return std::nullopt;
        else
            reasons << QStringLiteral("cannot connect to the Wayland display %1").arg(socket);
    }
    if (xDisplay.isEmpty())
        reasons << QStringLiteral("DISPLAY is unset");
    else if (probes.xDisplayAnswers(xDisplay))
        return std::nullopt;
    else
        reasons << QStringLiteral("cannot open the X display %1").arg(xDisplay);
    return QStringLiteral("pallimar: cannot start in this desktop session: ") +
           reasons.join(QStringLiteral("; "));
}

namespace {

bool waylandPluginInstalled() {
    QStringList folders = QCoreApplication::libraryPaths();
    for (QString& folder : folders)
        folder += QStringLiteral("/platforms");
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder + QStringLiteral("/libqwayland-generic.so")))
            return true;
    }
    return false;
}

bool waylandDisplayAnswers(const QString& waylandDisplay, const QString& runtimeFolder) {
    if (!waylandDisplay.startsWith(u'/') && runtimeFolder.isEmpty())
        return false;
    const QByteArray path =
        (waylandDisplay.startsWith(u'/') ? waylandDisplay : runtimeFolder + u'/' + waylandDisplay)
            .toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool xDisplayAnswers(const QString& display) {
    Display* connection = XOpenDisplay(display.toLocal8Bit().constData());
    if (!connection)
        return false;
    XCloseDisplay(connection);
    return true;
}

} // namespace

std::optional<QString> displayProblem() {
    return displayProblem(QProcessEnvironment::systemEnvironment(),
                          DisplayProbes{waylandPluginInstalled, waylandDisplayAnswers, xDisplayAnswers});
}

} // namespace pallimar

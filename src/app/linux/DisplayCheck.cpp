/*
 * Decides whether Qt will find a display to start on, and words the reason in the user's language
 * when it will not. The testable `displayProblem` takes an environment and a set of probes: it
 * tries Wayland first if the session looks like one, then X11, collecting a reason from each
 * failed attempt, and returns nothing as soon as one answers. The probes below touch the real
 * system, by looking for the plugin file and opening a connection to each display, and the short
 * overload at the end binds them to this process.
 */
#include "app/linux/DisplayCheck.h"

#include "l10n/Translation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace pallimar {

std::optional<QString> displayProblem(const QProcessEnvironment& environment, const DisplayProbes& probes,
                                      const QString& language) {
    // The keys are Polish source texts in UTF-8, looked up for `language` rather than for a global
    // setting.
    const auto text = [&](const char* key) { return tr(QString::fromUtf8(key), language); };
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return std::nullopt;
    const QString waylandDisplay = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    const QString xDisplay = environment.value(QStringLiteral("DISPLAY"));
    const bool waylandSession =
        environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland") ||
        !waylandDisplay.isEmpty();
    // A session type of "wayland" is enough to get past this test with both variables unset; the
    // socket wayland-0 is then tried.
    if (!waylandSession && xDisplay.isEmpty())
        return QStringLiteral("pallimar: ") +
               text(
                   "brak sesji pulpitu, w której można by uruchomić aplikację (zmienne DISPLAY i "
                   "WAYLAND_DISPLAY nie są ustawione); opcja --export tworzy tapetę bez niej, zobacz --help");

    QStringList reasons;
    if (waylandSession) {
        // libwayland's own default when WAYLAND_DISPLAY is unset.
        const QString socket = waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay;
        if (!probes.waylandPluginInstalled())
            reasons << text("brak wtyczki Wayland dla Qt (pakiet Debiana qt6-wayland)");
        else if (probes.waylandDisplayAnswers(socket, environment.value(QStringLiteral("XDG_RUNTIME_DIR"))))
            return std::nullopt;
        else
            reasons << text("nie można połączyć się z ekranem Wayland %1").arg(socket);
    }
    // Also reached after Wayland failed: with no Wayland plugin but DISPLAY=:0 answering, the
    // result is empty and the reason gathered above is dropped.
    if (xDisplay.isEmpty())
        reasons << text("zmienna DISPLAY nie jest ustawiona");
    else if (probes.xDisplayAnswers(xDisplay))
        return std::nullopt;
    else
        reasons << text("nie można otworzyć ekranu X %1").arg(xDisplay);
    return QStringLiteral("pallimar: ") + text("nie można uruchomić aplikacji w tej sesji pulpitu: %1")
                                              .arg(reasons.join(QStringLiteral("; ")));
}

namespace {

bool waylandPluginInstalled() {
    QStringList folders = QCoreApplication::libraryPaths();
    for (QString& folder : folders)
        folder += QStringLiteral("/platforms");
    // This variable names the folder of the platform plugins itself, so it is added after the loop
    // that appends "/platforms".
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder + QStringLiteral("/libqwayland-generic.so")))
            return true;
    }
    return false;
}

bool waylandDisplayAnswers(const QString& waylandDisplay, const QString& runtimeFolder) {
    // A relative socket name means nothing without the runtime folder.
    if (!waylandDisplay.startsWith(u'/') && runtimeFolder.isEmpty())
        return false;
    const QByteArray path =
        (waylandDisplay.startsWith(u'/') ? waylandDisplay : runtimeFolder + u'/' + waylandDisplay)
            .toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Using >= keeps one byte for the terminating zero, which the zeroed `address` supplies: with
    // a 108-byte sun_path, 107 bytes fit and 108 are refused.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Connecting, not just finding the file, is the test: a socket file left behind by a dead
    // compositor refuses the connection.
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

std::optional<QString> displayProblem(const QString& language) {
    return displayProblem(QProcessEnvironment::systemEnvironment(),
                          DisplayProbes{waylandPluginInstalled, waylandDisplayAnswers, xDisplayAnswers},
                          language);
}

} // namespace pallimar

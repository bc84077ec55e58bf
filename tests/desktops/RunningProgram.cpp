/*
 * Starts the real program in a home folder of its own and lets desktop tests ask what the desktop
 * keeps and what it draws. What is kept is read through command-line tools, D-Bus and the file
 * system; what is drawn is judged by comparing a screenshot with the picture file. A test
 * constructs a RunningProgram, polls wallpaper or newestWallpaper until a file comes back, then
 * hands that file to shows or showsWithin. The constructor does not wait for a first picture, so a
 * look right after it may find nothing.
 */
#include "RunningProgram.h"

#include <QJsonDocument>

#include "DesktopTesting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace pallimar::fakes {

// A failed query and an empty property both come back as an empty string, so a caller cannot tell
// them apart.
QString xfconf(const QString& property) {
    return run(QStringLiteral("xfconf-query"),
               {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), property})
        .value_or(QString())
        .trimmed();
}

// A failed ASSERT_TRUE leaves only this function: the test is marked failed, but its next lines
// still run.
void setXfconf(const QString& property, const QString& value) {
    ASSERT_TRUE(
        run(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                                             QStringLiteral("-p"), property, QStringLiteral("-s"), value}));
}

// Monitor "screen" and workspace 1 give /backdrop/screen0/monitorscreen/workspace1/last-image.
QString lastImage(const QString& monitor, int workspace) {
    return QStringLiteral("/backdrop/screen0/monitor%1/workspace%2/last-image").arg(monitor).arg(workspace);
}

// Writes the root window's property directly instead of asking a window manager to switch.
// Workspaces count from 0.
void switchWorkspace(int workspace) {
    ASSERT_TRUE(run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_CURRENT_DESKTOP"),
                     QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_CURRENT_DESKTOP"),
                     QString::number(workspace)}));
}

namespace {

// `picture` scaled to cover `size`, its middle.
QImage covering(const QImage& picture, QSize size) {
    // Expanding leaves no side shorter than asked, so the crop below stays inside the picture:
    // 2000x1000 for a 1600x1000 area keeps its size and loses 200 pixels at the left and at the
    // right.
    const QImage scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy(
        QRect(QPoint((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2), size));
}

// Whether two images look alike once both are reduced to a coarse grid; `at` places `seen` on the
// screen for the message.
::testing::AssertionResult alike(const QImage& seen, const QImage& want, QPoint at) {
    // On a 1600x1000 screen a cell averages about 33x33 pixels, which evens out small differences
    // between the desktop's scaling and Qt's. Ignoring the aspect ratio gives both images exactly
    // this size, so one pair of coordinates fits both.
    const QSize grid(48, 30);
    const QImage a = seen.scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b = want.scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            const QColor shown = a.pixelColor(x, y), wanted = b.pixelColor(x, y);
            // Each channel is judged alone: 200 against 212 passes, 200 against 213 fails. The
            // first cell that is off ends the comparison.
            if (std::abs(shown.red() - wanted.red()) > 12 || std::abs(shown.green() - wanted.green()) > 12 ||
                std::abs(shown.blue() - wanted.blue()) > 12)
                return ::testing::AssertionFailure()
                       << "cell (" << x << ", " << y << ") of the area at (" << at.x() << ", " << at.y()
                       << ") shows " << shown.name().toStdString() << ", the file has "
                       << wanted.name().toStdString();
        }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult shows(const QImage& screenshot, QRect area, const QString& file) {
    const QImage picture(file);
    // A file that is gone or cannot be decoded loads as a null image; that is a failed result
    // rather than a crash, so a caller can poll.
    if (picture.isNull() || screenshot.isNull())
        return ::testing::AssertionFailure() << "no picture or no screenshot";
    return alike(screenshot.copy(area), covering(picture, area.size()), area.topLeft());
}

::testing::AssertionResult showsWithin(const QImage& screenshot, QRect band, const QString& file) {
    const QImage picture(file);
    if (picture.isNull() || screenshot.isNull())
        return ::testing::AssertionFailure() << "no picture or no screenshot";
    // The picture is laid out for the whole screenshot and only then cut to the band. Covering the
    // band itself would scale or shift it: with a 1600x900 band on a 1600x1000 screen, the top 900
    // rows of the full layout are compared.
    return alike(screenshot.copy(band), covering(picture, screenshot.size()).copy(band), band.topLeft());
}

::testing::AssertionResult samePixels(const QImage& screenshot, const QImage& wanted, bool pointer) {
    // In one format without alpha, pixel() values differ only where the colours do.
    const QImage picture = wanted.convertToFormat(QImage::Format_RGB32);
    const QImage shot = screenshot.convertToFormat(QImage::Format_RGB32);
    if (picture.isNull() || shot.isNull())
        return ::testing::AssertionFailure() << "no picture or no screenshot";
    // The loop below reads the same coordinates in both images, so their sizes must agree first.
    if (shot.size() != picture.size())
        return ::testing::AssertionFailure() << "the screen is " << shot.width() << "x" << shot.height()
                                             << ", the file " << picture.width() << "x" << picture.height();
    qsizetype different = 0;
    // Grows to the smallest rectangle that holds every differing pixel.
    QRect where;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != picture.pixel(x, y)) {
                ++different;
                where |= QRect(x, y, 1, 1);
            }
    // The extent counts, not the number of pixels: a fully changed 32x32 block passes when a
    // pointer is allowed, while two single pixels 40 columns apart span 41 and fail.
    constexpr int pointerSize = 32;
    if (different == 0 || (pointer && where.width() <= pointerSize && where.height() <= pointerSize))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << different << " pixels differ, within " << where.x() << ","
                                         << where.y() << " " << where.width() << "x" << where.height();
}

// Holds only what differs from the test's own environment; RunningProgram lays it over that one.
QProcessEnvironment desktopSession(const QString& desktop, const QString& type, const QString& platform) {
    QProcessEnvironment session;
    session.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
    session.insert(QStringLiteral("XDG_SESSION_TYPE"), type);
    session.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return session;
}

QProcessEnvironment xfceSession() {
    return desktopSession(QStringLiteral("XFCE"), QStringLiteral("x11"), QStringLiteral("xcb"));
}

QVariant trayItemProperty(const QString& item, const QString& name) {
    // Watchers list "service/path", or the service alone (GNOME's extension), whose item sits at
    // the usual path.
    const QString path =
        item.contains(u'/') ? u'/' + item.section(u'/', 1) : QStringLiteral("/StatusNotifierItem");
    // For ":1.42/StatusNotifierItem" the service is ":1.42" and the path "/StatusNotifierItem".
    QDBusMessage get = QDBusMessage::createMethodCall(item.section(u'/', 0, 0), path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    // Get wraps the value in a D-Bus variant, hence the second unwrapping. An error reply holds no
    // such variant and ends as an invalid QVariant.
    return QDBusConnection::sessionBus().call(get).arguments().value(0).value<QDBusVariant>().variant();
}

// Returns the entry just as the watcher lists it, ready for trayItemProperty. Without a watcher
// the list is empty and the result is nothing, so callers can poll while the panel starts.
std::optional<QString> programsTrayItem() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
    const QStringList items = QDBusConnection::sessionBus()
                                  .call(get)
                                  .arguments()
                                  .value(0)
                                  .value<QDBusVariant>()
                                  .variant()
                                  .toStringList();
    // Other programs have items too (Plasma's clipboard, for one).
    for (const QString& item : items)
        if (trayItemProperty(item, QStringLiteral("Id")).toString() == QStringLiteral("Pallimar"))
            return item;
    return std::nullopt;
}

QProcessEnvironment waylandSession(const QString& desktop) {
    return desktopSession(desktop, QStringLiteral("wayland"), QStringLiteral("wayland"));
}

RunningProgram::RunningProgram(const QString& name, const QString& timeZone,
                               const QProcessEnvironment& session, const QJsonObject& settings) {
    home_ = QDir(sessionFolder()).filePath(QStringLiteral("home-") + name);
    QDir().mkpath(home_ + QStringLiteral("/.config/pallimar"));
    QFile settingsFile(home_ + QStringLiteral("/.config/pallimar/settings.json"));
    // Asked about login already, and like someone without a tray on purpose: no window covers the
    // desktop these tests look at.
    QJsonObject seeded{{QStringLiteral("loginAsked"), true}, {QStringLiteral("skipWindowWithoutTray"), true}};
    // Inserted after the defaults, so a test's own value for the same key wins.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        seeded.insert(it.key(), it.value());
    if (settingsFile.open(QIODevice::WriteOnly))
        settingsFile.write(QJsonDocument(seeded).toJson());
    // Closing flushes the settings to disk before the program starts and reads them.
    settingsFile.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_ + QStringLiteral("/.cache"));
    // The session comes after the home variables and can replace them; an empty value removes a
    // variable inherited from the test. TZ is set last, so the timeZone argument wins over both.
    for (const QString& key : session.keys())
        if (session.value(key).isEmpty())
            environment.remove(key);
        else
            environment.insert(key, session.value(key));
    environment.insert(QStringLiteral("TZ"), timeZone);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QStringLiteral(PALLIMAR_EXECUTABLE), QStringList());
}

// Uses the first process's environment, and so the same home and settings. True only if the second
// copy ends by itself within 15 seconds with code 0; one still running is killed when `again` is
// destroyed.
bool RunningProgram::launchAgain() {
    QProcess again;
    again.setProcessEnvironment(process_.processEnvironment());
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QStringLiteral(PALLIMAR_EXECUTABLE), QStringList());
    return again.waitForFinished(15000) && again.exitStatus() == QProcess::NormalExit &&
           again.exitCode() == 0;
}

// Kill gives the program no chance to clean up. The destructor may still run afterwards: it finds
// no process and returns at once.
void RunningProgram::crash() {
    process_.kill();
    process_.waitForFinished(5000);
}

// Asks politely first, then kills, so that no program outlives its test; this can take up to 10
// seconds.
RunningProgram::~RunningProgram() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::optional<QString> RunningProgram::wallpaper(const QString& monitor) const {
    const QString shown = xfconf(lastImage(monitor));
    // Nothing is returned for a picture from outside this home, for another monitor's, or for one
    // whose file is gone. The closing hyphen keeps monitor "WL-1" from matching files of "WL-10".
    // This tells what the desktop is set to, not what it has drawn.
    if (!shown.startsWith(home_ + QStringLiteral("/.local/share/Orvelle/ekran-") + monitor + u'-') ||
        !QFile::exists(shown))
        return std::nullopt;
    return shown;
}

std::optional<QString> RunningProgram::newestWallpaper(const QString& monitor) const {
    // Looks only at the files, so it works on desktops without xfconf, but does not tell whether
    // the desktop took the picture. QDir::Time puts the latest modified first.
    const QFileInfoList files =
        QDir(wallpaperFolder())
            .entryInfoList({QStringLiteral("ekran-") + monitor + QStringLiteral("-*.png")}, QDir::Files,
                           QDir::Time);
    if (files.isEmpty())
        return std::nullopt;
    return files.first().absoluteFilePath();
}

} // namespace pallimar::fakes

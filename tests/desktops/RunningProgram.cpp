#include "RunningProgram.h"

#include "DesktopTesting.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace pallimar::fakes {

QString xfconf(const QString& property) {
    return run(QStringLiteral("xfconf-query"),
               {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), property})
        .value_or(QString())
        .trimmed();
}

void setXfconf(const QString& property, const QString& value) {
    ASSERT_TRUE(
        run(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                                             QStringLiteral("-p"), property, QStringLiteral("-s"), value}));
}

QString lastImage(const QString& monitor, int workspace) {
    return QStringLiteral("/backdrop/screen0/monitor%1/workspace%2/last-image").arg(monitor).arg(workspace);
}

void switchWorkspace(int workspace) {
    ASSERT_TRUE(run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_CURRENT_DESKTOP"),
                     QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_CURRENT_DESKTOP"),
                     QString::number(workspace)}));
}

::testing::AssertionResult shows(const QImage& screenshot, QRect area, const QString& file) {
    const QImage picture(file);
    if (picture.isNull() || screenshot.isNull())
        return ::testing::AssertionFailure() << "no picture or no screenshot";
    const QSize grid(48, 30);
    const QImage seen = screenshot.copy(area).scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage covering =
        picture.scaled(area.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage want = covering
                            .copy(QRect(QPoint((covering.width() - area.width()) / 2,
                                               (covering.height() - area.height()) / 2),
                                        area.size()))
                            .scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            const QColor a = seen.pixelColor(x, y), b = want.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) > 12 || std::abs(a.green() - b.green()) > 12 ||
                std::abs(a.blue() - b.blue()) > 12)
                return ::testing::AssertionFailure()
                       << "cell (" << x << ", " << y << ") of the area at (" << area.x() << ", " << area.y()
                       << ") shows " << a.name().toStdString() << ", the file has " << b.name().toStdString();
        }
    return ::testing::AssertionSuccess();
}

QProcessEnvironment xfceSession() {
    QProcessEnvironment session;
    session.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XFCE"));
    session.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    session.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return session;
}

RunningProgram::RunningProgram(const QString& name, const QString& timeZone,
                               const QProcessEnvironment& session) {
    home_ = QDir(sessionFolder()).filePath(QStringLiteral("home-") + name);
    QDir().mkpath(home_ + QStringLiteral("/.config/pallimar"));
    QFile settings(home_ + QStringLiteral("/.config/pallimar/settings.json"));
    if (settings.open(QIODevice::WriteOnly))
        // Asked about login already, and like someone without a tray on purpose: no window covers
        // the desktop these tests look at.
        settings.write("{\"loginAsked\": true, \"skipWindowWithoutTray\": true}\n");
    settings.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_ + QStringLiteral("/.cache"));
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

void RunningProgram::crash() {
    process_.kill();
    process_.waitForFinished(5000);
}

RunningProgram::~RunningProgram() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::optional<QString> RunningProgram::wallpaper(const QString& monitor) const {
    const QString shown = xfconf(lastImage(monitor));
    if (!shown.startsWith(home_ + QStringLiteral("/.local/share/Orvelle/ekran-") + monitor + u'-') ||
        !QFile::exists(shown))
        return std::nullopt;
    return shown;
}

} // namespace pallimar::fakes

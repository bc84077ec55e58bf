/*
 * Helpers for tests that talk to a real desktop session: they run command-line programs, wait on
 * conditions, send a bus signal, and draw and recognise test pictures. writeQuadrants makes a
 * picture whose colours showsQuadrants can later find in a screenshot, while grabRootWindow and
 * preferColorScheme both go through run. waitUntil, run and preferColorScheme hand a failure back
 * for the test to judge; prepareForSleep records a gtest failure itself.
 */
#include "DesktopTesting.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace pallimar::fakes {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    QDeadlineTimer timer(deadline);
    while (!done()) {
        // The deadline is looked at only after `done` has failed, so the condition is tried at
        // least once, and once more after the last sleep.
        if (timer.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

QString sessionFolder() {
    return qEnvironmentVariable("PALLIMAR_TEST_SESSION");
}

std::optional<QString> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start, runs past 30 seconds, crashes or exits with a code other than 0
    // gives nothing. Qt events of the calling thread are not delivered while this waits.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool preferColorScheme(const char* value) {
    return run(QStringLiteral("gsettings"),
               {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                QStringLiteral("color-scheme"), QString::fromLatin1(value)})
        .has_value();
}

double lightness(const QString& file) {
    // Squeezed to 64 by 40 whatever the aspect, so the mean is taken over 2560 pixels for a
    // picture of any size.
    const QImage image = QImage(file).scaled(64, 40).convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (image.width() * image.height());
}

QImage grabRootWindow() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("root.png"));
    if (!run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}))
        return {};
    // The pixels are loaded before the temporary folder is deleted on return.
    return QImage(file);
}

QString writeQuadrants(const QString& folder, const QString& name, QSize size, const QList<QColor>& colors) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, colors[0]);
    // The right and bottom parts take the odd pixel: a width of 5 splits into 2 and 3. The four
    // rectangles must cover the whole image, whose pixels start uninitialised.
    painter.fillRect(w, 0, size.width() - w, h, colors[1]);
    painter.fillRect(0, h, w, size.height() - h, colors[2]);
    painter.fillRect(w, h, size.width() - w, size.height() - h, colors[3]);
    painter.end();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    image.save(path, "PNG");
    return path;
}

::testing::AssertionResult showsQuadrants(const QImage& screenshot, QRect area, const QList<QColor>& colors) {
    if (screenshot.isNull())
        return ::testing::AssertionFailure() << "no screenshot";
    const int qx = area.width() / 4, qy = area.height() / 4;
    // In the order of `colors`. An area of 1280x1024 is sampled 320 or 960 pixels from its left
    // and 256 or 768 from its top, far from the edges where scaling blends colours.
    const QPoint middles[] = {{qx, qy}, {3 * qx, qy}, {qx, 3 * qy}, {3 * qx, 3 * qy}};
    for (int i = 0; i < 4; ++i) {
        const QPoint at = area.topLeft() + middles[i];
        const QColor seen = screenshot.pixelColor(at);
        const QColor& want = colors[i];
        if (std::abs(seen.red() - want.red()) > 6 || std::abs(seen.green() - want.green()) > 6 ||
            std::abs(seen.blue() - want.blue()) > 6)
            return ::testing::AssertionFailure()
                   << "at (" << at.x() << ", " << at.y() << ") the screen shows " << seen.name().toStdString()
                   << ", the picture has " << want.name().toStdString();
    }
    return ::testing::AssertionSuccess();
}

void prepareForSleep(QDBusConnection bus, bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    EXPECT_TRUE(bus.send(signal)) << "PrepareForSleep not sent";
}

} // namespace pallimar::fakes

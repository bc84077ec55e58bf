#include "DesktopTesting.h"
#include "RunningProgram.h"

#include "desktopcalendars/PersonalCalendar.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The real program on XFCE with nothing configured but a calendar in the desktop's calendar service
// (Evolution Data Server on the session bus, the personal calendar read from the session's data
// folder): with the fourth column on "calendar" its events are on the wallpaper, read back by OCR.
namespace pallimar {
namespace {

using fakes::RunningProgram;
using fakes::waitUntil;
using namespace std::chrono_literals;

QByteArray icalTime(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray event(const QByteArray& uid, const QByteArray& title, const QDateTime& start) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:" + icalTime(start) +
           "\r\nDTSTART:" + icalTime(start) + "\r\nDTEND:" + icalTime(start.addSecs(3600)) +
           "\r\nSUMMARY:" + title + "\r\nEND:VEVENT\r\n";
}

// The personal calendar, before anything asks the service for it.
void writePersonalCalendar(const QByteArray& events) {
    const QString path = QDir(qEnvironmentVariable("XDG_DATA_HOME"))
                             .filePath(QStringLiteral("evolution/calendar/system/calendar.ics"));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pallimar tests//EN\r\n" + events +
               "END:VCALENDAR\r\n");
}

// The text of the wallpaper's fourth column: light on dark, so grey, negated and enlarged for OCR.
QString fourthColumnText(const QString& wallpaper) {
    const QImage picture(wallpaper);
    const QRect column(picture.width() * 69 / 100, picture.height() / 5, picture.width() * 20 / 100,
                       picture.height() * 3 / 10);
    QImage prepared = picture.copy(column).convertToFormat(QImage::Format_Grayscale8);
    prepared.invertPixels();
    prepared = prepared.scaled(prepared.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("column.png"));
    prepared.save(file);
    QProcess ocr;
    ocr.start(QStringLiteral("tesseract"), {file, QStringLiteral("stdout")});
    ocr.waitForFinished(60000);
    return QString::fromUtf8(ocr.readAllStandardOutput());
}

TEST(DesktopCalendarsProgram, TodaysDesktopEventsAreOnTheWallpaperAndFollowChanges) {
    const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(600);
    writePersonalCalendar(event("zebra@test", "Quarterly Zebra Planning", soon));

    RunningProgram program(QStringLiteral("calendars"), QStringLiteral("UTC"), fakes::xfceSession(),
                           QJsonObject{{QStringLiteral("fourthColumnContent"), QStringLiteral("calendar")}});
    QString shown;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<QString> newest = program.newestWallpaper(QStringLiteral("screen"));
            return newest && fourthColumnText(*newest).contains(QStringLiteral("Zebra")) &&
                   (shown = *newest, true);
        },
        60s))
        << "read: "
        << fourthColumnText(program.newestWallpaper(QStringLiteral("screen")).value_or(QString()))
               .toStdString();

    // A calendar app adds an event: the program renders again within seconds.
    fakes::PersonalCalendar personal;
    personal.add(event("lantern@test", "Lantern Harbour Review", soon.addSecs(1800)));
    ASSERT_EQ(personal.error(), QString());
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<QString> newest = program.newestWallpaper(QStringLiteral("screen"));
            return newest && *newest != shown;
        },
        10s));
    const QString text =
        fourthColumnText(program.newestWallpaper(QStringLiteral("screen")).value_or(QString()));
    EXPECT_TRUE(text.contains(QStringLiteral("Lantern"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Zebra"))) << text.toStdString();
    EXPECT_TRUE(program.running());
}

} // namespace
} // namespace pallimar

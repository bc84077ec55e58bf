// Against a real Evolution Data Server on the private session bus the test runs in: the registry and
// the calendar factory start on demand, and the personal calendar reads the fixture put in place
// before the first question.
#include "desktopcalendars/eds/EdsDesktopCalendars.h"

#include "PersonalCalendar.h"
#include "core/QtScheduler.h"
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"
#include "support/LogCapture.h"
#include "support/MemorySettingsStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace pallimar;
using namespace std::chrono_literals;

namespace {

const QTimeZone warsaw("Europe/Warsaw");

QString dataFolder(const char* relative) {
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QString::fromLatin1(relative));
}

// The fixture as the personal calendar, and the user's mail identity, both before the server starts.
void writeFixture() {
    static bool written = false;
    if (written)
        return;
    written = true;
    const QString calendar = dataFolder("evolution/calendar/system/calendar.ics");
    QDir().mkpath(QFileInfo(calendar).path());
    QFile::remove(calendar);
    ASSERT_TRUE(QFile::copy(QStringLiteral(PALLIMAR_EDS_FIXTURE), calendar));
    QFile(calendar).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString sources = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("evolution/sources");
    QDir().mkpath(sources);
    QFile identity(QDir(sources).filePath("me.source"));
    ASSERT_TRUE(identity.open(QIODevice::WriteOnly));
    identity.write("[Data Source]\nDisplayName=me@example.com\nEnabled=true\nParent=\n\n"
                   "[Mail Identity]\nAddress=me@example.com\nName=Me\n");
}

struct Source {
    fakes::MemorySettingsStore store;
    fakes::FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(11, 0), warsaw), warsaw};
    QtScheduler scheduler;
    EdsDesktopCalendars calendars{store, clock, scheduler};
    int changes = 0;

    Source() {
        writeFixture();
        calendars.setOnChange([this] { ++changes; });
        calendars.tick(true, false);
    }
    bool waitForChanges(int count) {
        return QTest::qWaitFor([&] { return changes >= count; }, 15000);
    }
};

struct Shown {
    QString uid;
    QString title;
    QDateTime start;
    QDateTime end;
    bool allDay;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
        return out << shown.uid.toStdString() << " " << shown.title.toStdString() << " "
                   << shown.start.toString(Qt::ISODate).toStdString() << "–"
                   << shown.end.toString(Qt::ISODate).toStdString() << (shown.allDay ? " all day" : "");
    }
};

QList<Shown> shown(const QList<AgendaEvent>& events) {
    QList<Shown> out;
    for (const AgendaEvent& event : sortedAgenda(events))
        out.append({event.uid, event.title, event.start.toUTC(), event.end.toUTC(), event.allDay});
    return out;
}

QDateTime utc(int day, int hour) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0), QTimeZone::utc());
}

} // namespace

// Warsaw's 16 December: the server expands and resolves, the source leaves out what the user will
// not attend, and the personal calendar is listed for the window.
TEST(DesktopCalendars, TodaysAgendaIsWhatTheServerExpandsLessCancelledAndDeclined) {
    Source source;
    ASSERT_TRUE(source.waitForChanges(1)) << "no events from the desktop's calendar service";
    const QList<Shown> expected = {
        // A date is the same date here: midnight to midnight in Warsaw, whatever zone wrote it.
        {"allday@test", "Holiday far away", QDateTime(QDate(2026, 12, 16), QTime(0, 0), warsaw).toUTC(),
         QDateTime(QDate(2026, 12, 17), QTime(0, 0), warsaw).toUTC(), true},
        // Written in New York, crossing Warsaw's midnight: kept, with its own times.
        {"overnight@test", "Night shift", utc(15, 21), utc(16, 2), false},
        {"plain@test", "Plain meeting", utc(16, 9), utc(16, 10), false},
        // Tuesday's instance moved to today; the daily one is excluded today.
        {"weekly@test", "Weekly review (moved)", utc(16, 15), utc(16, 16), false},
        // Someone else declining changes nothing for the user.
        {"declined-by-other@test", "Others said no", utc(16, 17), utc(16, 18), false},
    };
    EXPECT_EQ(shown(source.calendars.events()), expected);
    EXPECT_EQ(source.calendars.state(), SourceState::working);

    const QList<DesktopCalendar> listed = source.calendars.calendars();
    const auto personal = std::find_if(listed.begin(), listed.end(), [](const DesktopCalendar& calendar) {
        return calendar.uid == "system-calendar";
    });
    ASSERT_NE(personal, listed.end());
    EXPECT_EQ(personal->name, "Personal");
    EXPECT_TRUE(personal->account.isEmpty());
    EXPECT_TRUE(personal->shown);

    // Hidden in the window: gone from the agenda at once, and kept in the settings by UID.
    source.calendars.setShown("system-calendar", false);
    EXPECT_TRUE(source.calendars.events().isEmpty());
    EXPECT_EQ(source.store.stringList(DesktopCalendarChoice::settingsKey), QStringList{"system-calendar"});
    source.calendars.setShown("system-calendar", true);
    EXPECT_EQ(source.calendars.events().size(), expected.size());
}

// A calendar app adds an event while the program runs: the live view reports it within seconds.
TEST(DesktopCalendars, AnEventAddedMeanwhileArrivesThroughTheChangeCallback) {
    Source source;
    ASSERT_TRUE(source.waitForChanges(1));
    const qsizetype before = source.calendars.events().size();

    fakes::PersonalCalendar personal;
    ASSERT_EQ(personal.error(), QString());
    const QDateTime asked = QDateTime::currentDateTimeUtc();
    personal.add(
        "BEGIN:VEVENT\r\nUID:added@test\r\nDTSTAMP:20261216T100000Z\r\n"
        "DTSTART:20261216T140000Z\r\nDTEND:20261216T150000Z\r\nSUMMARY:Added meanwhile\r\nEND:VEVENT\r\n");
    ASSERT_EQ(personal.error(), QString());

    EXPECT_TRUE(QTest::qWaitFor([&] { return source.calendars.events().size() == before + 1; }, 10000));
    EXPECT_LT(asked.msecsTo(QDateTime::currentDateTimeUtc()), 5000);
    const QList<Shown> now = shown(source.calendars.events());
    EXPECT_TRUE(now.contains(Shown{"added@test", "Added meanwhile", utc(16, 14), utc(16, 15), false}));

    personal.remove("added@test");
}

// A change still settling when the next day's view is asked for: the settled expansion must not
// supersede the view on its way, or the calendar stays deaf to changes all day.
TEST(DesktopCalendars, AChangeSettlingAtMidnightLeavesTheNewDaysViewLive) {
    writeFixture();
    fakes::MemorySettingsStore store;
    fakes::FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(23, 59), warsaw), warsaw};
    fakes::FakeScheduler scheduler(clock);
    EdsDesktopCalendars calendars(store, clock, scheduler);
    calendars.tick(true, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calendars.events().isEmpty(); }, 15000));
    const auto settling = [&] {
        const std::optional<milliseconds> next = scheduler.nextDueIn();
        return next && *next <= EdsDesktopCalendars::settleDelay;
    };

    fakes::PersonalCalendar personal;
    personal.add("BEGIN:VEVENT\r\nUID:late@test\r\nDTSTAMP:20261216T100000Z\r\n"
                 "DTSTART:20261216T200000Z\r\nDTEND:20261216T210000Z\r\nSUMMARY:Late\r\nEND:VEVENT\r\n");
    ASSERT_EQ(personal.error(), QString());
    ASSERT_TRUE(QTest::qWaitFor(settling, 10000)) << "the view reported no change";
    clock.set(QDateTime(QDate(2026, 12, 17), QTime(0, 0), warsaw));
    calendars.tick(true, false);
    scheduler.advance(EdsDesktopCalendars::settleDelay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendars.events().size() == 1; }, 15000));

    personal.add("BEGIN:VEVENT\r\nUID:next-day@test\r\nDTSTAMP:20261216T100000Z\r\n"
                 "DTSTART:20261217T120000Z\r\nDTEND:20261217T130000Z\r\nSUMMARY:Next day\r\nEND:VEVENT\r\n");
    EXPECT_TRUE(QTest::qWaitFor(settling, 10000)) << "the new day's view reports no change";
    scheduler.advance(EdsDesktopCalendars::settleDelay);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calendars.events().size() == 2; }, 15000));
    personal.remove("late@test");
    personal.remove("next-day@test");
}

// The calendar service ends (it crashed, or a calendar app shut the services down) and is started
// again by the next client: the source connects again and follows changes, not yesterday's view.
TEST(DesktopCalendars, AfterTheCalendarServiceEndsTheSourceConnectsAgain) {
    Source source;
    ASSERT_TRUE(source.waitForChanges(1));
    const qsizetype before = source.calendars.events().size();
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QDBusReply<uint> pid = bus->servicePid(QStringLiteral("org.gnome.evolution.dataserver.Calendar8"));
    ASSERT_TRUE(pid.isValid());
    ASSERT_EQ(kill(pid.value(), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !bus->isServiceRegistered(QStringLiteral("org.gnome.evolution.dataserver.Calendar8"));
    }));

    fakes::PersonalCalendar personal;
    personal.add(
        "BEGIN:VEVENT\r\nUID:after-restart@test\r\nDTSTAMP:20261216T100000Z\r\n"
        "DTSTART:20261216T140000Z\r\nDTEND:20261216T150000Z\r\nSUMMARY:After a restart\r\nEND:VEVENT\r\n");
    ASSERT_EQ(personal.error(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.calendars.events().size() == before + 1; }, 15000));
    EXPECT_EQ(source.calendars.state(), SourceState::working);
    personal.remove("after-restart@test");
}

// The calendar factory stops answering (stopped, found through its name on the private bus) before
// the calendars open, and again when the day changes: the main loop never waits for it, the source
// says so, and the events come once the factory answers again.
TEST(HangingDesktopCalendarService, NothingWaitsAndTheEventsComeOnceItAnswersAgain) {
    // Starting the factory starts the registry service too, which must find the fixture already there.
    writeFixture();
    const QString factory = QStringLiteral("org.gnome.evolution.dataserver.Calendar8");
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(bus->startService(factory).isValid());
    const QDBusReply<uint> pid = bus->servicePid(factory);
    ASSERT_TRUE(pid.isValid());
    ASSERT_EQ(kill(pid.value(), SIGSTOP), 0);

    fakes::LogCapture log;
    QElapsedTimer sinceLast;
    qint64 longestGap = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceLast.restart()); });
    sinceLast.start();
    beat.start(50);
    Source source;
    const auto unanswered = [&] { return log.lines.filter("did not answer").size(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return unanswered() > 0; },
                                int((EdsDesktopCalendars::answerTimeout + 5s).count())));
    EXPECT_LT(longestGap, 1000) << "the main loop waited for the factory";
    EXPECT_TRUE(source.calendars.events().isEmpty());
    EXPECT_FALSE(source.calendars.calendars().isEmpty()) << "the registry still lists them";
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.calendars.state() == SourceState::failing; }, 5000))
        << "every calendar timed out";

    ASSERT_EQ(kill(pid.value(), SIGCONT), 0);
    source.calendars.tick(true, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.calendars.events().size() == 5; }, 15000));
    EXPECT_EQ(source.calendars.state(), SourceState::working);

    // Again, now at midnight: the new day's view is asked for without waiting for an answer.
    const QDBusReply<uint> restarted = bus->servicePid(factory);
    ASSERT_TRUE(restarted.isValid());
    ASSERT_EQ(kill(restarted.value(), SIGSTOP), 0);
    longestGap = 0;
    sinceLast.restart();
    source.clock.set(source.clock.now().addDays(1));
    source.calendars.tick(true, false);
    QTest::qWait(2000);
    EXPECT_LT(longestGap, 1000) << "the main loop waited for the factory";
    ASSERT_EQ(kill(restarted.value(), SIGCONT), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<AgendaEvent> events = source.calendars.events();
            return events.size() == 1 && events.first().title == "Daily standup";
        },
        15000));
}

// No calendar service on the bus: an empty source, one line in the log, nothing held up.
TEST(NoDesktopCalendarService, TheSourceStaysEmptyAndSaysSoOnce) {
    fakes::LogCapture log;
    fakes::MemorySettingsStore store;
    fakes::FakeClock clock;
    QtScheduler scheduler;
    EdsDesktopCalendars calendars(store, clock, scheduler);
    int changes = 0;
    calendars.setOnChange([&] { ++changes; });
    calendars.tick(true, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.lines.size() >= 1; }, 10000));
    calendars.tick(true, true);
    QTest::qWait(200);
    EXPECT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(calendars.events().isEmpty());
    EXPECT_TRUE(calendars.calendars().isEmpty());
    EXPECT_EQ(calendars.state(), SourceState::unused);
    EXPECT_EQ(changes, 0);
}

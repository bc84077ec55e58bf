// Against a real Evolution Data Server on the private session bus the test runs in: the registry and
// the calendar factory start on demand, and the personal calendar reads the fixture put in place
// before the first question.
#include "desktopcalendars/eds/EdsDesktopCalendars.h"

#include "core/QtScheduler.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/MemorySettingsStore.h"

#include <libecal/libecal.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pallimar;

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

    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << error->message;
    ESource* personal = e_source_registry_ref_source(registry, "system-calendar");
    EClient* client =
        e_cal_client_connect_sync(personal, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 10, nullptr, &error);
    ASSERT_TRUE(client) << error->message;
    ICalComponent* event =
        i_cal_component_new_from_string("BEGIN:VEVENT\r\nUID:added@test\r\n"
                                        "DTSTAMP:20261216T100000Z\r\n"
                                        "DTSTART:20261216T140000Z\r\nDTEND:20261216T150000Z\r\n"
                                        "SUMMARY:Added meanwhile\r\nEND:VEVENT\r\n");
    const QDateTime asked = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(e_cal_client_create_object_sync(E_CAL_CLIENT(client), event, E_CAL_OPERATION_FLAG_NONE,
                                                nullptr, nullptr, &error))
        << error->message;

    EXPECT_TRUE(QTest::qWaitFor([&] { return source.calendars.events().size() == before + 1; }, 10000));
    EXPECT_LT(asked.msecsTo(QDateTime::currentDateTimeUtc()), 5000);
    const QList<Shown> now = shown(source.calendars.events());
    EXPECT_TRUE(now.contains(Shown{"added@test", "Added meanwhile", utc(16, 14), utc(16, 15), false}));

    e_cal_client_remove_object_sync(E_CAL_CLIENT(client), "added@test", nullptr, E_CAL_OBJ_MOD_ALL,
                                    E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr);
    g_object_unref(event);
    g_object_unref(client);
    g_object_unref(personal);
    g_object_unref(registry);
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
    EXPECT_EQ(changes, 0);
}

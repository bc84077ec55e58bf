#include "calendar/SystemClock.h"
#include "calendar/CalendarDay.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

using namespace pallimar;

namespace {

// TZ as one test sets it, put back afterwards.
class ZoneVariable {
public:
    ZoneVariable()
        : saved_(qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt) {}
    ~ZoneVariable() {
        if (saved_)
            qputenv("TZ", *saved_);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    ZoneVariable(const ZoneVariable&) = delete;
    ZoneVariable& operator=(const ZoneVariable&) = delete;

    static void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv("TZ", *value);
        else
            qunsetenv("TZ");
    }

private:
    std::optional<QByteArray> saved_;
};

int cLibraryOffsetNow() {
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    return ::localtime_r(&now, &local) ? static_cast<int>(local.tm_gmtoff) : -1;
}

} // namespace

// Every form of TZ the C library reads gives the zone it reads, so the wallpaper's day is the one the
// rest of the desktop shows.
TEST(SystemTimeZone, ReadsTZAsTheCLibraryDoes) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString linked = folder.filePath(QStringLiteral("localtime"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"), linked));
    const QString copied = folder.filePath(QStringLiteral("tokyo"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"), copied));

    const struct {
        std::optional<QByteArray> tz;
        QByteArray id;
    } cases[] = {
        {std::nullopt, QTimeZone::systemTimeZoneId()},
        {"Europe/Berlin", "Europe/Berlin"},
        {":Europe/Berlin", "Europe/Berlin"},
        {":/usr/share/zoneinfo/Europe/Berlin", "Europe/Berlin"},
        {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
        {"/usr/share/zoneinfo//Europe/../Asia/Tokyo", "Asia/Tokyo"},
        // A link into the zone folder, as /etc/localtime is.
        {linked.toUtf8(), "Asia/Tokyo"},
        // A zone file elsewhere: its offset now.
        {copied.toUtf8(), QTimeZone(9 * 3600).id()},
        {"JST-9", "JST-9"},
        // A rule Qt reads the other way round: east of Greenwich to Qt, west to the C library.
        {"UTC+03:00", QTimeZone(-3 * 3600).id()},
        // Names the C library does not know, and an empty TZ, are UTC.
        {"Mars/Olympus", "UTC"},
        {"", "UTC"},
        {":", "UTC"},
    };
    const ZoneVariable restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz.value_or("(unset)").toStdString());
        ZoneVariable::set(c.tz);
        const QTimeZone zone = SystemClock().timeZone();
        EXPECT_TRUE(zone.isValid());
        EXPECT_EQ(zone.id(), c.id);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        EXPECT_EQ(zone.offsetFromUtc(now), cLibraryOffsetNow());
        EXPECT_TRUE(calendarNow(SystemClock()).date(now).isValid());
    }
}

#include "ics/IcsFeed.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pallimar {

namespace {

// Zones of a feed by index; the first two are the same in every feed.
constexpr int utcZone = 0;
constexpr int floatingZone = 1; // read in the zone of the day asked for
// One kind of rule that never ends expands to at most this many instants near one day: a feed asking
// for more (every second of a day) says nothing the wallpaper could show.
constexpr int maxInstantsPerRule = 5000;
// A COUNT beyond this is read as a series that never ends rather than counted out when the feed is read.
constexpr int maxCountedInstants = 20000;
// Longer UIDs are cut: they only serve to recognise the same event again.
constexpr qsizetype uidLength = 512;

// A time as the feed writes it: a wall-clock reading (or a date) and the zone it is read in.
struct IcsTime {
    icaltimetype wall = icaltime_null_time();
    int zone = floatingZone;
};

struct Zone {
    QTimeZone qt;                 // valid: the zone is read through Qt's database
    icaltimezone* ical = nullptr; // otherwise the feed's own VTIMEZONE, when it has one
};

// A recurrence rule as the feed writes it, and the wall-clock reading of its last instance, found once
// when the feed is read, so that series long ended cost nothing on later days.
struct Rule {
    QByteArray text;
    qint64 lastKey = std::numeric_limits<qint64>::max(); // never ends
};

// A rule as libical reads it; the RSCALE text it allocates is left to the reader to free.
struct ParsedRule {
    explicit ParsedRule(const QByteArray& text)
        : rule(icalrecurrencetype_from_string(text.constData())) {}
    ParsedRule(const ParsedRule&) = delete;
    ParsedRule& operator=(const ParsedRule&) = delete;
    ~ParsedRule() { icalmemory_free_buffer(rule.rscale); }

    icalrecurrencetype rule;
};

struct Event {
    QString uid;
    QString title;
    IcsTime start;
    std::optional<IcsTime> end;
    std::optional<icaldurationtype> duration;
    std::vector<Rule> rrules;
    std::vector<Rule> exrules;
    std::vector<IcsTime> rdates;
    std::vector<IcsTime> exdates;
    std::optional<IcsTime> recurrenceId;
    bool cancelled = false;
    int ordinal = 0; // stands in for a missing UID in the event's key

    bool recurs() const { return !rrules.empty() || !rdates.empty(); }
};

// A wall-clock reading as one ordered number, so instants of one zone compare and hash cheaply.
qint64 packed(const icaltimetype& t) {
    return ((((qint64(t.year) * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute) * 100 +
           t.second;
}

icaltimetype wallOf(const QDateTime& local) {
    icaltimetype t = icaltime_null_time();
    const QDate d = local.date();
    const QTime time = local.time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

icaltimetype dateOf(QDate d) {
    icaltimetype t = icaltime_null_time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.is_date = 1;
    return t;
}

QDate calendarDate(const icaltimetype& t) {
    return QDate(t.year, t.month, t.day);
}

// A wall-clock reading in `zone` as an instant. A reading the clocks pass twice is the first of the two,
// and one they skip is read with the offset before the gap, as iCalendar says (Qt gives the second pass,
// and no valid time). Either can only be when the offset a day earlier differs.
QDateTime instantOfWall(QDate date, QTime time, const QTimeZone& zone) {
    const QDateTime local(date, time, zone);
    const QDateTime asUtc(date, time, QTimeZone::utc());
    const int before = zone.offsetFromUtc(asUtc.addDays(-1));
    if (local.isValid() && before <= local.offsetFromUtc())
        return local;
    const QDateTime onBefore = asUtc.addSecs(-before);
    return !local.isValid() || zone.offsetFromUtc(onBefore) == before ? onBefore.toTimeZone(zone) : local;
}

// Removes control characters and bounds the length of text used only as an identity.
QString cleanIdentity(const char* text) {
    QString out;
    for (const QChar c : QString::fromUtf8(text ? text : ""))
        if (c.category() != QChar::Other_Control)
            out += c;
    return out.left(uidLength);
}

// The component lines of a feed, read before libical builds anything: a crowded feed costs no memory,
// and libical then builds one event at a time, never the whole tree. Only components closed by their
// END line count, so a feed cut short gives what it holds whole, as other calendar programs read it.
// A folded line starts with a blank, so it never counts.
struct Outline {
    struct Span {
        bool zone = false; // a VTIMEZONE, else a VEVENT
        qsizetype from = 0;
        qsizetype to = 0;
    };
    qsizetype components = 0;
    qsizetype calendars = 0;
    std::vector<Span> spans; // the events and zones directly inside a VCALENDAR
};

Outline outline(QByteArrayView text) {
    Outline result;
    std::vector<std::pair<QByteArray, qsizetype>> open;
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype newline = text.indexOf('\n', lineStart);
        if (newline < 0)
            newline = text.size();
        const QByteArrayView raw = text.sliced(lineStart, newline - lineStart);
        const bool folded = raw.startsWith(' ') || raw.startsWith('\t');
        const QByteArrayView view = folded ? QByteArrayView() : raw.trimmed();
        const char first = view.isEmpty() ? 0 : char(view.front() | 0x20);
        const QByteArray line = first == 'b' || first == 'e' ? view.toByteArray().toUpper() : QByteArray();
        if (line.startsWith("BEGIN:")) {
            ++result.components;
            open.emplace_back(line.sliced(6), lineStart);
            if (open.back().first == "VCALENDAR")
                ++result.calendars;
        } else if (line.startsWith("END:") && !open.empty() && open.back().first == line.sliced(4)) {
            const bool event = open.back().first == "VEVENT";
            if (open.size() == 2 && open.front().first == "VCALENDAR" &&
                (event || open.back().first == "VTIMEZONE"))
                result.spans.push_back({!event, open.back().second, std::min(newline + 1, text.size())});
            open.pop_back();
        }
        lineStart = newline + 1;
    }
    return result;
}

// A zone of the system's database by its IANA name. Names from a feed are looked up in the list first:
// the database reads a file named after the zone, and a feed's name must never choose a path.
std::optional<QTimeZone> knownZone(const QByteArray& name) {
    static const QSet<QByteArray> known = [] {
        const QList<QByteArray> ids = QTimeZone::availableTimeZoneIds();
        return QSet<QByteArray>(ids.begin(), ids.end());
    }();
    if (!known.contains(name))
        return std::nullopt;
    QTimeZone zone(name);
    return zone.isValid() ? std::optional(zone) : std::nullopt;
}

} // namespace

struct IcsFeed::Data {
    std::vector<Zone> zones;
    std::vector<Event> events;
    QHash<QString, std::vector<int>> overridesByUid; // indexes of events with a RECURRENCE-ID

    Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data() {
        for (const Zone& zone : zones)
            if (zone.ical)
                icaltimezone_free(zone.ical, 1);
    }

    QDateTime instant(const icaltimetype& wall, int zone, const QTimeZone& dayZone) const;
    icaltimetype wallIn(const QDateTime& instant, int zone, const QTimeZone& dayZone) const;
    qint64 packedIn(const IcsTime& time, const IcsTime& start, const QTimeZone& dayZone) const;
    void expand(const Event& event, const CalendarDay& day, QList<AgendaEvent>& out) const;
};

namespace {

// Reads one feed's components into the shared data; the tree itself is freed afterwards.
class Reader {
public:
    explicit Reader(IcsFeed::Data& data)
        : data_(data) {
        data_.zones.push_back({QTimeZone::utc(), nullptr});
        data_.zones.push_back({});
    }

    // Zones come first: an event may come before the VTIMEZONE it names.
    void addZone(icalcomponent* zone) {
        icalproperty* tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
        const QByteArray name = tzid ? QByteArray(icalproperty_get_tzid(tzid)) : QByteArray();
        if (name.isEmpty() || feedZones_.contains(name))
            icalcomponent_free(zone);
        else
            feedZones_.insert(name, zone);
    }

    ~Reader() {
        for (icalcomponent* zone : std::as_const(feedZones_))
            icalcomponent_free(zone);
    }

    void readEvent(icalcomponent* component) {
        Event event;
        icalproperty* dtstart = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
        if (!dtstart)
            return;
        event.start = timeOf(dtstart, icalproperty_get_dtstart(dtstart));
        if (icaltime_is_null_time(event.start.wall) || !calendarDate(event.start.wall).isValid())
            return;
        if (icalproperty* dtend = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY))
            event.end = timeOf(dtend, icalproperty_get_dtend(dtend));
        else if (icalproperty* duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY))
            event.duration = icalproperty_get_duration(duration);
        if (event.end && (icaltime_is_null_time(event.end->wall) || !calendarDate(event.end->wall).isValid()))
            event.end.reset();

        for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
            switch (icalproperty_isa(p)) {
            case ICAL_UID_PROPERTY:
                event.uid = cleanIdentity(icalproperty_get_uid(p));
                break;
            case ICAL_SUMMARY_PROPERTY:
                event.title = agendaTitle(QString::fromUtf8(icalproperty_get_summary(p)));
                break;
            case ICAL_STATUS_PROPERTY:
                event.cancelled = icalproperty_get_status(p) == ICAL_STATUS_CANCELLED;
                break;
            case ICAL_RRULE_PROPERTY:
            case ICAL_EXRULE_PROPERTY: {
                const char* rule = icalvalue_as_ical_string(icalproperty_get_value(p));
                (icalproperty_isa(p) == ICAL_RRULE_PROPERTY ? event.rrules : event.exrules).push_back({rule});
                break;
            }
            case ICAL_RDATE_PROPERTY: {
                const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
                const icaltimetype at = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
                if (!icaltime_is_null_time(at) && calendarDate(at).isValid())
                    event.rdates.push_back(timeOf(p, at));
                break;
            }
            case ICAL_EXDATE_PROPERTY: {
                const icaltimetype at = icalproperty_get_exdate(p);
                if (!icaltime_is_null_time(at) && calendarDate(at).isValid())
                    event.exdates.push_back(timeOf(p, at));
                break;
            }
            case ICAL_RECURRENCEID_PROPERTY: {
                const icaltimetype at = icalproperty_get_recurrenceid(p);
                if (!icaltime_is_null_time(at) && calendarDate(at).isValid())
                    event.recurrenceId = timeOf(p, at);
                break;
            }
            default:
                break;
            }
        }
        event.ordinal = int(data_.events.size());
        for (Rule& rule : event.rrules)
            rule.lastKey = lastInstant(rule.text, event.start);
        for (Rule& rule : event.exrules)
            rule.lastKey = lastInstant(rule.text, event.start);
        if (event.recurrenceId) {
            event.rrules.clear();
            event.rdates.clear();
            data_.overridesByUid[event.uid].push_back(int(data_.events.size()));
        } else if (event.cancelled) {
            return;
        }
        data_.events.push_back(std::move(event));
    }

private:
    // Days from DTSTART within which a counted daily or weekly rule surely ends, without counting it
    // out: such a rule, limited at most by plain weekdays, has an instance in every period (a week, when
    // weekdays limit a daily rule). Nothing for any other rule.
    static std::optional<qint64> countedDaysBound(const icalrecurrencetype& rule) {
        const auto unused = [](const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; };
        if (!unused(rule.by_second) || !unused(rule.by_minute) || !unused(rule.by_hour) ||
            !unused(rule.by_month_day) || !unused(rule.by_year_day) || !unused(rule.by_week_no) ||
            !unused(rule.by_month) || !unused(rule.by_set_pos) || rule.interval < 1)
            return std::nullopt;
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            if (icalrecurrencetype_day_position(rule.by_day[i]) != 0)
                return std::nullopt;
        const bool byWeekday = !unused(rule.by_day);
        qint64 periodDays = 0;
        if (rule.freq == ICAL_DAILY_RECURRENCE)
            periodDays = byWeekday ? 7 : 1;
        else if (rule.freq == ICAL_WEEKLY_RECURRENCE)
            periodDays = 7;
        else
            return std::nullopt;
        return (qint64(rule.count) * rule.interval + 1) * periodDays;
    }

    // Floating times are read as UTC here: the expansion looks days to each side, which covers any zone.
    qint64 lastInstant(const QByteArray& text, const IcsTime& start) const {
        const ParsedRule parsed(text);
        const icalrecurrencetype& rule = parsed.rule;
        if (!icaltime_is_null_time(rule.until)) {
            if (!icaltime_is_utc(rule.until) || start.zone == floatingZone || rule.until.is_date)
                return packed(rule.until);
            const QTimeZone utc = QTimeZone::utc();
            return packed(data_.wallIn(data_.instant(rule.until, utcZone, utc), start.zone, utc));
        }
        if (rule.count <= 0 || rule.count > maxCountedInstants)
            return std::numeric_limits<qint64>::max();
        if (const std::optional<qint64> bound = countedDaysBound(rule))
            return packed(dateOf(calendarDate(start.wall).addDays(*bound + 1)));
        icalrecur_iterator* it = icalrecur_iterator_new(rule, start.wall);
        if (!it)
            return std::numeric_limits<qint64>::max();
        qint64 last = packed(start.wall);
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
             t = icalrecur_iterator_next(it))
            last = packed(t);
        icalrecur_iterator_free(it);
        return last;
    }

    IcsTime timeOf(icalproperty* property, icaltimetype value) {
        IcsTime time;
        time.zone = icaltime_is_utc(value) ? utcZone : floatingZone;
        value.zone = nullptr;
        time.wall = value;
        if (time.wall.second > 59) // a leap second reads as the second before it
            time.wall.second = 59;
        if (value.is_date)
            return time;
        if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
            if (const char* name = icalparameter_get_tzid(tzid))
                time.zone = zoneNamed(QByteArray(name));
        return time;
    }

    int zoneNamed(const QByteArray& name) {
        if (const auto known = zoneByName_.constFind(name); known != zoneByName_.cend())
            return *known;
        Zone zone = resolve(name);
        int index = floatingZone;
        if (zone.qt.isValid() || zone.ical) {
            index = int(data_.zones.size());
            data_.zones.push_back(zone);
        }
        zoneByName_.insert(name, index);
        return index;
    }

    // An IANA name first (the zone as its database knows it today), then a Windows name as Outlook
    // writes it, then the feed's own definition, then the "Area/City" ending of a prefixed name
    // ("/example.org/2005/Europe/Berlin"). A name none of these know is read as floating time.
    Zone resolve(const QByteArray& name) {
        const QByteArray trimmed = name.trimmed();
        if (const std::optional<QTimeZone> zone = knownZone(trimmed))
            return {*zone, nullptr};
        if (const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(trimmed); !iana.isEmpty())
            if (const std::optional<QTimeZone> zone = knownZone(iana))
                return {*zone, nullptr};
        if (const auto found = feedZones_.constFind(name); found != feedZones_.cend()) {
            icaltimezone* zone = icaltimezone_new();
            if (icaltimezone_set_component(zone, icalcomponent_new_clone(*found)))
                return {{}, zone};
            icaltimezone_free(zone, 1);
        }
        const QList<QByteArray> parts = trimmed.split('/');
        for (qsizetype take = 3; take >= 2; --take)
            if (parts.size() > take)
                if (const std::optional<QTimeZone> zone = knownZone(parts.mid(parts.size() - take).join('/')))
                    return {*zone, nullptr};
        return {};
    }

    IcsFeed::Data& data_;
    QHash<QByteArray, icalcomponent*> feedZones_;
    QHash<QByteArray, int> zoneByName_;
};

// The duration of every instance, which the first one sets: an exact length from DTEND, a nominal one
// (days of the calendar, then hours) from DURATION, a day for a date without either, else none.
struct Length {
    qint64 days = 0;
    qint64 seconds = 0;
};

// Whether `time` (an EXDATE, a RECURRENCE-ID, an RDATE) is read on another clock than its series'
// `start`. One without a zone beside a zoned start names an instance by the series' own clock: read in
// the user's zone, it would match or miss by where the user is.
bool onOtherClock(const IcsTime& time, const IcsTime& start) {
    return time.zone != start.zone && time.zone != floatingZone;
}

} // namespace

QDateTime IcsFeed::Data::instant(const icaltimetype& wall, int zone, const QTimeZone& dayZone) const {
    const QDate date = calendarDate(wall);
    if (wall.is_date)
        return date.startOfDay(dayZone);
    const Zone& z = zones[size_t(zone)];
    if (z.ical) {
        icaltimetype t = wall;
        t.zone = nullptr;
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, z.ical), QTimeZone::utc());
    }
    return instantOfWall(date, QTime(wall.hour, wall.minute, wall.second), z.qt.isValid() ? z.qt : dayZone);
}

icaltimetype IcsFeed::Data::wallIn(const QDateTime& instant, int zone, const QTimeZone& dayZone) const {
    const Zone& z = zones[size_t(zone)];
    if (z.ical) {
        icaltimetype t = icaltime_from_timet_with_zone(instant.toSecsSinceEpoch(), 0, z.ical);
        t.zone = nullptr;
        return t;
    }
    return wallOf(instant.toTimeZone(z.qt.isValid() ? z.qt : dayZone));
}

// `time` as a reading of the clock `start` is read on, to compare with the instances a rule gives.
qint64 IcsFeed::Data::packedIn(const IcsTime& time, const IcsTime& start, const QTimeZone& dayZone) const {
    icaltimetype wall = time.wall;
    if (start.wall.is_date || wall.is_date) {
        wall.is_date = start.wall.is_date;
        wall.hour = start.wall.is_date ? 0 : start.wall.hour;
        wall.minute = start.wall.is_date ? 0 : start.wall.minute;
        wall.second = start.wall.is_date ? 0 : start.wall.second;
    } else if (onOtherClock(time, start)) {
        wall = wallIn(instant(time.wall, time.zone, dayZone), start.zone, dayZone);
    }
    return packed(wall);
}

void IcsFeed::Data::expand(const Event& event, const CalendarDay& day, QList<AgendaEvent>& out) const {
    const QTimeZone& dayZone = day.timeZone();
    const bool allDay = event.start.wall.is_date;
    const QDateTime firstStart = instant(event.start.wall, event.start.zone, dayZone);
    Length length;
    if (event.end) {
        if (allDay)
            length.days =
                std::max<qint64>(1, calendarDate(event.start.wall).daysTo(calendarDate(event.end->wall)));
        else
            length.seconds =
                std::max<qint64>(0, firstStart.secsTo(instant(event.end->wall, event.end->zone, dayZone)));
    } else if (event.duration && !event.duration->is_neg) {
        const icaldurationtype& d = *event.duration;
        length.days = qint64(d.weeks) * 7 + d.days;
        length.seconds = qint64(d.hours) * 3600 + qint64(d.minutes) * 60 + d.seconds;
        if (allDay && length.days == 0)
            length.days = 1;
    } else if (allDay) {
        length.days = 1;
    }

    const auto show = [&](const icaltimetype& wall) {
        const QDateTime start = instant(wall, event.start.zone, dayZone);
        const QDateTime end = allDay ? calendarDate(wall).addDays(length.days).startOfDay(dayZone)
                                     : start.addDays(length.days).addSecs(length.seconds);
        const bool overlaps =
            start < day.end() && (end > day.start() || (end == start && start >= day.start()));
        if (!overlaps)
            return;
        const QString identity = event.uid.isEmpty() ? QStringLiteral("#%1").arg(event.ordinal) : event.uid;
        const QString key = identity + u'|' + QString::number(start.toMSecsSinceEpoch()) + u'|' +
                            QString::number(end.toMSecsSinceEpoch()) +
                            (allDay ? QLatin1String("|true") : QLatin1String("|false"));
        out.append(AgendaEvent{key, event.title, start, end, allDay, event.uid});
    };

    if (!event.recurs()) {
        if (!event.cancelled)
            show(event.start.wall);
        return;
    }

    // Instances are looked for in the event's own clock, a day wider on each side than the day asked
    // for (zones differ by up to 26 hours), then each is checked against the day exactly.
    const qint64 reach = length.days + (length.seconds + 86399) / 86400 + 2;
    icaltimetype from;
    icaltimetype to;
    if (allDay) {
        const QDate shown = day.start().toTimeZone(dayZone).date();
        from = dateOf(shown.addDays(-reach));
        to = dateOf(shown.addDays(2));
    } else {
        from = wallIn(day.start().addDays(-reach), event.start.zone, dayZone);
        to = wallIn(day.end().addDays(2), event.start.zone, dayZone);
    }
    const qint64 fromKey = packed(from);
    const qint64 toKey = packed(to);

    std::set<qint64> excluded;
    const auto eachInstant = [&](const Rule& written, auto&& use) {
        if (written.lastKey < fromKey || packed(event.start.wall) > toKey)
            return;
        const ParsedRule parsed(written.text);
        icalrecurrencetype rule = parsed.rule;
        if (rule.freq == ICAL_NO_RECURRENCE)
            return;
        // As when the feed was read: counted from DTSTART, it could take years of instants to get here.
        if (rule.count > maxCountedInstants)
            rule.count = 0;
        if (!icaltime_is_null_time(rule.until) && !allDay) {
            // An UNTIL in UTC ends the series in the event's own clock.
            if (icaltime_is_utc(rule.until) && event.start.zone != utcZone)
                rule.until = wallIn(instant(rule.until, utcZone, dayZone), event.start.zone, dayZone);
            rule.until.zone = nullptr;
        }
        if (!icaltime_is_null_time(rule.until) && packed(rule.until) < fromKey)
            return;
        icalrecur_iterator* it = icalrecur_iterator_new(rule, event.start.wall);
        if (!it)
            return;
        if (rule.count == 0 && packed(event.start.wall) < fromKey)
            icalrecur_iterator_set_start(it, from);
        int left = maxInstantsPerRule;
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && left > 0;
             t = icalrecur_iterator_next(it)) {
            const qint64 key = packed(t);
            if (key > toKey)
                break;
            if (key >= fromKey) {
                --left;
                use(t, key);
            }
        }
        icalrecur_iterator_free(it);
    };

    for (const Rule& rule : event.exrules)
        eachInstant(rule, [&](const icaltimetype&, qint64 key) { excluded.insert(key); });
    for (const IcsTime& exdate : event.exdates)
        excluded.insert(packedIn(exdate, event.start, dayZone));
    if (const auto overrides = overridesByUid.constFind(event.uid);
        !event.uid.isEmpty() && overrides != overridesByUid.cend())
        for (int index : *overrides)
            excluded.insert(packedIn(*events[size_t(index)].recurrenceId, event.start, dayZone));

    std::map<qint64, icaltimetype> instants;
    const auto consider = [&](const icaltimetype& t, qint64 key) {
        if (key >= fromKey && key <= toKey && !excluded.contains(key))
            instants.emplace(key, t);
    };
    consider(event.start.wall, packed(event.start.wall));
    for (const Rule& rule : event.rrules)
        eachInstant(rule, consider);
    for (const IcsTime& rdate : event.rdates) {
        icaltimetype wall = rdate.wall;
        const qint64 key = packedIn(rdate, event.start, dayZone);
        if (onOtherClock(rdate, event.start) && !wall.is_date && !allDay)
            wall = wallIn(instant(rdate.wall, rdate.zone, dayZone), event.start.zone, dayZone);
        consider(wall, key);
    }
    for (const auto& [key, wall] : instants) {
        icaltimetype at = wall;
        at.is_date = allDay;
        show(at);
    }
}

IcsFeed::IcsFeed(std::shared_ptr<const Data> data)
    : data_(std::move(data)) {}

Result<IcsFeed> IcsFeed::parse(QByteArrayView bytes) {
    if (bytes.size() > maxBytes)
        return std::unexpected(icsTooLarge(maxBytes));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const Outline lines = outline(bytes);
    if (lines.components > maxComponents)
        return std::unexpected(icsError(IcsErrorCode::tooManyComponents,
                                        "Kalendarz ma więcej niż %1 elementów.",
                                        {QString::number(maxComponents)}));
    if (lines.calendars == 0)
        return std::unexpected(
            icsError(IcsErrorCode::malformed, "To nie jest kalendarz w formacie iCalendar (ICS)."));

    auto data = std::make_shared<Data>();
    Reader reader(*data);
    icalerror_set_errors_are_fatal(0);
    std::string text; // libical reads C strings: a NUL byte ends a component there
    for (const bool zones : {true, false}) {
        for (const Outline::Span& span : lines.spans) {
            if (span.zone != zones)
                continue;
            text.assign(bytes.data() + span.from, size_t(span.to - span.from));
            icalcomponent* component = icalparser_parse_string(text.c_str());
            if (!component)
                continue;
            if (zones) {
                reader.addZone(component);
            } else {
                reader.readEvent(component);
                icalcomponent_free(component);
            }
        }
    }
    icalerror_clear_errno();
    return IcsFeed(std::move(data));
}

QList<AgendaEvent> IcsFeed::eventsOn(const CalendarDay& day) const {
    QList<AgendaEvent> out;
    const QDate shown = day.start().toTimeZone(day.timeZone()).date();
    for (const Event& event : data_->events) {
        // A single event that starts days away cannot reach the day, whatever its zone.
        if (!event.recurs() && !event.end && !event.duration &&
            std::abs(calendarDate(event.start.wall).daysTo(shown)) > 2)
            continue;
        if (!event.recurs() && event.end &&
            (calendarDate(event.start.wall).daysTo(shown) < -2 ||
             calendarDate(event.end->wall).daysTo(shown) > 2))
            continue;
        data_->expand(event, day, out);
    }
    return out;
}

qsizetype IcsFeed::eventCount() const {
    return qsizetype(data_->events.size());
}

} // namespace pallimar

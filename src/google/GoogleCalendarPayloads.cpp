/*
 * Turns the JSON answers of the calendar service into pages of calendars or events, and turns a
 * single event into an agenda entry for one day. Both page readers share one template, which
 * parses the document and hands each item to a decoder. The decoders read through a small helper
 * whose failure mark stays set, so one wrong type in a field they read rejects the whole page.
 * Dates and times stay plain text at that stage; they are interpreted only when an event is
 * matched to a day, so an unreadable date costs that one event and not its page.
 */
#include "google/GoogleCalendarPayloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>
#include <charconv>

namespace pallimar {

namespace {

// Reads optional fields of one JSON object; a present, non-null value of the wrong type spoils the
// whole record.
class Fields {
public:
    explicit Fields(QJsonObject object)
        : object_(std::move(object)) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    // The value under `key`, or nothing when it is absent or null.
    std::optional<QJsonValue> value(QLatin1StringView key) const {
        // QJsonObject::value gives Undefined for an absent key; folding null into the same empty
        // result keeps both from counting as a wrong type.
        const QJsonValue v = object_.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return v;
    }

    // A wrong type returns nothing, just as an absent key does, and differs only in the mark it
    // leaves. Callers must therefore ask ok() after their last read; the other typed readers work
    // the same way.
    std::optional<QString> text(QLatin1StringView key) {
        const auto v = value(key);
        if (v && !v->isString())
            ok_ = false;
        return v && v->isString() ? std::optional(v->toString()) : std::nullopt;
    }

    std::optional<bool> boolean(QLatin1StringView key) {
        const auto v = value(key);
        if (v && !v->isBool())
            ok_ = false;
        return v && v->isBool() ? std::optional(v->toBool()) : std::nullopt;
    }

    std::optional<QJsonObject> object(QLatin1StringView key) {
        const auto v = value(key);
        if (v && !v->isObject())
            ok_ = false;
        return v && v->isObject() ? std::optional(v->toObject()) : std::nullopt;
    }

    std::optional<QJsonArray> array(QLatin1StringView key) {
        const auto v = value(key);
        if (v && !v->isArray())
            ok_ = false;
        return v && v->isArray() ? std::optional(v->toArray()) : std::nullopt;
    }

private:
    QJsonObject object_;
    // Goes from true to false and never back, so one check after a series of reads covers them
    // all.
    bool ok_ = true;
};

// Each item decoder reads one JSON value or reports it unreadable.
std::optional<GoogleCalendarEntry> calendarEntry(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    Fields fields(value.toObject());
    const std::optional<QString> id = fields.text(QLatin1StringView("id"));
    GoogleCalendarEntry entry{id.value_or(QString()), fields.text(QLatin1StringView("summary")),
                              fields.boolean(QLatin1StringView("primary")),
                              fields.text(QLatin1StringView("accessRole")),
                              fields.boolean(QLatin1StringView("deleted"))};
    if (!id || !fields.ok())
        return std::nullopt;
    return entry;
}

// Takes the event's Fields rather than a JSON value so that a fault inside the nested object can
// be passed up: the inner Fields has a mark of its own, which the event would not notice.
std::optional<GoogleEventPayload::When> when(Fields& event, QLatin1StringView key) {
    const std::optional<QJsonObject> object = event.object(key);
    if (!object)
        return std::nullopt;
    Fields fields(*object);
    GoogleEventPayload::When result{fields.text(QLatin1StringView("date")),
                                    fields.text(QLatin1StringView("dateTime")),
                                    fields.text(QLatin1StringView("timeZone"))};
    if (!fields.ok())
        event.fail();
    return result;
}

std::optional<QList<GoogleEventPayload::Attendee>> attendees(Fields& event) {
    const std::optional<QJsonArray> array = event.array(QLatin1StringView("attendees"));
    if (!array)
        return std::nullopt;
    QList<GoogleEventPayload::Attendee> result;
    for (const QJsonValue& value : *array) {
        if (!value.isObject()) {
            // Without this mark the early return would look like an event that has no attendees.
            event.fail();
            return std::nullopt;
        }
        Fields fields(value.toObject());
        result.append(
            {fields.boolean(QLatin1StringView("self")), fields.text(QLatin1StringView("responseStatus"))});
        if (!fields.ok())
            event.fail();
    }
    return result;
}

std::optional<GoogleEventPayload> eventPayload(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    Fields fields(value.toObject());
    GoogleEventPayload payload;
    payload.id = fields.text(QLatin1StringView("id"));
    payload.iCalUID = fields.text(QLatin1StringView("iCalUID"));
    payload.summary = fields.text(QLatin1StringView("summary"));
    payload.status = fields.text(QLatin1StringView("status"));
    payload.eventType = fields.text(QLatin1StringView("eventType"));
    payload.start = when(fields, QLatin1StringView("start"));
    payload.end = when(fields, QLatin1StringView("end"));
    payload.attendees = attendees(fields);
    // Checked only after the start, end and attendees are read, because those helpers report
    // through the same Fields. No field is required here, not even the id.
    if (!fields.ok())
        return std::nullopt;
    return payload;
}

template <typename Item, typename Decode>
std::optional<GooglePage<Item>> page(const QByteArray& json, Decode decode) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Fields fields(document.object());
    GooglePage<Item> result;
    result.nextPageToken = fields.text(QLatin1StringView("nextPageToken"));
    const std::optional<QJsonArray> items = fields.array(QLatin1StringView("items"));
    // Must come before the loop: an "items" of the wrong type reads as nothing and would otherwise
    // pass for an empty page.
    if (!fields.ok())
        return std::nullopt;
    // A page without "items" is valid and empty, and still carries its next page token.
    for (const QJsonValue& value : items.value_or(QJsonArray())) {
        std::optional<Item> item = decode(value);
        if (!item)
            return std::nullopt;
        result.items.append(std::move(*item));
    }
    return result;
}

// An RFC 3339 internet date-time, with or without fractional seconds (kept to the millisecond).
std::optional<QDateTime> internetDateTime(const std::optional<QString>& text) {
    // Groups 1 to 6 are the date and time, 7 the fraction, 8 the "Z", and 9 to 11 the sign, hours
    // and minutes of the offset. A text with neither "Z" nor an offset does not match.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:(Z)|([+-])(\d{2}):(\d{2}))$)"));
    if (!text)
        return std::nullopt;
    const QRegularExpressionMatch m = pattern.match(*text);
    if (!m.hasMatch())
        return std::nullopt;
    // A group that took no part in the match reads as 0, so the offset checks below also hold for
    // a "Z" time.
    const auto number = [&m](int group) { return m.capturedView(group).toInt(); };
    const int milliseconds =
        m.capturedView(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), milliseconds);
    // The pattern checks only digit counts; this rejects February 30, hour 24 or second 60.
    if (!date.isValid() || !time.isValid() || number(10) > 23 || number(11) > 59)
        return std::nullopt;
    const int offset = m.capturedView(8).isEmpty()
                           ? (m.capturedView(9) == u"-" ? -1 : 1) * (number(10) * 3600 + number(11) * 60)
                           : 0;
    // The written time is first taken as UTC, then the offset is removed: 12:00 at "+02:00" has an
    // offset of 7200 seconds and gives 10:00 UTC.
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offset);
}

bool declinedByUser(const GoogleEventPayload& event) {
    // Only the attendee marked as the user counts; other people's refusals leave the event in
    // place.
    for (const auto& attendee : event.attendees.value_or(QList<GoogleEventPayload::Attendee>()))
        if (attendee.isCurrentUser.value_or(false) && attendee.responseStatus == QLatin1String("declined"))
            return true;
    return false;
}

} // namespace

QString GoogleCalendarEntry::title() const {
    return summary && !summary->isEmpty() ? *summary : id;
}

bool GoogleCalendarEntry::canReadEvents() const {
    if (deleted.value_or(false))
        return false;
    // A missing role counts as reader, but a role not listed here, such as "freeBusyReader", does
    // not allow reading.
    const QString role = accessRole.value_or(QStringLiteral("reader"));
    return role == QLatin1String("owner") || role == QLatin1String("writer") ||
           role == QLatin1String("reader");
}

std::optional<GooglePage<GoogleCalendarEntry>> googleCalendarPage(const QByteArray& json) {
    return page<GoogleCalendarEntry>(json, calendarEntry);
}

std::optional<GooglePage<GoogleEventPayload>> googleEventPage(const QByteArray& json) {
    return page<GoogleEventPayload>(json, eventPayload);
}

QString googleInstantText(const QDateTime& instant) {
    const double seconds = static_cast<double>(instant.toMSecsSinceEpoch()) / 1000.0;
    std::array<char, 64> buffer{};
    // Without a precision, to_chars writes the fewest digits that read back the same, and the
    // fixed format rules out an exponent.
    const auto end =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed).ptr;
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (!text.contains(u'.'))
        text += QLatin1String(".0");
    return text;
}

QString googleEventTitle(const QString& summary) {
    return agendaTitle(summary);
}

std::optional<AgendaEvent> GoogleEventPayload::event(const QString& calendarID,
                                                     const CalendarDay& day) const {
    if (status == QLatin1String("cancelled") || eventType == QLatin1String("workingLocation") || !start ||
        !end || declinedByUser(*this))
        return std::nullopt;
    // The start alone decides the kind. An all-day start whose end has no date leaves `to` empty,
    // and the event is dropped below.
    const bool allDay = start->date.has_value();
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    if (allDay) {
        from = day.date(*start->date);
        to = end->date ? day.date(*end->date) : std::nullopt;
    } else {
        from = internetDateTime(start->dateTime);
        to = internetDateTime(end->dateTime);
    }
    // The day includes its start but not its end: an event ending exactly when the day starts is
    // left out, while one that began earlier and runs into it stays, with its full times
    // unclipped.
    if (!from || !to || *to <= *from || *from >= day.end() || *to <= day.start())
        return std::nullopt;

    const QString fromText = googleInstantText(*from);
    // With an iCalUID the calendar plays no part, so the same event read from two calendars gets
    // the same key. Otherwise the calendar and the event id, or the start time when there is no
    // id, take its place.
    const QString base = iCalUID ? *iCalUID : calendarID + u':' + id.value_or(fromText);
    // The times keep apart occurrences that share an iCalUID. Calendar "c" and id "e", for one
    // hour, give "c:e|1718056800.0|1718060400.0|false".
    const QString key = base + u'|' + fromText + u'|' + googleInstantText(*to) + u'|' +
                        (allDay ? QLatin1String("true") : QLatin1String("false"));
    return AgendaEvent{
        key, googleEventTitle(summary.value_or(QString())), *from, *to, allDay, iCalUID.value_or(QString())};
}

} // namespace pallimar

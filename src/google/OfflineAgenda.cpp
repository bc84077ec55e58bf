/*
 * Stores one day's agenda in a file as a compact JSON object that holds the fields of its key
 * beside an "events" array. A save builds that object and hands the bytes to the injected writer;
 * a load accepts the file only when each key field equals the one asked for, then turns the events
 * back one by one. The last written bytes and a removed flag spare the disk when a save or removal
 * repeats. Both live in memory alone, so the first save and the first removal of a new object do
 * reach the file.
 */
#include "google/OfflineAgenda.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "l10n/ErrorText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace pallimar {

namespace {

// Far more than any day holds; a file larger than this is not ours.
constexpr qint64 largestFile = 4 * 1024 * 1024;

// Saving and loading both build the key here, so they compare the same representation. The zone
// stands beside the day's bounds, so two zones with the same midnight still make different keys.
QJsonObject keyJson(const OfflineAgendaKey& key) {
    return QJsonObject{
        {QStringLiteral("clientID"), key.clientID},
        {QStringLiteral("calendars"), QJsonArray::fromStringList(key.calendarIDs)},
        {QStringLiteral("dayStart"), key.day.start().toMSecsSinceEpoch()},
        {QStringLiteral("dayEnd"), key.day.end().toMSecsSinceEpoch()},
        {QStringLiteral("timeZone"), QString::fromUtf8(key.day.timeZone().id())},
    };
}

// A value that is no object reads as an empty one and fails at the first type check. Only "uid"
// may be missing; it then becomes a null string.
std::optional<AgendaEvent> eventFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const QJsonValue key = object.value(QLatin1String("key"));
    const QJsonValue title = object.value(QLatin1String("title"));
    const QJsonValue start = object.value(QLatin1String("start"));
    const QJsonValue end = object.value(QLatin1String("end"));
    const QJsonValue allDay = object.value(QLatin1String("allDay"));
    const QJsonValue uid = object.value(QLatin1String("uid"));
    if (!key.isString() || !title.isString() || !start.isDouble() || !end.isDouble() || !allDay.isBool() ||
        !(uid.isUndefined() || uid.isString()))
        return std::nullopt;
    return AgendaEvent{key.toString(),
                       title.toString(),
                       QDateTime::fromMSecsSinceEpoch(start.toInteger(), QTimeZone::utc()),
                       QDateTime::fromMSecsSinceEpoch(end.toInteger(), QTimeZone::utc()),
                       allDay.toBool(),
                       uid.toString()};
}

// A file written by hand, or by a clock that was wrong, may hold events of any day.
bool overlaps(const AgendaEvent& event, const CalendarDay& day) {
    // Both ranges are half-open: an event that ends exactly when the day starts is out, and so is
    // one with no duration.
    return event.start < event.end && event.start < day.end() && event.end > day.start();
}

} // namespace

OfflineAgenda::OfflineAgenda(QString path, PrivateWriter write)
    : path_(std::move(path))
    , write_(std::move(write)) {}

std::optional<QList<AgendaEvent>> OfflineAgenda::load(const OfflineAgendaKey& key) const {
    // Our own file: a link at its name is not followed.
    const Result<QByteArray> content = readRegularFile(path_, largestFile, Links::refuse);
    if (!content)
        return std::nullopt;
    // Broken JSON gives an empty object here, which then fails the key comparison below.
    const QJsonObject saved = QJsonDocument::fromJson(*content).object();
    const QJsonObject expected = keyJson(key);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (saved.value(it.key()) != it.value())
            return std::nullopt;
    QList<AgendaEvent> events;
    for (const QJsonValue& value : saved.value(QLatin1String("events")).toArray()) {
        std::optional<AgendaEvent> event = eventFrom(value);
        // One unreadable event rejects the whole agenda, so a day is never shown with a silent
        // gap.
        if (!event)
            return std::nullopt;
        if (overlaps(*event, key.day))
            events.append(std::move(*event));
    }
    // An empty list is an answer too: the key matched, but no event falls on the day.
    return events;
}

void OfflineAgenda::save(const OfflineAgendaKey& key, const QList<AgendaEvent>& events) {
    QJsonObject saved = keyJson(key);
    saved.insert(QStringLiteral("events"), QJsonDocument::fromJson(agendaJson(events)).array());
    const QByteArray data = QJsonDocument(saved).toJson(QJsonDocument::Compact);
    // The existence check makes a file deleted from outside come back at the next save, even when
    // the bytes are unchanged.
    if (data == lastWritten_ && QFile::exists(path_))
        return;
    if (const Status written = write_(path_, data); !written) {
        logLine(QStringLiteral("offline agenda not saved: ") + logText(written.error()));
        return;
    }
    // Reached only after a successful write, so a failed save is tried again next time.
    lastWritten_ = data;
    removed_ = false;
}

void OfflineAgenda::remove() {
    lastWritten_.clear();
    if (std::exchange(removed_, true))
        return;
    QFile file(path_);
    if (file.exists() && !file.remove())
        logLine(QStringLiteral("offline agenda not deleted: ") + file.errorString());
}

} // namespace pallimar

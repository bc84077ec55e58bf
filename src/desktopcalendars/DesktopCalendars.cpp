/*
 * Remembers which calendars the user has hidden and turns an expanded event instance into the
 * agenda entry of a day. DesktopCalendarChoice loads its list once, answers from memory and writes
 * back only on a real change. The functions for events hold no state: one fits an instance to the
 * day, the other tells whether the user declined it.
 */
#include "desktopcalendars/DesktopCalendars.h"

#include "core/SettingsStore.h"
#include "google/GoogleCalendarPayloads.h"

namespace pallimar {

DesktopCalendarChoice::DesktopCalendarChoice(SettingsStore& store)
    : store_(store) {
    const QStringList stored = store_.stringList(settingsKey).value_or(QStringList());
    for (const QString& uid : stored) {
        // Not a list of identifiers: keep no choice rather than half of one.
        if (uid.trimmed().isEmpty()) {
            hidden_.clear();
            return;
        }
        if (!hidden_.contains(uid))
            hidden_.append(uid);
    }
}

void DesktopCalendarChoice::setShown(const QString& uid, bool shown) {
    // Nothing is written when the state already matches. An empty uid is refused because the
    // constructor would read a list holding one as no choice at all.
    if (shown == this->shown(uid) || uid.isEmpty())
        return;
    if (shown)
        hidden_.removeAll(uid);
    else
        hidden_.append(uid);
    store();
}

void DesktopCalendarChoice::keepOnly(const QStringList& presentUIDs) {
    const qsizetype before = hidden_.size();
    hidden_.removeIf([&presentUIDs](const QString& uid) { return !presentUIDs.contains(uid); });
    if (hidden_.size() != before)
        store();
}

// An empty list is stored as no key, which the constructor reads as nothing hidden.
void DesktopCalendarChoice::store() {
    if (hidden_.isEmpty())
        store_.remove(settingsKey);
    else
        store_.setStringList(settingsKey, hidden_);
}

std::optional<AgendaEvent> desktopAgendaEvent(const DesktopEventInstance& instance, const CalendarDay& day,
                                              const QString& calendarUID) {
    QDateTime from = instance.start;
    QDateTime to = instance.end;
    if (instance.allDay) {
        // Midnight of the same date in the day's zone: a date is never moved by a zone.
        from = QDateTime(instance.startDate, QTime(0, 0), day.timeZone());
        to = QDateTime(instance.endDate, QTime(0, 0), day.timeZone());
    }
    // The day is half-open: an event from 22:00 to 02:00 matches both days, while one ending
    // exactly at the day's start does not count. Empty or reversed spans are dropped.
    if (!from.isValid() || !to.isValid() || to <= from || from >= day.end() || to <= day.start())
        return std::nullopt;

    const QString fromText = googleInstantText(from);
    // Start and end go into the key so that occurrences of a recurring event, which share a uid,
    // stay apart.
    const QString base = instance.uid.isEmpty() ? calendarUID + u':' + fromText : instance.uid;
    const QString key = base + u'|' + fromText + u'|' + googleInstantText(to) + u'|' +
                        (instance.allDay ? QLatin1String("true") : QLatin1String("false"));
    return AgendaEvent{key, googleEventTitle(instance.summary), from, to, instance.allDay, instance.uid};
}

namespace {

QString bareAddress(const QString& address) {
    QString bare = address.trimmed();
    if (bare.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        bare = bare.mid(7);
    return bare.toCaseFolded();
}

} // namespace

bool declinedByUser(const QList<DesktopAttendee>& attendees, const QStringList& addresses) {
    for (const DesktopAttendee& attendee : attendees) {
        if (attendee.partStat.compare(QLatin1String("DECLINED"), Qt::CaseInsensitive) != 0)
            continue;
        // An entry without an address matches nobody, not even an empty address of the user's.
        const QString who = bareAddress(attendee.address);
        for (const QString& address : addresses)
            if (!who.isEmpty() && who == bareAddress(address))
                return true;
    }
    return false;
}

} // namespace pallimar

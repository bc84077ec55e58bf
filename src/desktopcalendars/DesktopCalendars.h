#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/CalendarDay.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pallimar {

class SettingsStore;

// One calendar the desktop serves (an online account's, the personal one, a subscription it keeps).
struct DesktopCalendar {
    QString uid;     // the desktop's own identifier, stable across runs
    QString name;    // as the desktop's calendar shows it
    QString account; // the account or group it belongs to; empty for the personal calendar
    QString colour;  // "#rrggbb", or empty when the desktop gives none
    bool shown = true;

    friend bool operator==(const DesktopCalendar&, const DesktopCalendar&) = default;
};

// The desktop's calendars as the window shows and changes them.
class DesktopCalendarList {
public:
    virtual ~DesktopCalendarList() = default;
    // In the desktop's order; empty without a desktop calendar service.
    virtual QList<DesktopCalendar> calendars() const = 0;
    virtual void setShown(const QString& uid, bool shown) = 0;
    // `onListChange` runs when a calendar comes, goes, or is shown or hidden.
    virtual void setOnListChange(std::function<void()> onListChange) = 0;
};

// Which desktop calendars the user keeps off the wallpaper. The rest are shown, so a calendar that
// comes with a new account shows at once, as the desktop's own clock does.
class DesktopCalendarChoice {
public:
    static inline const QString settingsKey = QStringLiteral("hiddenDesktopCalendars");

    // Reads the stored list; anything but a list of identifiers counts as no choice at all.
    explicit DesktopCalendarChoice(SettingsStore& store);

    bool shown(const QString& uid) const { return !hidden_.contains(uid); }
    void setShown(const QString& uid, bool shown);
    // Forgets calendars the desktop no longer has.
    void keepOnly(const QStringList& presentUIDs);
    const QStringList& hidden() const { return hidden_; }

private:
    void store();

    SettingsStore& store_;
    QStringList hidden_;
};

// One occurrence of an event, as the desktop's calendar service expanded it.
struct DesktopEventInstance {
    QString uid; // iCalendar UID
    QString summary;
    bool allDay = false;
    // All-day: the dates, end exclusive; otherwise the instants.
    QDate startDate;
    QDate endDate;
    QDateTime start;
    QDateTime end;
};

// The instance as the wallpaper shows it, or nothing when it is not on `day`. All-day dates are the
// same dates in every zone; an event crossing midnight counts on both days and keeps its own times.
std::optional<AgendaEvent> desktopAgendaEvent(const DesktopEventInstance& instance, const CalendarDay& day,
                                              const QString& calendarUID);

// An attendee entry of an event: its calendar address and participation status.
struct DesktopAttendee {
    QString address; // "mailto:…" or a bare address
    QString partStat;
};

// Whether one of the user's `addresses` turned the invitation down.
bool declinedByUser(const QList<DesktopAttendee>& attendees, const QStringList& addresses);

} // namespace pallimar

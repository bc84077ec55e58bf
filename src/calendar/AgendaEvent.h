#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace pallimar {

// One event reduced to what the wallpaper shows.
struct AgendaEvent {
    QString key;   // identity for de-duplication
    QString title; // may be empty: the wallpaper then shows its untitled label
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString uid = {}; // the iCalendar UID, empty when the source gives none: the same meeting in two sources

    friend bool operator==(const AgendaEvent&, const AgendaEvent&) = default;
};

// A title as shown, from text no one vouches for: control characters removed, white-space runs become one
// space, trimmed, cut to 180 user-perceived characters.
QString agendaTitle(const QString& text);

// The list as a JSON array of {"key","title","start","end","allDay","uid"} objects, keys in that order,
// "uid" only when there is one, and instants as integer milliseconds since the Unix epoch. Equal lists give
// equal bytes in every run, which is what makes the encoding usable as a fingerprint.
QByteArray agendaJson(const QList<AgendaEvent>& events);

// The first event of each key, then all-day events first, by start, title and key. Text is compared by
// code points after canonical composition (NFC): case-sensitive and the same in every locale.
QList<AgendaEvent> sortedAgenda(const QList<AgendaEvent>& events);

} // namespace pallimar

#include "calendar/AgendaEvent.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace pallimar {

namespace {

void appendJsonString(QString& out, const QString& text) {
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool pairedHigh = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const bool pairedLow = c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate();
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x20 || (c.isSurrogate() && !pairedHigh && !pairedLow)) {
            // Control characters must be escaped; a lone surrogate is escaped too, so that two titles
            // differing only there do not collapse into the same replacement character.
            out += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
}

// Code points of the canonically composed text: comparing these is case-sensitive and locale-free, and
// unlike UTF-16 units it orders characters beyond the Basic Multilingual Plane correctly.
QList<uint> collationKey(const QString& text) {
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

constexpr qsizetype titleLength = 180;

} // namespace

QString agendaTitle(const QString& text) {
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace())
            cleaned += u' ';
        else if (c.category() != QChar::Other_Control)
            cleaned += c;
    }
    cleaned = cleaned.simplified();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cleaned);
    for (qsizetype count = 0; count < titleLength; ++count)
        if (graphemes.toNextBoundary() < 0)
            return cleaned;
    return cleaned.left(graphemes.position());
}

QByteArray agendaJson(const QList<AgendaEvent>& events) {
    QString out = QStringLiteral("[");
    for (const AgendaEvent& event : events) {
        if (out.size() > 1)
            out += u',';
        out += QStringLiteral("{\"key\":");
        appendJsonString(out, event.key);
        out += QStringLiteral(",\"title\":");
        appendJsonString(out, event.title);
        out += QStringLiteral(",\"start\":%1,\"end\":%2,\"allDay\":%3")
                   .arg(event.start.toMSecsSinceEpoch())
                   .arg(event.end.toMSecsSinceEpoch())
                   .arg(event.allDay ? QStringLiteral("true") : QStringLiteral("false"));
        // Without a UID the bytes stay those of the lists saved and digested before UIDs were kept.
        if (!event.uid.isEmpty()) {
            out += QStringLiteral(",\"uid\":");
            appendJsonString(out, event.uid);
        }
        out += u'}';
    }
    out += u']';
    return out.toUtf8();
}

QList<AgendaEvent> sortedAgenda(const QList<AgendaEvent>& events) {
    struct Entry {
        const AgendaEvent* event;
        QList<uint> title;
        QList<uint> key;
    };
    std::vector<Entry> entries;
    entries.reserve(events.size());
    QSet<QList<uint>> seenKeys;
    for (const AgendaEvent& event : events) {
        QList<uint> key = collationKey(event.key);
        if (seenKeys.contains(key))
            continue;
        seenKeys.insert(key);
        entries.push_back({&event, collationKey(event.title), std::move(key)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.event->allDay != b.event->allDay)
            return a.event->allDay;
        if (a.event->start != b.event->start)
            return a.event->start < b.event->start;
        if (a.title != b.title)
            return a.title < b.title;
        return a.key < b.key;
    });
    QList<AgendaEvent> sorted;
    sorted.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries)
        sorted.push_back(*entry.event);
    return sorted;
}

} // namespace pallimar

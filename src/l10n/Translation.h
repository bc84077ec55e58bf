#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

namespace pallimar {

// One language's words.
struct Translation {
    QStringList months;   // 12 names, January first
    QStringList weekdays; // 7 names, Sunday first: index = weekday number − 1, with 1 = Sunday
    QStringList headers;  // 7 short labels for the month calendar, Monday first
    // Interface texts keyed by their Polish source text.
    QHash<QString, QString> strings;
};

// "pl", "en", "de", "fr" in the order the language menu lists them.
const QStringList& languageCodes();

// The four built-in languages by code; built once, never changed.
const QMap<QString, Translation>& translations();

// The words of `language`, or English ones for a language without a table.
const Translation& translation(const QString& language);

// The interface text for a Polish source text: this language's, else English, else the key itself (so
// texts that are not keys, such as the language names in the language menu, pass through unchanged).
// Texts with "%d" are format strings: substitute after the lookup.
// Inside a QObject, call it as pallimar::tr: QObject::tr would hide it.
QString tr(const QString& key, const QString& language);

// The line under an agenda that did not fit: "+3 more" for `count` events left out. French agrees
// with the number: "+1 autre", "+2 autres".
QString moreEventsText(qsizetype count, const QString& language);

} // namespace pallimar

#pragma once

#include <QString>

namespace pallimar {

// The custom text as every user of it sees it: carriage returns, line feeds and tabs become spaces and
// only the first 25 user-perceived characters (grapheme clusters) stay. No trimming: spaces are content.
QString cleanCustomText(const QString& text);
// Only the first half of that: carriage returns, line feeds and tabs as spaces.
QString spacesForLineBreaks(const QString& text);

inline constexpr int customTextMaxCharacters = 25;

} // namespace pallimar

#include "render/CustomText.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace pallimar {

QString spacesForLineBreaks(const QString& text) {
    QString spaced = text;
    for (QChar& ch : spaced)
        if (ch == u'\r' || ch == u'\n' || ch == u'\t')
            ch = u' ';
    return spaced;
}

namespace {

// Where the first `count` user-perceived characters of `text` end; nothing when it has fewer.
std::optional<qsizetype> endOfCharacters(const QString& text, int count) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int found = 0; found < count; ++found)
        if ((end = graphemes.toNextBoundary()) == -1)
            return std::nullopt;
    return end;
}

} // namespace

QString cleanCustomText(const QString& text) {
    // The boundary finder reads all of its text, so it gets a window of the text that doubles until the
    // characters end inside it. A boundary inside the window is one in the whole text too, as it depends
    // only on the characters before it and the one after; the window's own end is no boundary, and the
    // window never ends inside a surrogate pair.
    for (qsizetype window = customTextMaxCharacters * 4;; window *= 2) {
        if (window < text.size() && text[window - 1].isHighSurrogate())
            ++window;
        const QString cleaned = spacesForLineBreaks(text.left(window));
        const std::optional<qsizetype> end = endOfCharacters(cleaned, customTextMaxCharacters);
        if (cleaned.size() == text.size())
            return end ? cleaned.left(*end) : cleaned;
        if (end && *end < cleaned.size())
            return cleaned.left(*end);
    }
}

} // namespace pallimar

#include "render/CustomText.h"

#include <QTextBoundaryFinder>

namespace pallimar {

QString spacesForLineBreaks(const QString& text) {
    QString spaced = text;
    for (QChar& ch : spaced)
        if (ch == u'\r' || ch == u'\n' || ch == u'\t')
            ch = u' ';
    return spaced;
}

QString cleanCustomText(const QString& text) {
    // Far more than 25 characters of any script need, so finding them never walks a huge text.
    const QString cleaned = spacesForLineBreaks(text.left(customTextMaxCharacters * 64));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cleaned);
    qsizetype end = 0;
    for (int kept = 0; kept < customTextMaxCharacters; ++kept) {
        end = graphemes.toNextBoundary();
        if (end == -1)
            return cleaned;
    }
    return cleaned.left(end);
}

} // namespace pallimar

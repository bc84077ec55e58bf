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
    const QString cleaned = spacesForLineBreaks(text);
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

#include "render/CustomText.h"

#include <QTextBoundaryFinder>

namespace pallimar {

QString cleanCustomText(const QString& text) {
    QString cleaned = text;
    for (QChar& ch : cleaned)
        if (ch == u'\r' || ch == u'\n' || ch == u'\t')
            ch = u' ';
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

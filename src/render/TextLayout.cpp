/*
 * Turns strings into measured scene lines, either one at a given point or a wrapped block in a
 * box. QTextLayout only decides where lines break; positions come from the font's design metrics,
 * and lineAt builds each result, so box and baseline are derived the same way everywhere.
 */
#include "render/TextLayout.h"

#include "render/Fonts.h"

#include <QTextLayout>

namespace pallimar {

SceneText lineAt(const QString& text, const FontSpec& font, QPointF topLeft) {
    const DesignMetrics metrics(font);
    return {text, QRectF(topLeft, QSizeF(metrics.width(text), metrics.height())),
            topLeft.y() + metrics.ascent(), font};
}

SceneText lineCentredAt(const QString& text, const FontSpec& font, double centreX, double top) {
    const double width = DesignMetrics(font).width(text);
    return lineAt(text, font, QPointF(centreX - width / 2, top));
}

QList<SceneText> linesInBox(const QString& fullText, const FontSpec& font, const QRectF& box, Wrap wrap) {
    if (fullText.isEmpty())
        return {};
    // No box on the canvas holds half this many characters, while laying out a text costs time in
    // proportion to all of it, and a calendar may send a title of any length.
    constexpr qsizetype laidOutLength = 1024;
    qsizetype length = std::min(fullText.size(), laidOutLength);
    // A cut between the two halves of a surrogate pair would leave half a character, so the whole
    // pair is dropped.
    if (length < fullText.size() && fullText[length].isLowSurrogate())
        --length;
    const QString text = fullText.left(length);
    const DesignMetrics metrics(font);
    QTextLayout layout(text, wallpaperFont(font));
    QTextOption option;
    option.setWrapMode(wrap == Wrap::Anywhere ? QTextOption::WrapAnywhere
                                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);

    QList<SceneText> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Breaking happens in the unscaled font, so the width is divided by its scale: at 0.9, a
        // box 180 wide offers 200.
        line.setLineWidth(box.width() / fontScale(font));
        const double top = lines.size() * metrics.lineSpacing();
        const bool fits = top + metrics.height() <= box.height();
        // A line is the last when the one after it would not fit. With height and spacing both 15
        // in a box 32 high, the second line ends at 30 and a third would need 45. A box lower than
        // one line yields an empty list.
        const bool last = fits && top + metrics.lineSpacing() + metrics.height() > box.height();
        if (!fits)
            break;
        QString lineText = text.mid(line.textStart(), line.textLength());
        // Elision gets all the remaining text, not just this line's share, so the ellipsis appears
        // and the line is filled up to the box width. With Wrap::Anywhere the rest is dropped
        // without a mark.
        if (wrap == Wrap::WordsThenTail && last && line.textStart() + line.textLength() < text.size())
            lineText = metrics.elided(text.mid(line.textStart()), box.width());
        lines.append(lineAt(lineText, font, box.topLeft() + QPointF(0, top)));
        if (last)
            break;
    }
    layout.endLayout();
    return lines;
}

} // namespace pallimar

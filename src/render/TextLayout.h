#pragma once

#include "render/Scene.h"

#include <QPointF>
#include <QRectF>

namespace pallimar {

// One line of text measured with its font, its line box's top-left corner at `topLeft`.
SceneText lineAt(const QString& text, const FontSpec& font, QPointF topLeft);

// One line centred horizontally on `centreX`, its top edge at `top`.
SceneText lineCentredAt(const QString& text, const FontSpec& font, double centreX, double top);

enum class Wrap {
    Anywhere,      // break wherever the line is full, inside words too
    WordsThenTail, // break between words; text left over when the box is full ends the last line with "…"
};

// The lines of `text` laid out from the top-left corner of `box` within its width, one below the other
// at the font's line spacing, as many as fit entirely inside the box's height. Only the beginning of a
// text far longer than any box can hold is laid out.
QList<SceneText> linesInBox(const QString& text, const FontSpec& font, const QRectF& box, Wrap wrap);

} // namespace pallimar

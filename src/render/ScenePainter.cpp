/*
 * Draws the scene's items in list order, so later ones cover earlier ones, picking the drawing
 * code by the type held in each item's variant. Clip and colour are set anew for each item, and
 * one outer save and restore hands the painter back unchanged.
 */
#include "render/ScenePainter.h"

#include "render/Fonts.h"

#include <QPainter>

namespace pallimar {

namespace {

struct ItemPainter {
    QPainter& painter;
    QColor colour;

    void operator()(const SceneText& text) const {
        painter.setFont(wallpaperFont(text.font));
        painter.setPen(colour);
        const double scale = fontScale(text.font);
        if (scale == 1) {
            painter.drawText(QPointF(text.box.left(), text.baseline), text.text);
            return;
        }
        painter.save();
        // The origin moves to the start of the baseline before scaling, so the glyphs shrink
        // around that point and the position itself is not scaled.
        painter.translate(text.box.left(), text.baseline);
        painter.scale(scale, scale);
        painter.drawText(QPointF(0, 0), text.text);
        painter.restore();
    }
    void operator()(const SceneLine& line) const {
        painter.setPen(QPen(colour, line.width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(line.line);
    }
    void operator()(const SceneCircle& circle) const {
        if (circle.filled) {
            // Without this, the pen left by the previous item would outline the disc and make it
            // larger than its bounds.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
        } else {
            painter.setPen(QPen(colour, circle.strokeWidth));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawEllipse(circle.bounds);
    }
};

} // namespace

void paintScene(QPainter& painter, const Scene& scene, const QColor& ink) {
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    for (const SceneItem& item : scene.items) {
        // A new clip replaces the previous one. An item without a clip must switch clipping off,
        // or it would inherit the last item's.
        if (item.clip)
            painter.setClipRect(*item.clip);
        else
            painter.setClipping(false);
        QColor colour = ink;
        colour.setAlphaF(float(item.alpha));
        std::visit(ItemPainter{painter, colour}, item.shape);
    }
    painter.restore();
}

} // namespace pallimar

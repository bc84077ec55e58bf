#pragma once

#include "render/Scene.h"

#include <QColor>

#include <vector>

class QImage;
class QPainter;

namespace pallimar {

// The least WCAG 2 contrast a text of `role` needs against what is behind it: 3:1 for the large
// numeral and month name, 4.5:1 for every other text.
double requiredContrast(SceneRole role);

// WCAG 2 contrast ratio of two opaque colours, 1 ... 21.
double contrastRatio(QRgb a, QRgb b);

// Readable text: every text of a scene is measured against the pixels of the backdrop around its
// glyphs (a dark and a light percentile, so grain counts), and each one that falls short of
// requiredContrast gets a soft halo of the opposite polarity, just strong enough to lift it there.
//
// The plan is the part that needs no pixels (where the glyphs are, the cells around them, the shape
// of each halo), so it can be made while the backdrop is still being painted.
class ContrastPlan {
public:
    explicit ContrastPlan(const Scene& scene);
    ContrastPlan(ContrastPlan&&) noexcept;
    ContrastPlan& operator=(ContrastPlan&&) noexcept;
    ~ContrastPlan();

    // Measures and paints the halos through `painter`, which draws on `backdrop` with the design
    // canvas mapping, before the scene itself is painted in `ink`.
    void paint(QPainter& painter, const QImage& backdrop, const QColor& ink) const;

    struct Text; // one text of the scene, as far as the check can know it without pixels

private:
    std::vector<Text> texts_;
};

} // namespace pallimar

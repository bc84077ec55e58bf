#include "render/TextContrast.h"

#include "render/Colour.h"
#include "render/ScenePainter.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pallimar {

namespace {

// The check works on the design grid, one cell per design unit: fine enough for a 12-unit text,
// and the same work whatever the size of the bitmap.
constexpr QRect canvasGrid(0, 0, 1600, 1000);

constexpr double darkPercentile = 0.05;
constexpr double lightPercentile = 0.95;
// Headroom over the required ratio: the grid samples fewer pixels than the bitmap has, and grain
// makes every sample set a little different.
constexpr double headroom = 1.1;

// A byte per cell over `rect` of the design grid.
struct Grid {
    QRect rect;
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(std::size_t(rect.width() * rect.height()));

    std::uint8_t& at(int x, int y) { return cells[std::size_t(y * rect.width() + x)]; }
};

enum class Pass {
    Spread, // set where any cell within the radius is set
    Blur,   // the mean of the cells within the radius
};

// One running-sum pass along every row or every column, so the cost does not grow with the radius.
void boxPass(Grid& grid, int radius, bool alongRows, Pass pass) {
    const int width = grid.rect.width(), height = grid.rect.height();
    const int length = alongRows ? width : height, lines = alongRows ? height : width;
    const int step = alongRows ? 1 : width, lineStep = alongRows ? width : 1;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        std::uint8_t* start = grid.cells.data() + std::ptrdiff_t(l) * lineStep;
        int sum = 0;
        for (int i = 0; i < std::min(radius, length); ++i)
            sum += start[i * step];
        for (int i = 0; i < length; ++i) {
            if (i + radius < length)
                sum += start[(i + radius) * step];
            if (i - radius - 1 >= 0)
                sum -= start[(i - radius - 1) * step];
            line[std::size_t(i)] =
                pass == Pass::Spread ? (sum > 0 ? 255 : 0) : std::uint8_t(sum / (2 * radius + 1));
        }
        for (int i = 0; i < length; ++i)
            start[i * step] = line[std::size_t(i)];
    }
}

void spread(Grid& grid, int radius) {
    boxPass(grid, radius, true, Pass::Spread);
    boxPass(grid, radius, false, Pass::Spread);
}

// Two box passes each way: close to a Gaussian, reaching 2 * radius.
void blur(Grid& grid, int radius) {
    for (int i = 0; i < 2; ++i) {
        boxPass(grid, radius, true, Pass::Blur);
        boxPass(grid, radius, false, Pass::Blur);
    }
}

// The band around its glyphs that a text is read against, in design units: 6 % of the em for the
// large texts, at least two units for the small ones.
int readingBand(const FontSpec& font) {
    return int(std::ceil(std::max(2.0, 0.06 * font.size)));
}

// A halo is full strength a little beyond the reading band, then fades to nothing over as much again.
struct HaloShape {
    int full;
    int blurRadius;
    int reach() const { return full + 2 * blurRadius; }
};
HaloShape haloShape(int band) {
    const int blurRadius = (band + 1) / 2;
    return {band + 2 * blurRadius + 1, blurRadius};
}

// The cells the glyphs of `item` cover.
Grid coverage(const SceneItem& item, const QRect& rect) {
    QImage mask(rect.size(), QImage::Format_Alpha8);
    mask.fill(0);
    QPainter painter(&mask);
    painter.translate(-rect.topLeft());
    paintScene(painter, Scene{{item}}, Qt::black);
    painter.end();
    Grid grid{rect};
    for (int y = 0; y < rect.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < rect.width(); ++x)
            grid.at(x, y) = row[x] > 0 ? 255 : 0;
    }
    return grid;
}

struct Backdrop {
    const QImage& image;
    QTransform mapping; // design units to pixels

    // The backdrop's pixels under the set cells of `grid`, darkest and lightest percentile.
    std::optional<std::pair<QRgb, QRgb>> percentiles(Grid& grid) const {
        std::vector<std::pair<double, QRgb>> samples;
        for (int y = 0; y < grid.rect.height(); ++y)
            for (int x = 0; x < grid.rect.width(); ++x) {
                if (!grid.at(x, y))
                    continue;
                const QPointF pixel =
                    mapping.map(QPointF(grid.rect.left() + x + 0.5, grid.rect.top() + y + 0.5));
                const int px = int(std::floor(pixel.x())), py = int(std::floor(pixel.y()));
                if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                    continue;
                const QRgb rgb = reinterpret_cast<const QRgb*>(image.constScanLine(py))[px];
                samples.emplace_back(relativeLuminance(rgb), rgb);
            }
        if (samples.empty())
            return std::nullopt;
        const auto at = [&](double share) {
            const auto nth = samples.begin() + std::ptrdiff_t(share * double(samples.size() - 1));
            std::nth_element(samples.begin(), nth, samples.end());
            return nth->second;
        };
        return std::pair{at(darkPercentile), at(lightPercentile)};
    }
};

// The strongest of the shapes drawn before item `index` that may lie under `rect`: the scene's own
// marks (the day's circle) are part of what a text is read against.
double marksUnder(const Scene& scene, qsizetype index, const QRectF& rect) {
    double alpha = 0;
    for (qsizetype i = 0; i < index; ++i) {
        const SceneItem& item = scene.items[i];
        QRectF bounds;
        if (const auto* circle = std::get_if<SceneCircle>(&item.shape))
            bounds = circle->bounds;
        else if (const auto* line = std::get_if<SceneLine>(&item.shape))
            bounds = QRectF(line->line.p1(), line->line.p2())
                         .normalized()
                         .adjusted(-line->width, -line->width, line->width, line->width);
        if (bounds.intersects(rect))
            alpha = std::max(alpha, item.alpha);
    }
    return alpha;
}

// The least halo strength, 0 ... 1, that lifts `ink` to `required` over both percentile colours.
double haloStrength(std::pair<QRgb, QRgb> background, double marks, const QColor& ink, const QColor& halo,
                    double required) {
    const auto worst = [&](double strength) {
        double ratio = 21;
        for (const QRgb pixel : {background.first, background.second}) {
            const QColor seen = mixed(mixed(QColor(pixel), strength, halo), marks, ink);
            ratio = std::min(ratio, contrastRatio(ink.rgb(), seen.rgb()));
        }
        return ratio;
    };
    if (worst(0) >= required)
        return 0;
    double low = 0, high = 1;
    for (int i = 0; i < 12; ++i) {
        const double middle = (low + high) / 2;
        (worst(middle) >= required ? high : low) = middle;
    }
    return high;
}

} // namespace

double requiredContrast(SceneRole role) {
    return role == SceneRole::Numeral || role == SceneRole::MonthName ? 3.0 : 4.5;
}

double contrastRatio(QRgb a, QRgb b) {
    const double la = relativeLuminance(a) + 0.05, lb = relativeLuminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

void paintContrastHelp(QPainter& painter, const QImage& backdrop, const Scene& scene, const QColor& ink) {
    const QColor halo = color(QString::fromLatin1(
        relativeLuminance(ink.rgb()) > 0.5 ? darkInkHex : lightInkHex)); // the opposite polarity
    const Backdrop under{backdrop, painter.transform()};
    Grid halos{canvasGrid};
    QRegion helped;
    for (qsizetype i = 0; i < scene.items.size(); ++i) {
        const SceneItem& item = scene.items[i];
        const SceneText* text = item.text();
        if (!text)
            continue;
        const int band = readingBand(text->font);
        const HaloShape shape = haloShape(band);
        const QRectF visible = item.clip ? text->box.intersected(*item.clip) : text->box;
        const QRect rect = visible.toAlignedRect()
                               .adjusted(-shape.reach(), -shape.reach(), shape.reach(), shape.reach())
                               .intersected(canvasGrid);
        if (visible.isEmpty() || rect.isEmpty())
            continue;

        const Grid glyphs = coverage(item, rect);
        Grid read = glyphs;
        spread(read, band);
        const auto background = under.percentiles(read);
        if (!background)
            continue;
        const double marks = marksUnder(scene, i, visible.adjusted(-band, -band, band, band));
        const double strength =
            haloStrength(*background, marks, ink, halo, requiredContrast(item.role) * headroom);
        if (strength == 0)
            continue;

        Grid glow = glyphs;
        spread(glow, shape.full);
        blur(glow, shape.blurRadius);
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x) {
                std::uint8_t& cell = halos.at(rect.left() + x, rect.top() + y);
                cell = std::max(cell, std::uint8_t(std::lround(glow.at(x, y) * strength)));
            }
        helped += rect;
    }
    if (helped.isEmpty())
        return;

    // One layer for all halos, so where two meet (lines of a paragraph) they do not add up.
    const QRect bounds = helped.boundingRect();
    QImage layer(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < bounds.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < bounds.width(); ++x)
            row[x] = qPremultiply(
                qRgba(halo.red(), halo.green(), halo.blue(), halos.at(bounds.left() + x, bounds.top() + y)));
    }
    painter.save();
    painter.setClipRegion(helped);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(bounds), layer);
    painter.restore();
}

} // namespace pallimar

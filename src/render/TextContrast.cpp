#include "render/TextContrast.h"

#include "render/Colour.h"
#include "render/ScenePainter.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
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

// One box pass of `radius` along every row, then one down every column, each cell becoming
// `cell(sum of the cells in the box)`, where `cell(0)` is 0; outside the grid counts as empty.
// Running sums keep the cost independent of the radius, and the column pass reads whole rows in
// order.
template <typename Cell> void boxPass(Grid& grid, int radius, Cell cell) {
    const int width = grid.rect.width(), height = grid.rect.height();
    // Along rows, over a copy of each row with `radius` empty cells either side.
    std::vector<std::uint8_t> padded(std::size_t(width + 2 * radius));
    int top = height, bottom = -1; // the first and the last row with a set cell
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = grid.cells.data() + std::ptrdiff_t(y) * width;
        // An empty row stays empty: many are, in the margins the halo's reach needs.
        if (std::accumulate(row, row + width, 0, std::bit_or<>()) == 0)
            continue;
        top = std::min(top, y);
        bottom = y;
        std::copy_n(row, width, padded.begin() + radius);
        int sum = std::accumulate(padded.begin() + radius, padded.begin() + 2 * radius, 0);
        for (int x = 0; x < width; ++x) {
            sum += padded[std::size_t(x + 2 * radius)];
            row[x] = cell(sum);
            sum -= padded[std::size_t(x)];
        }
    }
    if (bottom < 0)
        return;
    // Down columns: a running sum per column, moved on by a whole row at a time, over the rows
    // within reach of a set cell (the others stay empty).
    const std::vector<std::uint8_t> rows = grid.cells;
    const std::vector<std::uint8_t> empty(static_cast<std::size_t>(width));
    const auto row = [&](int y) {
        return y >= 0 && y < height ? rows.data() + std::ptrdiff_t(y) * width : empty.data();
    };
    const int first = std::max(0, top - radius), last = std::min(height, bottom + radius + 1);
    std::vector<int> sums(static_cast<std::size_t>(width));
    for (int y = first - radius; y < first + radius; ++y)
        std::transform(sums.begin(), sums.end(), row(y), sums.begin(), std::plus<>());
    for (int y = first; y < last; ++y) {
        const std::uint8_t *entering = row(y + radius), *leaving = row(y - radius - 1);
        std::uint8_t* out = grid.cells.data() + std::ptrdiff_t(y) * width;
        for (int x = 0; x < width; ++x) {
            int& sum = sums[std::size_t(x)];
            sum += entering[x] - leaving[x];
            out[x] = cell(sum);
        }
    }
}

// Set where any cell within the radius is set.
void spread(Grid& grid, int radius) {
    boxPass(grid, radius, [](int sum) { return std::uint8_t(sum > 0 ? 255 : 0); });
}

// The mean of the cells within the radius, twice: close to a Gaussian, reaching 2 * radius.
void blur(Grid& grid, int radius) {
    // The mean rounded down, as integer division would, without one: the half keeps exact
    // multiples clear of float error, which stays far below 0.5 / (2 * radius + 1).
    const float inverse = 1.0f / float(2 * radius + 1);
    const auto mean = [inverse](int sum) { return std::uint8_t((float(sum) + 0.5f) * inverse); };
    boxPass(grid, radius, mean);
    boxPass(grid, radius, mean);
}

// The band around its glyphs that a text is read against, in design units: 6 % of the em for the
// large texts, at least three units for the small ones.
int readingBand(const FontSpec& font) {
    return int(std::ceil(std::max(3.0, 0.06 * font.size)));
}

// A halo is full over the reading band and fades out beyond it over twice this many units.
int haloSoftening(int band) {
    return std::max(5, band);
}

// The cells the glyphs of `item` cover, over the part of `rect` within `margin` of them: the rest
// stays empty through every pass below, so it is left out (empty if the glyphs show nowhere).
Grid coverage(const SceneItem& item, const QRect& rect, int margin) {
    QImage mask(rect.size(), QImage::Format_Alpha8);
    mask.fill(0);
    QPainter painter(&mask);
    painter.translate(-rect.topLeft());
    paintScene(painter, Scene{{item}}, Qt::black);
    painter.end();
    QRect ink;
    for (int y = 0; y < rect.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        const uchar* end = row + rect.width();
        const uchar* first = std::find_if(row, end, [](uchar alpha) { return alpha > 0; });
        if (first == end)
            continue;
        const uchar* last =
            std::find_if(std::reverse_iterator(end), std::reverse_iterator(first), [](uchar alpha) {
                return alpha > 0;
            }).base();
        ink |= QRect(QPoint(int(first - row), y), QPoint(int(last - row) - 1, y));
    }
    if (ink.isEmpty())
        return Grid{};
    Grid grid{ink.adjusted(-margin, -margin, margin, margin).intersected(QRect(QPoint(), rect.size()))};
    for (int y = 0; y < grid.rect.height(); ++y) {
        const uchar* row = mask.constScanLine(grid.rect.top() + y) + grid.rect.left();
        for (int x = 0; x < grid.rect.width(); ++x)
            grid.at(x, y) = row[x] > 0 ? 255 : 0;
    }
    grid.rect.translate(rect.topLeft());
    return grid;
}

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

// In 8-bit fixed point, as the painter blends: the search below mixes every sample many times.
int weightOf(double fraction) {
    return int(fraction * 256 + 0.5); // rounded, as std::lround would, without the call
}

QRgb mix(QRgb from, QRgb toward, int weight) {
    const auto channel = [weight](int x, int y) { return (x * (256 - weight) + y * weight + 128) >> 8; };
    return qRgb(channel(qRed(from), qRed(toward)), channel(qGreen(from), qGreen(toward)),
                channel(qBlue(from), qBlue(toward)));
}

// What a text reads against: the background's dark and light percentile, and the text's contrast
// to the worse of them.
struct Reading {
    QRgb dark = 0, light = 0;
    double contrast = 21;
};

// The opposite polarity in the hue of the background it lifts the text from: a deep shade of it
// under light ink, a pale tint of it under dark ink.
QRgb haloColour(const Reading& background, const QColor& ink) {
    return relativeLuminance(ink.rgb()) > 0.5 ? mix(background.light, qRgb(0, 0, 0), weightOf(0.75))
                                              : mix(background.dark, qRgb(255, 255, 255), weightOf(0.75));
}

// A halo: its colour, and its opacity over the reading band; beyond it the halo's shape fades it.
struct Halo {
    QRgb colour = 0;
    double strength = 0;

    double opacity(int shape) const { return strength * shape / 255.0; }
};

// A pixel of the backdrop around a text's glyphs, and the halo's shape over it.
struct Sample {
    QRgb pixel;
    std::uint8_t shape;
};

// `seen` is room for the search below to reuse, step after step.
Reading reading(const std::vector<Sample>& samples, const Halo& halo, double marks, const QColor& ink,
                std::vector<std::uint64_t>& seen) {
    const QRgb inkRgb = ink.rgb();
    const int marksWeight = weightOf(marks);
    const LinearComponents& linear = linearComponents();
    // The halo's weight follows the shape, which is the same over nearly all of the reading band:
    // worked out again only where the shape changes.
    int shape = -1, haloWeight = 0;
    // The luminance in 32-bit fixed point above the pixel, so one integer comparison orders them.
    seen.clear();
    for (const Sample& sample : samples) {
        QRgb pixel = sample.pixel;
        if (halo.strength > 0) {
            if (sample.shape != shape) {
                shape = sample.shape;
                haloWeight = weightOf(halo.opacity(shape));
            }
            pixel = mix(pixel, halo.colour, haloWeight);
        }
        if (marksWeight > 0)
            pixel = mix(pixel, inkRgb, marksWeight);
        seen.push_back(std::uint64_t(relativeLuminance(pixel, linear) * 0xffffffffU) << 32 | pixel);
    }
    // The light percentile lies among what the dark one leaves above it.
    auto from = seen.begin();
    const auto at = [&](double share) {
        const auto nth = seen.begin() + std::ptrdiff_t(share * double(seen.size() - 1));
        std::nth_element(from, nth, seen.end());
        from = nth;
        return QRgb(*nth & 0xffffffffU);
    };
    Reading r{at(darkPercentile), at(lightPercentile)};
    r.contrast = std::min(contrastRatio(inkRgb, r.dark), contrastRatio(inkRgb, r.light));
    return r;
}

// The least strength of `halo` that lifts the text to `required`, to within 1/128.
double leastStrength(const std::vector<Sample>& samples, Halo halo, double marks, const QColor& ink,
                     double required, std::vector<std::uint64_t>& seen) {
    double low = 0, high = 1;
    for (int i = 0; i < 7; ++i) {
        halo.strength = (low + high) / 2;
        (reading(samples, halo, marks, ink, seen).contrast >= required ? high : low) = halo.strength;
    }
    return high;
}

// The cells of `band` that `glyphs` leaves free, about as many as a percentile needs to be steady
// however large the text.
std::vector<QPoint> cellsAround(const Grid& band, const Grid& glyphs) {
    constexpr std::size_t enough = 1024;
    std::size_t free = 0;
    for (std::size_t i = 0; i < band.cells.size(); ++i)
        free += band.cells[i] && !glyphs.cells[i];
    const std::size_t stride = std::max<std::size_t>(1, free / enough);
    std::vector<QPoint> cells;
    std::size_t seen = 0;
    for (int y = 0; y < band.rect.height(); ++y)
        for (int x = 0; x < band.rect.width(); ++x) {
            const auto i = std::size_t(y * band.rect.width() + x);
            if (band.cells[i] && !glyphs.cells[i] && seen++ % stride == 0)
                cells.emplace_back(x, y);
        }
    return cells;
}

// Runs `work` on each of `count` items, dealt out to a few threads, this one included (alone with
// the items of a thread that cannot be had).
void dealOut(std::size_t count, const std::function<void(std::size_t)>& work) {
    constexpr std::size_t threads = 4;
    const auto share = [&](std::size_t first) {
        for (std::size_t i = first; i < count; i += threads)
            work(i);
    };
    std::vector<std::jthread> others;
    for (std::size_t first = 1; first < threads && first < count; ++first)
        try {
            others.emplace_back(share, first);
        } catch (const std::system_error&) {
            share(first);
        }
    share(0);
}

} // namespace

struct ContrastPlan::Text {
    double required = 0;
    double marks = 0;          // the opacity of the scene's own shapes under it
    std::vector<QPoint> cells; // around the glyphs, in `glow`'s grid
    Grid glow;                 // the halo's shape: full over the reading band, fading beyond
};

namespace {

// The halo `text` needs over `backdrop` (drawn on with `mapping`), if any.
std::optional<Halo> haloFor(const ContrastPlan::Text& text, const QImage& backdrop, const QTransform& mapping,
                            const QColor& ink) {
    const QRect& rect = text.glow.rect;
    std::vector<Sample> samples;
    samples.reserve(text.cells.size());
    for (const QPoint cell : text.cells) {
        const QPointF pixel = mapping.map(QPointF(rect.topLeft() + cell) + QPointF(0.5, 0.5));
        const int px = int(std::floor(pixel.x())), py = int(std::floor(pixel.y()));
        if (px >= 0 && py >= 0 && px < backdrop.width() && py < backdrop.height())
            samples.push_back({reinterpret_cast<const QRgb*>(backdrop.constScanLine(py))[px],
                               text.glow.cells[std::size_t(cell.y() * rect.width() + cell.x())]});
    }
    if (samples.empty())
        return std::nullopt;
    std::vector<std::uint64_t> seen;
    seen.reserve(samples.size());
    const Reading bare = reading(samples, {}, text.marks, ink, seen);
    if (bare.contrast >= text.required)
        return std::nullopt;
    Halo halo{haloColour(bare, ink)};
    halo.strength = leastStrength(samples, halo, text.marks, ink, text.required, seen);
    return halo;
}

} // namespace

ContrastPlan::ContrastPlan(const Scene& scene) {
    for (qsizetype i = 0; i < scene.items.size(); ++i) {
        const SceneItem& item = scene.items[i];
        const SceneText* text = item.text();
        if (!text)
            continue;
        const int bandWidth = readingBand(text->font);
        const int softening = haloSoftening(bandWidth);
        const int reach = bandWidth + 4 * softening;
        const QRectF visible = item.clip ? text->box.intersected(*item.clip) : text->box;
        const QRect rect =
            visible.toAlignedRect().adjusted(-reach, -reach, reach, reach).intersected(canvasGrid);
        if (visible.isEmpty() || rect.isEmpty())
            continue;
        // A cell beyond the halo's reach, so the layer's smooth scaling meets empty cells at its edges.
        const Grid glyphs = coverage(item, rect, reach + 1);
        if (glyphs.rect.isEmpty())
            continue;
        Grid band = glyphs;
        spread(band, bandWidth);
        std::vector<QPoint> cells = cellsAround(band, glyphs);
        spread(band, 2 * softening);
        blur(band, softening);
        texts_.push_back(
            {requiredContrast(item.role) * headroom,
             marksUnder(scene, i, visible.adjusted(-bandWidth, -bandWidth, bandWidth, bandWidth)),
             std::move(cells), std::move(band)});
    }
}

ContrastPlan::ContrastPlan(ContrastPlan&&) noexcept = default;
ContrastPlan& ContrastPlan::operator=(ContrastPlan&&) noexcept = default;
ContrastPlan::~ContrastPlan() = default;

void ContrastPlan::paint(QPainter& painter, const QImage& backdrop, const QColor& ink) const {
    // Measuring is most of the work, and each text is measured on its own.
    const QTransform mapping = painter.transform();
    std::vector<std::optional<Halo>> found(texts_.size());
    dealOut(texts_.size(), [&](std::size_t i) { found[i] = haloFor(texts_[i], backdrop, mapping, ink); });
    std::vector<std::pair<const Text*, Halo>> halos;
    QRegion helped;
    for (std::size_t i = 0; i < texts_.size(); ++i)
        if (found[i]) {
            halos.emplace_back(&texts_[i], *found[i]);
            helped += texts_[i].glow.rect;
        }
    if (halos.empty())
        return;

    // One layer for all halos, each cell keeping the strongest, so where two meet (lines of a
    // paragraph, the month calendar) they do not add up.
    const QRect bounds = helped.boundingRect();
    QImage layer(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    for (const auto& [text, halo] : halos) {
        const QRect rect = text->glow.rect.translated(-bounds.topLeft());
        // The layer's pixel for each of the 256 values of the shape, worked out once, not per cell.
        std::array<QRgb, 256> premultiplied;
        for (int shape = 0; shape < 256; ++shape)
            premultiplied[std::size_t(shape)] =
                qPremultiply(qRgba(qRed(halo.colour), qGreen(halo.colour), qBlue(halo.colour),
                                   int(std::lround(255 * halo.opacity(shape)))));
        for (int y = 0; y < rect.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(layer.scanLine(rect.top() + y)) + rect.left();
            const std::uint8_t* shape = text->glow.cells.data() + std::ptrdiff_t(y) * rect.width();
            for (int x = 0; x < rect.width(); ++x)
                if (const QRgb cell = premultiplied[shape[x]]; qAlpha(cell) > qAlpha(row[x]))
                    row[x] = cell;
        }
    }
    painter.save();
    painter.setClipRegion(helped);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(bounds), layer);
    painter.restore();
}

double requiredContrast(SceneRole role) {
    return role == SceneRole::Numeral || role == SceneRole::MonthName ? 3.0 : 4.5;
}

double contrastRatio(QRgb a, QRgb b) {
    const double la = relativeLuminance(a) + 0.05, lb = relativeLuminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

} // namespace pallimar

// Readable text, measured on the rendered picture: each text's own glyphs are drawn alone to find
// the pixels around them, and the contrast is read from what the picture shows there.

#include "render/Background.h"
#include "render/Bitmap.h"
#include "render/GrainTexture.h"
#include "render/Renderer.h"
#include "render/ScenePainter.h"
#include "render/WallpaperLayout.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

using namespace pallimar;

namespace {

const QTimeZone utc = QTimeZone::utc();
const Resources shipped{QStringLiteral(PALLIMAR_SOURCE_DIR "/resources")};
constexpr QSize pictureSize(1600, 1000);

// WCAG 2, written out here rather than taken from the renderer.
double luminance(QRgb rgb) {
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}
double ratio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
double floorFor(SceneRole role) {
    return role == SceneRole::Numeral || role == SceneRole::MonthName ? 3.0 : 4.5;
}

// A day of each month: the two measured days, the others spread over the month.
const std::array<QDate, 12> days{QDate(2027, 1, 15),  QDate(2026, 2, 3),  QDate(2026, 3, 9),
                                 QDate(2026, 4, 21),  QDate(2026, 5, 28), QDate(2026, 6, 6),
                                 QDate(2026, 7, 12),  QDate(2026, 8, 31), QDate(2026, 9, 17),
                                 QDate(2026, 10, 24), QDate(2026, 11, 2), QDate(2026, 12, 18)};

WallpaperRequest look(const QString& palette, Appearance appearance, QDate day) {
    WallpaperRequest r;
    r.date = QDateTime(day, QTime(12, 0), utc);
    r.timeZone = utc;
    r.width = pictureSize.width();
    r.height = pictureSize.height();
    r.palette = palette;
    r.appearance = appearance;
    r.gradient = day.month() % 2 == 0; // both fills, month by month
    r.grainEnabled = true;
    r.fourthContent = FourthColumnContent::both;
    r.customText = QStringLiteral("Remember to water the plants today, and call Zoë");
    for (int i = 0; i < 7; ++i) { // one more than the column holds, so the overflow line shows
        const QDateTime start(day, QTime(8 + i, 30), utc);
        r.events.append(AgendaEvent{QString::number(i), QStringLiteral("Planning with the design team"),
                                    start, start.addSecs(1800), false});
    }
    return r;
}

QTransform mappingFor(QSize size) {
    const double scale = std::min(size.width() / 1600.0, size.height() / 1000.0);
    return QTransform::fromTranslate((size.width() - 1600 * scale) / 2, (size.height() - 1000 * scale) / 2)
        .scale(scale, scale);
}

Scene sceneOf(const WallpaperRequest& r) {
    return layoutWallpaper(LayoutInput{r.date.date(), r.highlight, r.language, r.fourthContent, r.customText,
                                       r.events, r.timeZone});
}

// Today's picture, stage by stage, without the renderer's entry point.
QImage paintedInStages(const WallpaperRequest& r) {
    QImage image = newBitmap(r.width, r.height);
    QPainter painter(&image);
    const QColor ink =
        paintBackground(painter, image, {r.date.date().month(), r.palette, r.appearance, r.gradient});
    paintGrain(painter, *grainTexture(shipped, r.texture), r.appearance);
    painter.setTransform(mappingFor(image.size()));
    paintScene(painter, sceneOf(r), ink);
    return image;
}

QColor inkOf(const WallpaperRequest& r) {
    QImage image = newBitmap(r.width, r.height);
    QPainter painter(&image);
    return paintBackground(painter, image, {r.date.date().month(), r.palette, r.appearance, r.gradient});
}

// Where `scene` (or one item of it) puts ink on a picture of `size`, as alpha.
QImage glyphs(const Scene& scene, QSize size, QPoint origin = {}) {
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setTransform(mappingFor(pictureSize) * QTransform::fromTranslate(-origin.x(), -origin.y()));
    paintScene(painter, scene, Qt::black);
    return mask;
}

// The pixels of `mask` within `band` pixels (across or along) of one it inks.
std::vector<bool> spread(const QImage& mask, int band) {
    const int width = mask.width(), height = mask.height();
    std::vector<bool> rows(std::size_t(width * height)), both(rows.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (qAlpha(mask.pixel(x, y)) > 0)
                for (int i = std::max(0, x - band); i <= std::min(width - 1, x + band); ++i)
                    rows[std::size_t(y * width + i)] = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rows[std::size_t(y * width + x)])
                for (int j = std::max(0, y - band); j <= std::min(height - 1, y + band); ++j)
                    both[std::size_t(j * width + x)] = true;
    return both;
}

struct Measured {
    SceneRole role;
    QString text;
    double contrast;
};

// Every text against the picture's pixels within its reading band (6 % of the em, at least 3 design
// units) that no glyph covers: the worse of the dark and the light 5 % percentile.
QList<Measured> measure(const QImage& picture, const Scene& scene, const QColor& ink) {
    Scene texts;
    for (const SceneItem& item : scene.items)
        if (item.text())
            texts.items.append(item);
    const QImage allGlyphs = glyphs(texts, picture.size());
    const double scale = mappingFor(picture.size()).m11();
    const double inkLuminance = luminance(ink.rgb());

    QList<Measured> results;
    for (const SceneItem& item : texts.items) {
        const SceneText& text = *item.text();
        const int band = int(std::lround(std::max(3.0, 0.06 * text.font.size) * scale));
        const QRectF visible = item.clip ? text.box.intersected(*item.clip) : text.box;
        const QRect area = mappingFor(picture.size())
                               .mapRect(visible)
                               .toAlignedRect()
                               .adjusted(-band - 2, -band - 2, band + 2, band + 2)
                               .intersected(picture.rect());
        const std::vector<bool> near = spread(glyphs(Scene{{item}}, area.size(), area.topLeft()), band);
        std::vector<double> around;
        for (int y = 0; y < area.height(); ++y) {
            const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(area.top() + y));
            const auto* inked = reinterpret_cast<const QRgb*>(allGlyphs.constScanLine(area.top() + y));
            for (int x = 0; x < area.width(); ++x)
                if (near[std::size_t(y * area.width() + x)] && qAlpha(inked[area.left() + x]) == 0)
                    around.push_back(luminance(pixels[area.left() + x]));
        }
        if (around.empty())
            continue;
        std::sort(around.begin(), around.end());
        const double dark = around[std::size_t(0.05 * double(around.size() - 1))];
        const double light = around[std::size_t(0.95 * double(around.size() - 1))];
        results.append(
            {item.role, text.text, std::min(ratio(inkLuminance, dark), ratio(inkLuminance, light))});
    }
    return results;
}

// The block furthest below (or least above) its floor, as a share of the floor.
const Measured& worst(const QList<Measured>& blocks) {
    return *std::min_element(blocks.begin(), blocks.end(), [](const Measured& a, const Measured& b) {
        return a.contrast / floorFor(a.role) < b.contrast / floorFor(b.role);
    });
}

QImage rendered(const WallpaperRequest& r) {
    Result<QImage> image = renderImage(r, shipped);
    EXPECT_TRUE(image.has_value());
    return image.value_or(QImage());
}

} // namespace

namespace pallimar {
// The id names the parameter in test listings (by default gtest prints the object's bytes, pointers
// that change from build to build).
void PrintTo(const Palette& palette, std::ostream* out) {
    *out << palette.id;
}
} // namespace pallimar

class TextContrastOfPalette : public testing::TestWithParam<Palette> {};

TEST_P(TextContrastOfPalette, EveryTextOfEveryLookReadsWithHelpAndThePictureIsTodaysWithout) {
    const QString palette = QString::fromLatin1(GetParam().id);
    // GetParam() is gtest's copy, not an element of `palettes`: the index comes from the id.
    const auto index = std::find_if(palettes.begin(), palettes.end(),
                                    [&](const Palette& p) { return palette == QLatin1String(p.id); }) -
                       palettes.begin();
    std::printf("worst text per look, contrast before -> after (floor 4.5, numeral and month 3)\n");
    for (const Appearance appearance : allAppearances) {
        std::optional<std::pair<Measured, Measured>> worstOfLook; // before, after
        for (const QDate day : days) {
            WallpaperRequest r = look(palette, appearance, day);
            const std::string name = QStringLiteral("%1 %2 %3")
                                         .arg(palette, rawValue(appearance), day.toString(Qt::ISODate))
                                         .toStdString();
            const Scene scene = sceneOf(r);
            const QColor ink = inkOf(r);
            const QImage without = rendered(r);
            // One day per look is compared pixel by pixel with the stages painted by hand.
            if (day.month() == 1 + (int(appearance) + 3 * int(index)) % 12) {
                ASSERT_EQ(without, paintedInStages(r)) << name;
            }
            r.contrastHelp = true;
            const QImage with = rendered(r);

            const QList<Measured> before = measure(without, scene, ink);
            const QList<Measured> after = measure(with, scene, ink);
            ASSERT_EQ(before.size(), after.size());
            bool clearlyReadable = true;
            for (qsizetype i = 0; i < after.size(); ++i) {
                const double floor = floorFor(after[i].role);
                const std::string text = name + " \"" + after[i].text.toStdString() + "\" " +
                                         std::to_string(before[i].contrast) + " -> " +
                                         std::to_string(after[i].contrast);
                EXPECT_GE(after[i].contrast, floor) << text;
                // The least help that lifts it, not a heavy hand.
                if (before[i].contrast < floor) {
                    EXPECT_LE(after[i].contrast, 1.4 * floor) << text;
                }
                clearlyReadable = clearlyReadable && before[i].contrast >= 1.3 * floor;
            }
            // A look that reads well without help keeps its picture.
            if (clearlyReadable) {
                EXPECT_EQ(with, without) << name;
            }

            const auto dated = [&](Measured m) {
                m.text += QStringLiteral(" · ") + day.toString(Qt::ISODate);
                return m;
            };
            const std::pair<Measured, Measured> worstOfDay{dated(worst(before)), dated(worst(after))};
            worstOfLook = worstOfLook ? std::pair{worst({worstOfLook->first, worstOfDay.first}),
                                                  worst({worstOfLook->second, worstOfDay.second})}
                                      : worstOfDay;
        }
        std::printf("  %-28s %5.2f  %-32s -> %5.2f  %s\n",
                    qPrintable(QStringLiteral("%1 · %2").arg(palette, rawValue(appearance))),
                    worstOfLook->first.contrast, qPrintable(worstOfLook->first.text),
                    worstOfLook->second.contrast, qPrintable(worstOfLook->second.text));
    }
}

INSTANTIATE_TEST_SUITE_P(Palettes, TextContrastOfPalette, testing::ValuesIn(palettes),
                         [](const testing::TestParamInfo<Palette>& info) {
                             QString name = QString::fromLatin1(info.param.id);
                             return name.remove(u'-').toStdString();
                         });

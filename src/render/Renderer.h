#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/FourthColumnContent.h"
#include "calendar/SystemClock.h"
#include "core/AppError.h"
#include "core/Resources.h"
#include "render/WallpaperOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QTimeZone>

namespace pallimar {

// One wallpaper to draw: the day, the bitmap size and every wallpaper setting.
struct WallpaperRequest {
    QDateTime date; // any instant of the day to draw
    int width = 0;  // pixels
    int height = 0;
    bool gradient = false;
    QString palette = QStringLiteral("sage");
    Appearance appearance = Appearance::Light;
    QString texture = QStringLiteral("grain"); // resource name in the "textures" folder
    bool grainEnabled = false;
    Highlight highlight = Highlight::Filled;
    QString customText;
    QString language = QStringLiteral("en");
    FourthColumnContent fourthContent = FourthColumnContent::text;
    QList<AgendaEvent> events; // in display order
    // Each text gets the least halo that lifts it to a readable contrast; off, the picture has none.
    bool contrastHelp = false;
    // The calendar's zone: it picks the day of `date` and shows the events' start times.
    QTimeZone timeZone = systemTimeZone();
};

// The bounds of a wallpaper's pixel size: the design canvas at 1× is the smallest a screen gets, and
// about a second of drawing and 160 MB of pixels the most (an 8K monitor, 33 million, fits).
inline constexpr int minimumWallpaperWidth = 1600;
inline constexpr int minimumWallpaperHeight = 1000;
inline constexpr qint64 maxWallpaperPixels = 40'000'000;

// The wallpaper as a bitmap (Format_ARGB32_Premultiplied), or the error: "Renderer" 1 when the bitmap
// cannot be created or is larger than 40 million pixels, "Orvelle" 3 when grain is on and the texture is
// missing or unreadable. The texture is looked up in `resources` only when grain is on.
Result<QImage> renderImage(const WallpaperRequest& request, const Resources& resources);

// The wallpaper as PNG bytes; encoding failures are "PNG" 2.
Result<QByteArray> render(const WallpaperRequest& request, const Resources& resources);

} // namespace pallimar

// Renders the wallpaper in its many looks and writes contact sheets plus full-size details, so a change
// to the look can be reviewed by looking rather than reading.

#include "l10n/Translation.h"
#include "render/Renderer.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

using namespace pallimar;

namespace {

// Both the requests for sheet tiles and the grid arithmetic in writeSheet use this size, so a
// rendered tile fills its cell exactly.
constexpr QSize tileSize(800, 500);
constexpr int gap = 8;
constexpr int columns = 4;

// One cell of a contact sheet: the caption goes above the picture that the request renders to.
struct Tile {
    QString caption;
    WallpaperRequest request;
};

// Builds a fixed agenda on the given day that mixes layout cases: an all-day entry, a very long
// title, an empty title, accented letters, and events that touch (10:30 plus 90 minutes ends at
// 12:00, where the next one starts).
QList<AgendaEvent> sampleEvents(QDate day, const QTimeZone& zone) {
    const auto at = [&](int hour, int minute) { return QDateTime(day, QTime(hour, minute), zone); };
    const auto event = [&](const char* key, QString title, QDateTime start, int minutes,
                           bool allDay = false) {
        // The end is counted in elapsed seconds, so 9:05 with 15 minutes ends at 9:20. The all-day
        // entry spans 24 elapsed hours from the start of the day.
        return AgendaEvent{QString::fromLatin1(key), std::move(title), start, start.addSecs(60 * minutes),
                           allDay};
    };
    return {
        event("1", QStringLiteral("Wigilia firmowa"), day.startOfDay(zone), 24 * 60, true),
        event("2", QStringLiteral("Stand-up"), at(9, 5), 15),
        event("3", QStringLiteral("Quarterly planning with the whole product and design team, room Atlas"),
              at(10, 30), 90),
        event("4", QString(), at(12, 0), 30),
        event("5", QStringLiteral("Lunch with Zoë"), at(13, 15), 60),
        event("6", QStringLiteral("Überprüfung der Jahresabschlüsse"), at(15, 0), 60),
        event("7", QStringLiteral("Dentist"), at(17, 45), 45),
        event("8", QStringLiteral("Concert"), at(20, 0), 120),
    };
}

// Common starting point for every picture. Callers override only the fields they want to vary, so
// a change here shows up in all sheets and details.
WallpaperRequest baseRequest(const QDateTime& date, QSize size) {
    WallpaperRequest request;
    request.date = date;
    request.width = size.width();
    request.height = size.height();
    request.gradient = true;
    request.palette = QStringLiteral("seasonal");
    request.appearance = Appearance::Vivid;
    request.grainEnabled = true;
    request.fourthContent = FourthColumnContent::both;
    request.customText = QStringLiteral("Remember to water the plants today!");
    // Events are placed on the calendar day of the date but in the request's own time zone, which
    // is left at its default here.
    request.events = sampleEvents(date.date(), request.timeZone);
    return request;
}

// Renders with grain when the texture is installed, without it otherwise.
QImage renderTile(WallpaperRequest request, const Resources& resources) {
    Result<QImage> image = renderImage(request, resources);
    // Any error triggers the retry, not just a missing texture. The request is a by-value copy, so
    // switching grain off does not affect the caller's tile.
    if (!image && request.grainEnabled) {
        request.grainEnabled = false;
        image = renderImage(request, resources);
    }
    if (!image) {
        QTextStream(stderr) << "render failed: " << image.error().domain << ' ' << image.error().code << '\n';
        // A failed render yields a magenta picture of the requested size, so the sheet keeps its
        // layout and the gap is easy to spot. The run carries on and the exit code does not
        // reflect it; the error goes to stderr.
        QImage blank(request.width, request.height, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::magenta);
        return blank;
    }
    return *image;
}

bool writeSheet(const QString& path, const QList<Tile>& tiles, const Resources& resources) {
    // Rounds up so that a partly filled last row still gets space: 11 tiles give (11 + 3) / 4 = 3
    // rows.
    const int rows = int((tiles.size() + columns - 1) / columns);
    const int captionHeight = 22;
    QImage sheet(columns * (tileSize.width() + gap) + gap,
                 rows * (tileSize.height() + captionHeight + gap) + gap, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    painter.setFont(font);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        // Tiles fill row by row. Tile 5 is in column 1, row 1, so x = 8 + 808 = 816 and y = 8 +
        // 530 = 538, with its picture starting 22 pixels lower at 560.
        const int x = gap + int(i % columns) * (tileSize.width() + gap);
        const int y = gap + int(i / columns) * (tileSize.height() + captionHeight + gap);
        painter.drawText(QRect(x, y, tileSize.width(), captionHeight), Qt::AlignVCenter, tiles[i].caption);
        // The image is drawn unscaled, so a request larger than tileSize would spill over its
        // neighbours.
        painter.drawImage(QPoint(x, y + captionHeight), renderTile(tiles[i].request, resources));
    }
    // Painting has to finish before the image is saved.
    painter.end();
    return sheet.save(path);
}

} // namespace

// Writes the sheets first, then the full-size pictures, and stops with 1 at the first file that
// cannot be saved. The application object comes first because drawing text needs Qt's font system.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const std::optional<QDate> day =
        args.size() == 3 ? std::optional(QDate::fromString(args[1], QStringLiteral("yyyy-MM-dd")))
                         : std::nullopt;
    // The checks run in this order so that a bad date never creates the output directory. mkpath
    // also succeeds when the directory already exists.
    if (!day || !day->isValid() || !QDir().mkpath(args[2])) {
        err << "Usage: pallimar-gallery YYYY-MM-DD OUT_DIR\n";
        return 2;
    }
    const QDir out(args[2]);
    // Twelve hours after the start of the day, which stays on the same date even when a clock
    // change makes it 11:00 or 13:00.
    const QDateTime date = day->startOfDay().addSecs(12 * 3600);
    const Resources resources = Resources::forExecutable();
    QStringList written;

    for (const char* palette : {"seasonal", "ocean", "retro-orange", "graphite"}) {
        QList<Tile> tiles;
        // All appearances with gradient come first, then the same ones without it.
        for (bool gradient : {true, false})
            for (Appearance appearance : allAppearances) {
                WallpaperRequest request = baseRequest(date, tileSize);
                request.palette = QString::fromLatin1(palette);
                request.appearance = appearance;
                request.gradient = gradient;
                tiles.append({QStringLiteral("%1 · %2 · gradient %3")
                                  .arg(palette, rawValue(appearance), gradient ? "on" : "off"),
                              request});
            }
        // The path is appended before saving because writeSheet takes it from the end of the list.
        written << out.filePath(QStringLiteral("looks-%1.png").arg(palette));
        if (!writeSheet(written.last(), tiles, resources))
            return 1;
    }

    QList<Tile> words;
    for (Highlight highlight : allHighlights)
        for (const QString& language : languageCodes()) {
            WallpaperRequest request = baseRequest(date, tileSize);
            request.language = language;
            request.highlight = highlight;
            request.appearance = highlight == Highlight::Filled ? Appearance::Light : Appearance::Dark;
            // Wide letters and emoji: 25 characters that need a second line.
            request.customText =
                QStringLiteral("WESOŁYCH ŚWIĄT 🎄🎁✨🥂🎉🌟⛄🕯️🍪🔔🎶");
            words.append({QStringLiteral("%1 · %2").arg(language, rawValue(highlight)), request});
        }
    // The other content choices, and a month that needs six rows.
    for (FourthColumnContent content : allFourthColumnContents) {
        WallpaperRequest request = baseRequest(date, tileSize);
        request.fourthContent = content;
        request.palette = QStringLiteral("sand");
        request.appearance = Appearance::Colorful;
        words.append({QStringLiteral("content %1").arg(rawValue(content)), request});
    }
    // August 2026 starts on a Saturday, so its 31 days need six rows whether weeks begin on Monday
    // (5 + 31 = 36 cells) or Sunday (6 + 31 = 37).
    WallpaperRequest sixRows = baseRequest(QDate(2026, 8, 31).startOfDay().addSecs(12 * 3600), tileSize);
    // Also covers a day with an empty agenda.
    sixRows.events.clear();
    sixRows.customText = QStringLiteral("\U0001F332 Spokojnego dnia");
    words.append({QStringLiteral("2026-08-31 · six rows"), sixRows});
    written << out.filePath(QStringLiteral("words.png"));
    if (!writeSheet(written.last(), words, resources))
        return 1;

    // Readable text, before and after, on the looks that read worst without it.
    QList<Tile> readable;
    // These dates are fixed, so this sheet does not depend on the date argument.
    const std::array<std::tuple<const char*, Appearance, QDate>, 8> hardest{{
        {"seasonal", Appearance::Vivid, QDate(2026, 12, 18)},
        {"seasonal", Appearance::Vivid, QDate(2027, 1, 15)},
        {"lavender", Appearance::Vivid, QDate(2026, 2, 3)},
        {"retro-orange", Appearance::Vivid, QDate(2026, 2, 3)},
        {"retro-olive", Appearance::Vivid, QDate(2026, 8, 31)},
        {"retro-petrol", Appearance::Colorful, QDate(2026, 2, 3)},
        {"seasonal", Appearance::Dark, QDate(2026, 6, 6)},
        {"retro-yellow", Appearance::Vivid, QDate(2026, 10, 24)},
    }};
    for (const auto& [palette, appearance, when] : hardest)
        for (bool help : {false, true}) {
            WallpaperRequest request = baseRequest(when.startOfDay().addSecs(12 * 3600), tileSize);
            request.palette = QString::fromLatin1(palette);
            request.appearance = appearance;
            // Even months get the gradient, so among the dates above only the January one is
            // rendered without it.
            request.gradient = when.month() % 2 == 0;
            request.contrastHelp = help;
            readable.append(
                {QStringLiteral("%1 · %2 · %3 · readable text %4")
                     .arg(palette, rawValue(appearance), when.toString(Qt::ISODate), help ? "on" : "off"),
                 request});
        }
    written << out.filePath(QStringLiteral("readable-text.png"));
    if (!writeSheet(written.last(), readable, resources))
        return 1;
    // The first pair of the sheet again at 1600 by 1000, relying on baseRequest for the seasonal
    // palette, vivid appearance and gradient.
    for (bool help : {false, true}) {
        WallpaperRequest request =
            baseRequest(QDate(2026, 12, 18).startOfDay().addSecs(12 * 3600), {1600, 1000});
        request.contrastHelp = help;
        written << out.filePath(QStringLiteral("readable-text-%1.png").arg(help ? "on" : "off"));
        if (!renderTile(request, resources).save(written.last()))
            return 1;
    }

    // Scale multiplies the pixel size: 1600 by 1000, then 3200 by 2000.
    for (int scale : {1, 2}) {
        const QImage image = renderTile(baseRequest(date, QSize(1600, 1000) * scale), resources);
        written << out.filePath(QStringLiteral("detail-%1x.png").arg(scale));
        if (!image.save(written.last()))
            return 1;
    }
    // Much wider than the 1.6 ratio of the other pictures, to show how the layout copes.
    const QImage wide = renderTile(baseRequest(date, QSize(3440, 1440)), resources);
    written << out.filePath(QStringLiteral("ultrawide-3440x1440.png"));
    if (!wide.save(written.last()))
        return 1;

    // Reached only when every file was saved. The paths go to stdout one per line, while errors
    // use stderr, so the list can be piped.
    QTextStream(stdout) << written.join(u'\n') << '\n';
    return 0;
}

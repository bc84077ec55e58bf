#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/FourthColumnContent.h"
#include "render/Scene.h"
#include "render/WallpaperOptions.h"

#include <QDate>
#include <QList>
#include <QTimeZone>

namespace pallimar {

// Everything the foreground depends on.
struct LayoutInput {
    QDate date; // the civil day shown
    Highlight highlight = defaultHighlight;
    QString language; // a language without a table gets English words
    FourthColumnContent fourthContent = FourthColumnContent::text;
    QString customText;
    QList<AgendaEvent> events; // in display order, shown as given
    QTimeZone timeZone;        // start times are shown in it
};

// Decides every text, line and mark of the wallpaper on the design canvas: the column rules, the year,
// the month and weekday names, the day numeral, the fourth column and the month calendar.
Scene layoutWallpaper(const LayoutInput& input);

// The upper edges of the month block and of the numeral for a date: a different but reproducible height
// every day, always leaving the block inside the band y 234 ... 781.
struct DailyTops {
    double monthTop = 0;
    double numberTop = 0;
};
DailyTops dailyTops(int year, int month, int day, double monthHeight, double numberHeight);

} // namespace pallimar

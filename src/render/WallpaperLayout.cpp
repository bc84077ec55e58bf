/*
 * Builds the wallpaper scene by appending items in a fixed order: column rules, year and date
 * texts, fourth column, then the month grid. Positions are design-canvas constants, except for the
 * heights of the month block and the numeral. For those, fonts are measured first and dailyTops
 * turns the date and the measured heights into upper edges.
 */
#include "render/WallpaperLayout.h"

#include "render/Fonts.h"
#include "render/FourthColumnLayout.h"
#include "render/TextLayout.h"

#include "calendar/CalendarDay.h"
#include "l10n/Translation.h"

#include <algorithm>

namespace pallimar {

namespace {

// Column grid: rules at these x, each column's text area inset by 24 on the left and 24 on the right.
constexpr double ruleXs[] = {186, 493, 800, 1107, 1414};
constexpr double bandTop = 234;
constexpr double bandHeight = 547;
// Neighbouring rules are 307 apart, so 307 - 24 - 24 leaves 259.
constexpr double textAreaWidth = 259;

constexpr FontSpec yearFont{12, FontWeight::Medium};
constexpr FontSpec monthFont{39, FontWeight::Light};
constexpr FontSpec weekdayFont{18, FontWeight::Light};
constexpr FontSpec headerFont{11, FontWeight::Regular};
constexpr FontSpec dayFont{12, FontWeight::Regular};

// `left` is a rule's x plus 24: 517, 824 and 1131 for the rules at 493, 800 and 1107.
QRectF columnClip(double left) {
    return QRectF(left, bandTop, textAreaWidth, bandHeight);
}

// The centre of a calendar column, from 215 for column 0 to 434 for column 6.
double calendarColumnX(int column) {
    return 215 + 36.5 * column;
}

void addText(Scene& scene, SceneRole role, SceneText text, std::optional<QRectF> clip = {}) {
    scene.items.append(SceneItem{role, std::move(text), 1.0, clip});
}

// The rules reach 24 beyond the text band at both ends, 210 to 805 against 234 to 781.
void addRules(Scene& scene) {
    for (double x : ruleXs)
        scene.items.append(SceneItem{SceneRole::Rule, SceneLine{QLineF(x, 210, x, 805), 0.8}, 0.23, {}});
}

// The numeral starts large for a single digit and shrinks until it fits the text area of its column.
FontSpec numeralFont(const QString& numeral, int day) {
    FontSpec font{day <= 9 ? 350.0 : 238.0, FontWeight::UltraLight};
    const double width = DesignMetrics(font).width(numeral);
    // One scaling step is enough because text width grows in proportion to font size: a numeral
    // 518 wide at size 238 is halved to size 119.
    if (width > textAreaWidth)
        font.size *= textAreaWidth / width;
    return font;
}

void addDateColumns(Scene& scene, const LayoutInput& input, const Translation& words) {
    const QDate date = input.date;
    addText(scene, SceneRole::Year, lineAt(QString::number(date.year()), yearFont, QPointF(210, 210)));

    const QString month = words.months.value(date.month() - 1);
    // Calendar::weekday counts from Sunday as 1, so this list begins with Sunday, while the
    // calendar headers begin with Monday.
    const QString weekday = words.weekdays.value(Calendar::weekday(date) - 1);
    const QString numeral = QString::number(date.day());
    const FontSpec numberFont = numeralFont(numeral, date.day());
    const double hM = DesignMetrics(monthFont).height();
    const double hW = DesignMetrics(weekdayFont).height();
    const double hN = DesignMetrics(numberFont).height();
    // The 8 is the gap between month and weekday names; it must match the gap used to place the
    // weekday below, or the block's height is wrong.
    const DailyTops tops = dailyTops(date.year(), date.month(), date.day(), 8 + hM + hW, hN);

    const QRectF monthClip = columnClip(517);
    addText(scene, SceneRole::MonthName, lineAt(month, monthFont, QPointF(518, tops.monthTop)), monthClip);
    addText(scene, SceneRole::WeekdayName, lineAt(weekday, weekdayFont, QPointF(518, tops.monthTop + hM + 8)),
            monthClip);

    // 953.5 is the middle of the column's text area, 824 + 259 / 2.
    const double numeralWidth = DesignMetrics(numberFont).width(numeral);
    addText(scene, SceneRole::Numeral,
            lineAt(numeral, numberFont, QPointF(953.5 - numeralWidth / 2, tops.numberTop)), columnClip(824));
}

void addMonthCalendar(Scene& scene, const LayoutInput& input, const Translation& words) {
    for (int i = 0; i < 7; ++i)
        addText(scene, SceneRole::Header,
                lineCentredAt(words.headers.value(i), headerFont, calendarColumnX(i), 620));

    const QDate first(input.date.year(), input.date.month(), 1);
    // Sunday is 1, giving (1 + 5) % 7 = 6, the last column; Monday is 2, giving 0.
    const int offset = (Calendar::weekday(first) + 5) % 7; // Monday first
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        // Cells count from 0 along the rows. With offset 6, day 1 is cell 6 in the first row, and
        // day 31 is cell 36: column 1, row 5, y = 794.
        const int cell = offset + d - 1;
        const double x = calendarColumnX(cell % 7);
        const double y = 649 + 29 * (cell / 7);
        if (d == input.date.day()) {
            // Appended before the day's number, so painting in scene order puts the number on top
            // of the circle.
            const QRectF circle(x - 13, y - 5, 26, 26);
            if (input.highlight == Highlight::Outline)
                scene.items.append(
                    SceneItem{SceneRole::DayHighlight, SceneCircle{circle, false, 0.8}, 0.35, {}});
            else
                scene.items.append(
                    SceneItem{SceneRole::DayHighlight, SceneCircle{circle, true, 0}, 0.09, {}});
        }
        addText(scene, SceneRole::Day, lineCentredAt(QString::number(d), dayFont, x, y));
    }
}

} // namespace

DailyTops dailyTops(int year, int month, int day, double monthHeight, double numberHeight) {
    // Reserving 31 days for each of 12 months gives every date its own number. The remainders then
    // spread consecutive days over shares from 0 to 1. For 1 January 2024, n is 752928 and the
    // month share 519 / 996; a block 100 high gets its top at about 467. A block taller than the
    // band starts at 234.
    const qint64 n = 372LL * year + 31LL * (month - 1) + day - 1;
    const double monthShare = double((137 * n) % 997) / 996;
    const double numberShare = double((193 * n + 97) % 991) / 990;
    return {bandTop + std::max(0.0, bandHeight - monthHeight) * monthShare,
            bandTop + std::max(0.0, bandHeight - numberHeight) * numberShare};
}

Scene layoutWallpaper(const LayoutInput& input) {
    const Translation& words = translation(input.language);
    Scene scene;
    addRules(scene);
    addDateColumns(scene, input, words);
    layoutFourthColumn(scene, input, columnClip(1131));
    addMonthCalendar(scene, input, words);
    return scene;
}

} // namespace pallimar

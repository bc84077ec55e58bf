/*
 * Lays out wallpapers for fixed dates and checks the finished scene: where texts, rules and the
 * highlight stand, which words they show and what is cut off. Apart from the DailyTops test, which
 * calls dailyTops() directly, the tests start from input(), pass it to layoutWallpaper() and pick
 * items out of the Scene by role, through itemsOf() or a helper built on it. The item pointers
 * belong to the scene, so it has to stay alive while they are used. Expected positions are literal
 * numbers or the formula worked out again here, so a change of the geometry has to be made here
 * too.
 */
#include "render/WallpaperLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pallimar;

namespace {

// A fixed zone keeps event times independent of the machine the tests run on. Warsaw is at UTC+1
// in December, which the time label test relies on.
const QTimeZone warsaw("Europe/Warsaw");

// Keeps the order of scene.items, so front(), back() and an index mean first, last and n-th as
// laid out. The pointers refer to elements of `scene` and dangle once it is gone; a temporary
// scene is fine only within the same full expression.
QList<const SceneItem*> itemsOf(const Scene& scene, SceneRole role) {
    QList<const SceneItem*> found;
    for (const SceneItem& item : scene.items)
        if (item.role == role)
            found.append(&item);
    return found;
}

// For roles whose items hold text only: text() is dereferenced unchecked, and rules and highlights
// carry a line or a circle instead.
QList<double> topsOf(const Scene& scene, SceneRole role) {
    QList<double> tops;
    for (const SceneItem* item : itemsOf(scene, role))
        tops.append(item->text()->box.top());
    return tops;
}

// The one text of `role`; a failure, and an empty text to go on with, when there is not exactly one.
const SceneText& onlyText(const Scene& scene, SceneRole role) {
    static const SceneText missing;
    const QList<const SceneItem*> items = itemsOf(scene, role);
    if (items.size() != 1) {
        // ADD_FAILURE records the failure without leaving the test, so the caller still needs
        // something to read from.
        ADD_FAILURE() << items.size() << " texts of role " << int(role) << " where one was expected";
        return missing;
    }
    return *items.front()->text();
}

// Finds a day by its printed number, written without a leading zero ("1", not "01"). Null means
// that the month has no such cell, which the June test uses for day 31.
const SceneText* dayText(const Scene& scene, int day) {
    for (const SceneItem* item : itemsOf(scene, SceneRole::Day))
        if (item->text()->text == QString::number(day))
            return item->text();
    return nullptr;
}

// Half-hour events on 16 December 2026, one an hour from 08:00: a count of 8 gives starts from
// 08:00 to 15:00. The count has to stay at 16 or below, since QTime(24, 0) is not a valid time.
// Key and title carry the index, as in "0" and "Event 0".
QList<AgendaEvent> timedEvents(int count) {
    QList<AgendaEvent> events;
    for (int i = 0; i < count; ++i) {
        const QDateTime start(QDate(2026, 12, 16), QTime(8 + i, 0), warsaw);
        events.append(
            {QString::number(i), QStringLiteral("Event %1").arg(i), start, start.addSecs(1800), false});
    }
    return events;
}

// Sets date, language and zone only; the other fields keep the defaults of LayoutInput, so a test
// that depends on one of them sets it itself. The default date is a Wednesday.
LayoutInput input(QDate date = QDate(2026, 12, 16)) {
    LayoutInput in;
    in.date = date;
    in.language = QStringLiteral("en");
    in.timeZone = warsaw;
    return in;
}

} // namespace

// The factors come from n = 372 * 2025 = 753300 for 1 January: 137 n mod 997 = 636 and (193 n +
// 97) mod 991 = 360. The next day n grows by one, which adds 137 and 193: 773 and 553. The band is
// 547 high, so a block of 47 has 500 to move in and the first month top is about 553.3.
TEST(DailyTops, SpreadsTheBlocksOverTheBandByDate) {
    const DailyTops first = dailyTops(2025, 1, 1, 47, 287);
    EXPECT_DOUBLE_EQ(first.monthTop, 234 + (547.0 - 47) * 636 / 996);
    EXPECT_DOUBLE_EQ(first.numberTop, 234 + (547.0 - 287) * 360 / 990);
    const DailyTops second = dailyTops(2025, 1, 2, 47, 287);
    EXPECT_DOUBLE_EQ(second.monthTop, 234 + (547.0 - 47) * 773 / 996);
    EXPECT_DOUBLE_EQ(second.numberTop, 234 + (547.0 - 287) * 553 / 990);
    // A block taller than the band stays at its top instead of leaving it upwards.
    EXPECT_DOUBLE_EQ(dailyTops(2025, 1, 1, 600, 600).monthTop, 234);
}

TEST(DateColumns, BlocksStayInTheBandAndTheirColumnsEveryDayInEveryLanguage) {
    // Every day of 2026 in each language: the month block and the numeral stand at the heights of the
    // daily rule, n = 372 y + 31 (m - 1) + d - 1, and never leave the band y 234 ... 781.
    for (const char* language : {"pl", "en", "de", "fr"}) {
        for (QDate date(2026, 1, 1); date.year() == 2026; date = date.addDays(1)) {
            LayoutInput in = input(date);
            in.language = QString::fromLatin1(language);
            const Scene scene = layoutWallpaper(in);
            // Names the language and date in a failure message; without it a failed check could
            // belong to any of the 1460 layouts.
            SCOPED_TRACE(std::string(language) + " " + date.toString(Qt::ISODate).toStdString());
            const QList<const SceneItem*> months = itemsOf(scene, SceneRole::MonthName);
            const QList<const SceneItem*> weekdays = itemsOf(scene, SceneRole::WeekdayName);
            const QList<const SceneItem*> numerals = itemsOf(scene, SceneRole::Numeral);
            // These have to be ASSERTs: front() below must not be called on an empty list.
            ASSERT_EQ(months.size(), 1);
            ASSERT_EQ(weekdays.size(), 1);
            ASSERT_EQ(numerals.size(), 1);
            const QRectF month = months.front()->text()->box, weekday = weekdays.front()->text()->box;
            const QRectF numeral = numerals.front()->text()->box;

            // For 1 January 2026 n is 753672, which gives 753/996 of the free height to the month
            // block and 804/990 to the numeral. Even 193 n stays near 145 million, so a 32-bit
            // long is enough.
            const long n = 372L * date.year() + 31 * (date.month() - 1) + date.day() - 1;
            // Month and weekday move as one block: the two text heights plus the gap of 8 between
            // them, checked again below.
            const double blockHeight = 8 + month.height() + weekday.height();
            // The remainder runs from 0 to 996, so dividing by 996 reaches both ends of the band:
            // 0 puts the block at its top, 1 sets its lower edge on 781.
            EXPECT_NEAR(month.top(), 234 + std::max(0.0, 547 - blockHeight) * double(137 * n % 997) / 996,
                        1e-9);
            EXPECT_NEAR(numeral.top(),
                        234 + std::max(0.0, 547 - numeral.height()) * double((193 * n + 97) % 991) / 990,
                        1e-9);
            EXPECT_GE(month.top(), 234);
            EXPECT_NEAR(weekday.top(), month.bottom() + 8, 1e-9);
            EXPECT_LE(weekday.bottom(), 781 + 1e-9);
            EXPECT_GE(numeral.top(), 234);
            EXPECT_LE(numeral.bottom(), 781 + 1e-9);

            EXPECT_EQ(month.left(), 518);
            EXPECT_EQ(weekday.left(), 518);
            // The numeral is centred in its column, 824 + 259 / 2 = 953.5, while month and weekday
            // are aligned to the left.
            EXPECT_NEAR(numeral.center().x(), 953.5, 1e-9);
            // The extra 0.05 allows for a font size that was fitted to the width of 259 and misses
            // it by a fraction.
            EXPECT_LE(numeral.width(), 259.05);
            EXPECT_EQ(months.front()->clip, QRectF(517, 234, 259, 547));
            EXPECT_EQ(weekdays.front()->clip, QRectF(517, 234, 259, 547));
            EXPECT_EQ(numerals.front()->clip, QRectF(824, 234, 259, 547));
        }
    }
}

// From one day to the next n grows by one, so the month block shifts by 137/996 of its free height
// and the numeral by 193/990, or wraps round. The last check lays out the same date twice: the
// position depends on the input alone, with no randomness.
TEST(DateColumns, ConsecutiveDaysMoveTheBlocks) {
    const Scene today = layoutWallpaper(input(QDate(2026, 12, 16)));
    const Scene tomorrow = layoutWallpaper(input(QDate(2026, 12, 17)));
    EXPECT_NE(onlyText(today, SceneRole::MonthName).box.top(),
              onlyText(tomorrow, SceneRole::MonthName).box.top());
    EXPECT_NE(onlyText(today, SceneRole::Numeral).box.top(),
              onlyText(tomorrow, SceneRole::Numeral).box.top());
    EXPECT_EQ(onlyText(today, SceneRole::Numeral).box,
              onlyText(layoutWallpaper(input(QDate(2026, 12, 16))), SceneRole::Numeral).box);
}

TEST(DateColumns, NumeralStartsBigForOneDigitAndNeverOutgrowsItsColumn) {
    EXPECT_EQ(onlyText(layoutWallpaper(input(QDate(2026, 12, 9))), SceneRole::Numeral).font.size, 350);
    EXPECT_EQ(onlyText(layoutWallpaper(input(QDate(2026, 12, 10))), SceneRole::Numeral).font.size, 238);
    // Two digits start at 238 and shrink to exactly the column's width where wider than it: which
    // days do depends on the version of the font, so every two-digit day is checked.
    int shrunk = 0;
    // Sizes below 238 are accepted only together with a width of about 259, so a numeral that was
    // shrunk too far fails as well as one that is too wide.
    for (int day = 10; day <= 31; ++day) {
        SCOPED_TRACE(day);
        const Scene scene = layoutWallpaper(input(QDate(2026, 12, day)));
        const SceneText& numeral = onlyText(scene, SceneRole::Numeral);
        ASSERT_LE(numeral.font.size, 238);
        if (numeral.font.size < 238) {
            EXPECT_NEAR(numeral.box.width(), 259, 0.05);
            ++shrunk;
        } else {
            EXPECT_LE(numeral.box.width(), 259.05);
        }
    }
    // Makes sure the shrinking branch was reached; otherwise the loop could pass without having
    // tested it.
    EXPECT_GT(shrunk, 0) << "no two-digit day is wider than its column";
}

// Italian stands for a language without words of its own and has to give the English ones. The
// capital in "Grudzień" and the small letter in "środa" are part of what is expected.
TEST(DateColumns, WordsComeFromTheLanguageWithEnglishForOthers) {
    LayoutInput in = input(QDate(2026, 12, 16));
    in.language = QStringLiteral("pl");
    EXPECT_EQ(onlyText(layoutWallpaper(in), SceneRole::MonthName).text, "Grudzień");
    EXPECT_EQ(onlyText(layoutWallpaper(in), SceneRole::WeekdayName).text, "środa");
    in.language = QStringLiteral("it");
    EXPECT_EQ(onlyText(layoutWallpaper(in), SceneRole::MonthName).text, "December");
    EXPECT_EQ(onlyText(layoutWallpaper(in), SceneRole::Year).text, "2026");
    EXPECT_EQ(onlyText(layoutWallpaper(in), SceneRole::Year).box.topLeft(), QPointF(210, 210));
}

TEST(DateColumns, FiveRulesAcrossTheColumns) {
    const Scene scene = layoutWallpaper(input());
    const QList<const SceneItem*> rules = itemsOf(scene, SceneRole::Rule);
    ASSERT_EQ(rules.size(), 5);
    QList<double> xs;
    for (const SceneItem* rule : rules) {
        // std::get throws when the shape is not a line, which fails the test instead of reading
        // the wrong kind of shape.
        const auto& line = std::get<SceneLine>(rule->shape);
        xs.append(line.line.x1());
        EXPECT_EQ(line.line.y1(), 210);
        EXPECT_EQ(line.line.y2(), 805);
        EXPECT_EQ(line.width, 0.8);
        EXPECT_EQ(rule->alpha, 0.23);
    }
    // The rules are 307 apart. Column contents begin 24 to the right of a rule (186 + 24 = 210,
    // 493 + 24 = 517) and are 307 - 2 * 24 = 259 wide.
    EXPECT_EQ(xs, (QList<double>{186, 493, 800, 1107, 1414}));
}

// Weeks start on Monday. A cell is centred at x = 215 + 36.5 * column, and its text starts at y =
// 649 + 29 * row. 31 March 2026 comes 6 + 30 = 36 cells after the first Monday cell, so it is in
// row 5, column 1: y = 649 + 145 = 794.
TEST(MonthCalendar, CellsFollowTheFirstWeekday) {
    // June 2026 starts on a Monday; March 2026 on a Sunday and needs six rows.
    const Scene june = layoutWallpaper(input(QDate(2026, 6, 10)));
    ASSERT_NE(dayText(june, 1), nullptr);
    EXPECT_NEAR(dayText(june, 1)->box.center().x(), 215, 1e-9);
    EXPECT_EQ(dayText(june, 1)->box.top(), 649);
    EXPECT_EQ(dayText(june, 31), nullptr);
    const Scene march = layoutWallpaper(input(QDate(2026, 3, 10)));
    ASSERT_NE(dayText(march, 1), nullptr);
    ASSERT_NE(dayText(march, 31), nullptr);
    EXPECT_NEAR(dayText(march, 1)->box.center().x(), 215 + 6 * 36.5, 1e-9);
    EXPECT_NEAR(dayText(march, 31)->box.center().x(), 215 + 36.5, 1e-9);
    EXPECT_EQ(dayText(march, 31)->box.top(), 794);
    // Leap February has 29 cells.
    EXPECT_EQ(itemsOf(layoutWallpaper(input(QDate(2028, 2, 29))), SceneRole::Day).size(), 29);
    const QList<const SceneItem*> headers = itemsOf(june, SceneRole::Header);
    ASSERT_EQ(headers.size(), 7);
    EXPECT_EQ(headers.front()->text()->text, "Mo");
    EXPECT_NEAR(headers.back()->text()->box.center().x(), 215 + 6 * 36.5, 1e-9);
    EXPECT_EQ(headers.back()->text()->box.top(), 620);
}

TEST(MonthCalendar, HighlightSitsOnTheDayInEitherStyle) {
    LayoutInput in = input(QDate(2028, 2, 29)); // a Tuesday: column 1, row 4
    // The 29th comes 1 + 28 = 29 cells in, which is 4 * 7 + 1. The circle is 26 across, so it
    // starts 13 left of the column's centre, and 5 above the top of the day's text: (238.5, 760).
    const QRectF expected(215 + 36.5 - 13, 649 + 29 * 4 - 5, 26, 26);
    // Returns a copy of the item, because the scene it was found in ends with the call. Anything
    // but exactly one highlight gives nullopt, which the ASSERT below catches before the values
    // are read.
    const auto highlight = [&](Highlight style) {
        in.highlight = style;
        const Scene scene = layoutWallpaper(in);
        const QList<const SceneItem*> items = itemsOf(scene, SceneRole::DayHighlight);
        return items.size() == 1 ? std::optional(*items.front()) : std::nullopt;
    };
    const std::optional<SceneItem> filledItem = highlight(Highlight::Filled);
    const std::optional<SceneItem> outlineItem = highlight(Highlight::Outline);
    ASSERT_TRUE(filledItem && outlineItem);
    const SceneItem& filled = *filledItem;
    EXPECT_EQ(std::get<SceneCircle>(filled.shape).bounds, expected);
    EXPECT_TRUE(std::get<SceneCircle>(filled.shape).filled);
    EXPECT_EQ(filled.alpha, 0.09);
    const SceneItem& outline = *outlineItem;
    EXPECT_EQ(std::get<SceneCircle>(outline.shape).bounds, expected);
    EXPECT_FALSE(std::get<SceneCircle>(outline.shape).filled);
    EXPECT_EQ(std::get<SceneCircle>(outline.shape).strokeWidth, 0.8);
    EXPECT_EQ(outline.alpha, 0.35);
}

// Rows are 44 apart. Without custom text they start at 234 and six fit; with it they start at 350
// and five fit. The overflow line takes the place of the next row: 8 events beside a text show 5
// and "+3 more" at 526 + 44 = 570.
TEST(FourthColumn, AgendaRowsAndOverflowByContent) {
    struct Case {
        FourthColumnContent content;
        QString text;
        int events;
        QList<double> rows;
        std::optional<std::pair<QString, double>> overflow;
    };
    // Five spaces count as text and still take up the upper part. Exactly 5 events beside a text,
    // or 6 without one, fill the column with no overflow line. A content of calendar ignores the
    // text, and a content of text ignores the events.
    const QList<Case> cases{
        {FourthColumnContent::both,
         QStringLiteral("Hello"),
         8,
         {350, 394, 438, 482, 526},
         {{"+3 more", 570}}},
        {FourthColumnContent::both, QString(), 8, {234, 278, 322, 366, 410, 454}, {{"+2 more", 498}}},
        {FourthColumnContent::both, QStringLiteral("     "), 5, {350, 394, 438, 482, 526}, {}},
        {FourthColumnContent::calendar, QStringLiteral("Hello"), 6, {234, 278, 322, 366, 410, 454}, {}},
        {FourthColumnContent::calendar, QString(), 0, {}, {}},
        {FourthColumnContent::text, QStringLiteral("Hello"), 8, {}, {}},
    };
    for (const Case& c : cases) {
        LayoutInput in = input();
        in.fourthContent = c.content;
        in.customText = c.text;
        in.events = timedEvents(c.events);
        const Scene scene = layoutWallpaper(in);
        SCOPED_TRACE((rawValue(c.content) + u'/' + c.text + u'/' + QString::number(c.events)).toStdString());
        EXPECT_EQ(topsOf(scene, SceneRole::TimeLabel), c.rows);
        const QList<const SceneItem*> overflow = itemsOf(scene, SceneRole::Overflow);
        ASSERT_EQ(overflow.size(), c.overflow ? 1 : 0);
        if (c.overflow) {
            EXPECT_EQ(overflow.front()->text()->text, c.overflow->first);
            EXPECT_EQ(overflow.front()->text()->box.topLeft(), QPointF(1131, c.overflow->second));
            EXPECT_EQ(overflow.front()->text()->font, (FontSpec{11, FontWeight::Regular}));
        }
        // isEmpty() rather than a trimmed comparison, so that the case of spaces expects a text
        // item too.
        const bool showsText = c.content != FourthColumnContent::calendar && !c.text.isEmpty();
        EXPECT_EQ(topsOf(scene, SceneRole::CustomText), showsText ? QList<double>{234} : QList<double>{});
    }
}

TEST(FourthColumn, TimeLabelsAndTitles) {
    LayoutInput in = input();
    in.fourthContent = FourthColumnContent::calendar;
    // Given in UTC on purpose: the label has to be converted to the layout's zone, not printed as
    // stored.
    const QDateTime nineOhFive(QDate(2026, 12, 16), QTime(8, 5), QTimeZone::utc()); // 09:05 in Warsaw
    in.events = {
        {"a", QStringLiteral("Holiday"), QDate(2026, 12, 16).startOfDay(warsaw), {}, true},
        {"b", QString(), nineOhFive, nineOhFive.addSecs(600), false},
    };
    // An all-day event shows a word in place of a time, and an empty title is replaced by one;
    // both follow the language. The second event is one row down, 234 + 44 = 278, and titles start
    // 79 to the right of their labels.
    for (auto [language, allDay, untitled] :
         {std::tuple{"en", "All day", "Untitled"}, std::tuple{"de", "Ganztägig", "Ohne Titel"},
          std::tuple{"fr", "Journée", "Sans titre"}}) {
        in.language = QString::fromLatin1(language);
        const Scene scene = layoutWallpaper(in);
        const QList<const SceneItem*> labels = itemsOf(scene, SceneRole::TimeLabel);
        const QList<const SceneItem*> titles = itemsOf(scene, SceneRole::Title);
        ASSERT_EQ(labels.size(), 2);
        ASSERT_EQ(titles.size(), 2);
        EXPECT_EQ(labels[0]->text()->text, QString::fromUtf8(allDay));
        EXPECT_EQ(labels[1]->text()->text, "09:05");
        EXPECT_EQ(labels[1]->text()->box.topLeft(), QPointF(1131, 278));
        EXPECT_EQ(titles[0]->text()->text, "Holiday");
        EXPECT_EQ(titles[1]->text()->text, QString::fromUtf8(untitled));
        EXPECT_EQ(titles[1]->text()->box.topLeft(), QPointF(1210, 278));
        EXPECT_EQ(titles[1]->clip, QRectF(1131, 234, 259, 547));
    }
}

// A title may take up several lines but has to stay within 32 of its row's top and 180 in width,
// which ends at the column's edge: 1210 + 180 = 1131 + 259.
TEST(FourthColumn, LongTitleEndsWithAnEllipsisInsideItsBox) {
    LayoutInput in = input();
    in.fourthContent = FourthColumnContent::calendar;
    in.events = timedEvents(2);
    in.events[0].title =
        QStringLiteral("Quarterly planning with the whole product and design team in room Atlas");
    const Scene scene = layoutWallpaper(in);
    QList<const SceneText*> lines;
    // Both events have items of the Title role; the second row starts at 278, so anything above
    // that belongs to the long title.
    for (const SceneItem* item : itemsOf(scene, SceneRole::Title))
        if (item->text()->box.top() < 278)
            lines.append(item->text());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back()->text.endsWith(u'…'));
    for (const SceneText* line : lines) {
        EXPECT_GE(line->box.top(), 234);
        EXPECT_LE(line->box.bottom(), 234 + 32);
        EXPECT_LE(line->box.width(), 180);
    }
}

TEST(FourthColumn, CustomTextWrapsInsideWordsAndIsCleaned) {
    LayoutInput in = input();
    in.customText = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\nX"); // wider than the column
    const Scene scene = layoutWallpaper(in);
    const QList<const SceneItem*> lines = itemsOf(scene, SceneRole::CustomText);
    ASSERT_EQ(lines.size(), 2);
    // Of the 30 letters 25 are left, and the line break and the X fall away with the rest. Joining
    // the two lines shows that breaking inside a word neither loses a letter nor adds a hyphen.
    EXPECT_EQ(lines[0]->text()->text + lines[1]->text()->text, QString(25, u'W'));
    EXPECT_LE(lines[0]->text()->box.width(), 259);
    EXPECT_EQ(lines[1]->text()->box.top(), 234 + lines[0]->text()->box.height());
}

// French agrees with the number: "+1 autre", "+2 autres".
TEST(FourthColumn, FrenchOverflowAgreesWithItsNumber) {
    LayoutInput in = input();
    in.language = QStringLiteral("fr");
    in.fourthContent = FourthColumnContent::calendar;
    // Six rows fit without custom text, so 7 events leave one over and 8 leave two.
    for (auto [events, overflow] : {std::pair{7, "+1 autre"}, std::pair{8, "+2 autres"}}) {
        in.events = timedEvents(events);
        const Scene scene = layoutWallpaper(in);
        const QList<const SceneItem*> items = itemsOf(scene, SceneRole::Overflow);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items.front()->text()->text, QString::fromUtf8(overflow));
    }
}

// Texts of any length are cut before layout: a million characters show as their beginning does (and
// take no longer to lay out).
TEST(FourthColumn, AbsurdlyLongTextsShowTheirBeginning) {
    // Collects the visible lines, custom text first and then titles, so that two scenes can be
    // compared as plain lists.
    const auto texts = [](const Scene& scene) {
        QStringList shown;
        for (SceneRole role : {SceneRole::CustomText, SceneRole::Title})
            for (const SceneItem* item : itemsOf(scene, role))
                shown.append(item->text()->text);
        return shown;
    };
    const QString words = QStringLiteral("Quarterly planning with the whole team in room Atlas ");
    LayoutInput in = input();
    in.fourthContent = FourthColumnContent::both;
    in.events = timedEvents(2);
    in.customText = QString(1'000'000, u'W');
    in.events[0].title = words.repeated(20'000);
    in.events[1].title = QString(1'000'000, u'i');
    const QStringList huge = texts(layoutWallpaper(in));

    // The same beginnings at ordinary length: 25 letters, the most a custom text keeps, and titles
    // of 530 and 500 characters.
    in.customText = QString(25, u'W');
    in.events[0].title = words.repeated(10);
    in.events[1].title = QString(500, u'i');
    EXPECT_EQ(huge, texts(layoutWallpaper(in)));
    // Two empty lists would be equal too; the count shows that there was something to compare.
    EXPECT_EQ(huge.size(), 6); // two lines of text, two lines of each title
}

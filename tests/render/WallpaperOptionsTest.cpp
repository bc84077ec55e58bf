/*
 * Checks the option values that are stored as text, the table of palettes and the cleaning of
 * custom text. Enum values go through rawValue() and back through their parser, palettes are read
 * by position and by findPalette(), and cleanCustomText() is given texts around its limit of 25
 * characters. The expected spellings are written out, so changing a stored identifier fails here.
 */
#include "render/WallpaperOptions.h"
#include "render/CustomText.h"

#include <gtest/gtest.h>

#include <array>

using namespace pallimar;
using namespace Qt::StringLiterals;

TEST(WallpaperOptions, PersistedTextsRoundTripAndAreCaseSensitive) {
    for (Appearance appearance : allAppearances)
        EXPECT_EQ(parseAppearance(rawValue(appearance)), appearance);
    for (Highlight highlight : allHighlights)
        EXPECT_EQ(parseHighlight(rawValue(highlight)), highlight);
    // The round trip alone would still pass if a spelling changed on both sides, so one of each
    // kind is pinned to its literal text.
    EXPECT_EQ(rawValue(Appearance::Colorful), "colorful");
    EXPECT_EQ(rawValue(Highlight::Outline), "outline");
    EXPECT_EQ(parseAppearance(u"Dark"), std::nullopt);
    EXPECT_EQ(parseAppearance(u""), std::nullopt);
    EXPECT_EQ(parseHighlight(u"filled "), std::nullopt);
}

TEST(WallpaperOptions, PalettesInMenuOrderWithTheirNamesAndColours) {
    // Each row holds the id, the name key and the colour as six hex digits without a leading #.
    // The position counts: entry i is compared with palettes[i].
    const std::array<std::array<const char*, 3>, 13> expected{{
        {"seasonal", "12 nastrojów roku", ""},
        {"sage", "Szałwia", "A8B39C"},
        {"sand", "Piasek", "D8BA85"},
        {"lavender", "Lawenda", "B39AC9"},
        {"ocean", "Ocean", "78B7D4"},
        {"rose", "Pudrowy róż", "D39EAA"},
        {"graphite", "Grafit", "939D9B"},
        {"retro-olive", "Retro · Oliwka", "5F7044"},
        {"retro-orange", "Retro · Pomarańcz", "E27D23"},
        {"retro-yellow", "Retro · Słoneczny żółty", "ECB920"},
        {"retro-ochre", "Retro · Ochra", "D19525"},
        {"retro-turquoise", "Retro · Turkus", "017F8D"},
        {"retro-petrol", "Retro · Petrol", "055169"},
    }};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(palettes[i].id, expected[i][0]) << i;
        EXPECT_STREQ(palettes[i].nameKey, expected[i][1]) << i;
        EXPECT_STREQ(palettes[i].hex, expected[i][2]) << i;
    }
}

TEST(WallpaperOptions, PaletteLookupIsExact) {
    ASSERT_NE(findPalette(u"retro-petrol"), nullptr);
    EXPECT_STREQ(findPalette(u"retro-petrol")->hex, "055169");
    EXPECT_STREQ(findPalette(u"seasonal")->hex, "");
    // "Ocean" is the name key of a palette whose id is "ocean": the lookup goes by id and respects
    // case.
    EXPECT_EQ(findPalette(u"Ocean"), nullptr);
    EXPECT_EQ(findPalette(u""), nullptr);
}

// Each control character is replaced by one space, so "\r\n" turns into two. Spaces alone survive,
// and the layout treats them as text.
TEST(CleanCustomText, ControlCharactersBecomeSpacesWithoutTrimming) {
    EXPECT_EQ(cleanCustomText(u"Go\tto the\nsea"_s), u"Go to the sea"_s);
    EXPECT_EQ(cleanCustomText(u"a\r\nb"_s), u"a  b"_s);
    EXPECT_EQ(cleanCustomText(u"     "_s), u"     "_s);
    EXPECT_EQ(cleanCustomText(QString()), QString());
}

TEST(CleanCustomText, KeepsTwentyFiveUserPerceivedCharacters) {
    EXPECT_EQ(cleanCustomText(u"abcdefghijklmnopqrstuvwxyz1234"_s), u"abcdefghijklmnopqrstuvwxy"_s);
    EXPECT_EQ(cleanCustomText(u"abcdefghijklmnopqrstuvwxy"_s), u"abcdefghijklmnopqrstuvwxy"_s);
    // An emoji outside the BMP, a family sequence and a letter with a combining accent count as one each.
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
    const QString accented = u"e\u0301"_s;
    const QString emoji = u"\U0001F600"_s;
    QString text;
    for (int i = 0; i < 10; ++i)
        text += family + accented + emoji;
    // A group is three characters in 8 + 2 + 2 = 12 UTF-16 units. 25 characters are eight groups
    // and one family: 8 * 12 + 8 = 104 units.
    EXPECT_EQ(cleanCustomText(text), text.left((family + accented + emoji).size() * 8 + family.size()));

    // However many marks a character carries, and wherever a line break falls in a long text.
    const QString stacked = u"a"_s + QString(100, u'\u0301');
    // Each character is 101 units long here, so the limit cannot be a number of units.
    EXPECT_EQ(cleanCustomText(stacked.repeated(26)), stacked.repeated(25));
    // The replaced line break and tab count as well: 1 + 23 + 1 = 25, and the last five characters
    // are dropped.
    EXPECT_EQ(cleanCustomText(u"\n"_s + stacked.repeated(23) + u"\t"_s + stacked.repeated(5)),
              u" "_s + stacked.repeated(23) + u" "_s);
    // Combining marks with no letter before them form a single character, so the text is kept
    // whole.
    EXPECT_EQ(cleanCustomText(QString(100000, u'\u0301')), QString(100000, u'\u0301'));
}

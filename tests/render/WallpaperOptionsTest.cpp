#include "render/WallpaperOptions.h"
#include "render/CustomText.h"

#include <gtest/gtest.h>

using namespace pallimar;

TEST(WallpaperOptions, PersistedTextsRoundTripAndAreCaseSensitive) {
    for (Appearance appearance : allAppearances)
        EXPECT_EQ(parseAppearance(rawValue(appearance)), appearance);
    for (Highlight highlight : allHighlights)
        EXPECT_EQ(parseHighlight(rawValue(highlight)), highlight);
    EXPECT_EQ(rawValue(Appearance::Colorful), "colorful");
    EXPECT_EQ(rawValue(Highlight::Outline), "outline");
    EXPECT_EQ(parseAppearance(u"Dark"), std::nullopt);
    EXPECT_EQ(parseAppearance(u""), std::nullopt);
    EXPECT_EQ(parseHighlight(u"filled "), std::nullopt);
}

TEST(WallpaperOptions, PaletteLookupIsExact) {
    ASSERT_NE(findPalette(u"retro-petrol"), nullptr);
    EXPECT_STREQ(findPalette(u"retro-petrol")->hex, "055169");
    EXPECT_STREQ(findPalette(u"seasonal")->hex, "");
    EXPECT_EQ(findPalette(u"Ocean"), nullptr);
    EXPECT_EQ(findPalette(u""), nullptr);
}

TEST(CleanCustomText, ControlCharactersBecomeSpacesWithoutTrimming) {
    EXPECT_EQ(cleanCustomText(u"Go\tto the\nsea"_qs), u"Go to the sea"_qs);
    EXPECT_EQ(cleanCustomText(u"a\r\nb"_qs), u"a  b"_qs);
    EXPECT_EQ(cleanCustomText(u"     "_qs), u"     "_qs);
    EXPECT_EQ(cleanCustomText(QString()), QString());
}

TEST(CleanCustomText, KeepsTwentyFiveUserPerceivedCharacters) {
    EXPECT_EQ(cleanCustomText(u"abcdefghijklmnopqrstuvwxyz1234"_qs), u"abcdefghijklmnopqrstuvwxy"_qs);
    EXPECT_EQ(cleanCustomText(u"abcdefghijklmnopqrstuvwxy"_qs), u"abcdefghijklmnopqrstuvwxy"_qs);
    // An emoji outside the BMP, a family sequence and a letter with a combining accent count as one each.
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs;
    const QString accented = u"e\u0301"_qs;
    const QString emoji = u"\U0001F600"_qs;
    QString text;
    for (int i = 0; i < 10; ++i)
        text += family + accented + emoji;
    EXPECT_EQ(cleanCustomText(text), text.left((family + accented + emoji).size() * 8 + family.size()));
}

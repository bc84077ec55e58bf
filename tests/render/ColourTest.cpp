#include "render/Colour.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>

using namespace pallimar;

namespace {

QString hexOf(const QColor& colour) {
    return colour.name(QColor::HexRgb).mid(1).toUpper();
}

// Equal to the RRGGBB of the design within `tolerance` in every 8-bit component.
testing::AssertionResult isColour(const QColor& actual, const char* hex, int tolerance = 1) {
    const QRgb expected = QColor(QLatin1StringView("#") + QLatin1StringView(hex)).rgb();
    const QRgb got = actual.rgb();
    if (std::abs(qRed(got) - qRed(expected)) <= tolerance &&
        std::abs(qGreen(got) - qGreen(expected)) <= tolerance &&
        std::abs(qBlue(got) - qBlue(expected)) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << hexOf(actual).toStdString() << " is not " << hex;
}

QImage filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace

TEST(Colour, ReadsHexInEitherCaseWithOptionalPlus) {
    EXPECT_EQ(color(u"F8F4E9"), QColor(0xF8, 0xF4, 0xE9));
    EXPECT_EQ(color(u"+0a0B0c"), QColor(0x0A, 0x0B, 0x0C));
    EXPECT_EQ(color(u"055169").alpha(), 255);
}

TEST(Colour, MixingKeepsTheRestOfTheFirstColour) {
    const QColor mix = mixed(QColor(200, 100, 0), 0.25, QColor(0, 100, 200));
    EXPECT_NEAR(mix.redF(), 0.75 * 200 / 255, 1e-4);
    EXPECT_NEAR(mix.greenF(), 100.0 / 255, 1e-4);
    EXPECT_NEAR(mix.blueF(), 0.25 * 200 / 255, 1e-4);
}

TEST(Colour, BaseColourFollowsThePaletteAndTheMonth) {
    const char* moods[] = {"245A73", "A484BC", "83A56A", "78C1DB", "DF7495", "EAC65E",
                           "FA735B", "D98641", "9BA644", "D9753E", "78B7E0", "548F7B"};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(baseHex(u"seasonal", month), moods[month - 1]) << month;
    for (int month : {1, 6, 12})
        EXPECT_EQ(baseHex(u"ocean", month), "78B7D4");
    EXPECT_EQ(baseHex(u"nonsense", 5), "A8B39C");
    EXPECT_EQ(baseHex(u"Seasonal", 5), "A8B39C");
}

TEST(Colour, AppearanceSetsMixTowardTheirBase) {
    // Ocean (78B7D4) mixed toward the dark base 080D10 or the light base F8F4E9 by the design's fractions.
    struct Case {
        Appearance appearance;
        const char *c0, *c1, *c2;
    };
    for (const Case& c : {Case{Appearance::Dark, "0F171C", "273D47", "4B7386"},
                          Case{Appearance::Light, "F8F4E9", "D8E5E4", "A5CCDB"},
                          Case{Appearance::Colorful, "F8F4E9", "C2DAE0", "78B7D4"}}) {
        SCOPED_TRACE(rawValue(c.appearance).toStdString());
        const AppearanceColours colours = appearanceColours(c.appearance, color(u"78B7D4"));
        EXPECT_TRUE(isColour(colours.c0, c.c0));
        EXPECT_TRUE(isColour(colours.c1, c.c1));
        EXPECT_TRUE(isColour(colours.c2, c.c2));
    }
}

TEST(Colour, ShadeWrapsTheHueAroundInsteadOfGoingNegative) {
    // FF4D00 has hue 0.0503; turning it by -0.09 lands at 0.9603, not at -0.04.
    const QColor shaded = shade(u"FF4D00", -0.09, 1.0, 0.0, 1.0);
    EXPECT_NEAR(shaded.hsvHueF(), 0.9603, 0.002);
    EXPECT_NEAR(shaded.hsvSaturationF(), 1.0, 0.002);
    // Saturation and brightness are capped at 1.
    const QColor capped = shade(u"808080", 0.3, 1.5, 0.9, 3.0);
    EXPECT_NEAR(capped.hsvSaturationF(), 0.9, 1e-4);
    EXPECT_NEAR(capped.valueF(), 1.0, 1e-4);
}

TEST(Colour, VividStopsOfTheSeasonalPaletteAreHandPickedPerMonth) {
    const std::array<std::array<const char*, 4>, 12> months{{
        {"051B38", "1F6384", "4F8FB0", "C4CCC8"},
        {"102A5E", "6A5FB4", "A27DCB", "E6DDF2"},
        {"8A5FC0", "4F9AB8", "54A84A", "ECE6F5"},
        {"4FA04A", "4FB8A8", "5CC4F2", "FFFFFF"},
        {"58C0F0", "D8A8E0", "E04A86", "FFFFFF"},
        {"E64A86", "F58460", "F5CC40", "FFF4E4"},
        {"F8CF6A", "FA8E3E", "EE3A28", "FFF1DC"},
        {"F2A8A0", "EE5A2E", "CC5A08", "FFE6DC"},
        {"EE5426", "F2BE94", "6F8A0C", "FFF5E6"},
        {"708A14", "E8C898", "DE360A", "FFF5E6"},
        {"EA6A46", "C490AC", "40204C", "E4F0F6"},
        {"48203F", "5E766C", "04604A", "D4D8D4"},
    }};
    for (int month = 1; month <= 12; ++month) {
        // The hex argument is the palette's base colour; the seasonal stops do not derive from it.
        const VividStops stops = vividStops(month, u"seasonal", u"FFFFFF");
        const auto& expected = months[month - 1];
        EXPECT_EQ(hexOf(stops.a), expected[0]) << month;
        EXPECT_EQ(hexOf(stops.m), expected[1]) << month;
        EXPECT_EQ(hexOf(stops.b), expected[2]) << month;
        EXPECT_EQ(hexOf(stops.glow), expected[3]) << month;
    }
}

TEST(Colour, VividStopsOfAFixedPaletteDeriveFromItsColour) {
    // Ocean 78B7D4 has hue 0.548, saturation 0.434, brightness 0.831; the stops turn and deepen it, and
    // the glow keeps 82 % of the light base F8F4E9.
    const VividStops stops = vividStops(7, u"ocean", u"78B7D4");
    EXPECT_TRUE(isColour(stops.a, "186A58"));
    EXPECT_TRUE(isColour(stops.m, "30BAD0"));
    EXPECT_TRUE(isColour(stops.b, "286AD4"));
    EXPECT_TRUE(isColour(stops.glow, "E1E9E5"));
}

TEST(Colour, SoftGlowAddsFullAlphaAtTheCentreAndNothingBeyondTheRadius) {
    QImage image = filled(200, 200, Qt::black);
    {
        QPainter painter(&image);
        softGlow(painter, Qt::white, QPointF(100, 100), 50, 0.5, 1.6);
    }
    EXPECT_NEAR(qRed(image.pixel(100, 100)), 128, 4); // the pixel centre lies half a pixel off
    EXPECT_GT(qRed(image.pixel(120, 100)), 0);
    EXPECT_LT(qRed(image.pixel(120, 100)), qRed(image.pixel(110, 100)));
    for (QPoint outside : {QPoint(100, 151), QPoint(140, 140), QPoint(0, 0), QPoint(199, 100)})
        EXPECT_EQ(image.pixel(outside), qRgb(0, 0, 0)) << outside.x() << "," << outside.y();
}

TEST(Colour, InkFollowsTheContrastOfTheDateArea) {
    EXPECT_TRUE(prefersLightInk(filled(1600, 1000, Qt::black), 1600, 1000));
    EXPECT_FALSE(prefersLightInk(filled(1600, 1000, Qt::white), 1600, 1000));
    EXPECT_TRUE(prefersLightInk(filled(2560, 1600, color(u"245A73")), 2560, 1600));
    EXPECT_FALSE(prefersLightInk(filled(2560, 1600, color(u"EAC65E")), 2560, 1600));
}

TEST(Colour, InkSamplesOnlyTheCentredCanvas) {
    // A white canvas between black margins on an ultra-wide screen reads as white.
    QImage image = filled(3440, 1440, Qt::black);
    QPainter(&image).fillRect(568, 0, 2304, 1440, Qt::white);
    EXPECT_FALSE(prefersLightInk(image, 3440, 1440));
    // The date area on a white canvas with black everywhere else reads as white too.
    QImage area = filled(1600, 1000, Qt::black);
    QPainter(&area).fillRect(493, 234, 921, 547, Qt::white);
    EXPECT_FALSE(prefersLightInk(area, 1600, 1000));
}

TEST(Colour, InkWithoutAnySampleIsDark) {
    // Every sample of a 1600 x 1000 mapping lies beyond a 400 x 200 bitmap.
    EXPECT_FALSE(prefersLightInk(filled(400, 200, Qt::black), 1600, 1000));
}

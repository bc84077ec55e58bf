#include "render/Colour.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

QString hexOf(const QColor& colour) {
    return colour.name(QColor::HexRgb).mid(1).toUpper();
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
    EXPECT_EQ(baseHex(u"seasonal", 3), "83A56A");
    for (int month : {1, 6, 12})
        EXPECT_EQ(baseHex(u"ocean", month), "78B7D4");
    EXPECT_EQ(baseHex(u"nonsense", 5), "A8B39C");
    EXPECT_EQ(baseHex(u"Seasonal", 5), "A8B39C");
}

TEST(Colour, AppearanceSetsMixTowardTheirBase) {
    const QColor base = color(u"78B7D4");
    const AppearanceColours dark = appearanceColours(Appearance::Dark, base);
    EXPECT_EQ(dark.c1, mixed(base, 0.72, color(u"080D10")));
    const AppearanceColours light = appearanceColours(Appearance::Light, base);
    EXPECT_EQ(hexOf(light.c0), "F8F4E9");
    EXPECT_EQ(light.c2, mixed(base, 0.35, color(u"F8F4E9")));
    const AppearanceColours colourful = appearanceColours(Appearance::Colorful, base);
    EXPECT_EQ(colourful.c1, mixed(base, 0.58, color(u"F8F4E9")));
    EXPECT_EQ(colourful.c2, base);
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

TEST(Colour, VividStopsOfSeasonalDecemberIgnoreTheHex) {
    const VividStops stops = vividStops(12, u"seasonal", u"FFFFFF");
    EXPECT_EQ(hexOf(stops.a), "48203F");
    EXPECT_EQ(hexOf(stops.m), "5E766C");
    EXPECT_EQ(hexOf(stops.b), "04604A");
    EXPECT_EQ(hexOf(stops.glow), "D4D8D4");
}

TEST(Colour, VividStopsOfAFixedPaletteDeriveFromItsColour) {
    const VividStops stops = vividStops(7, u"ocean", u"78B7D4");
    EXPECT_EQ(stops.glow, mixed(color(u"F8F4E9"), 0.18, color(u"78B7D4")));
    EXPECT_EQ(stops.a, shade(u"78B7D4", -0.09, 1.5, 0.12, 0.5));
    EXPECT_EQ(stops.b, shade(u"78B7D4", 0.05, 1.5, 0.16, 1.0));
    EXPECT_NEAR(stops.m.hsvHueF(), color(u"78B7D4").hsvHueF() - 0.03, 0.002);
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

/*
 * Checks Color's constructors and setters, its packed 32-bit form, hue conversion both ways,
 * blending and random colours. Each case is compared channel by channel within a tolerance through
 * a local near(). PrintTo lets googletest show a failing colour as its four channels. The random
 * test seeds the shared generator first, so the expected first colour is fixed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "FacetColor.h"
#include "FacetRandomGenerator.h"

using Facet::Color;

namespace Facet {
// Found by googletest through argument lookup in namespace Facet. It prints (r, g, b, a) instead
// of raw bytes.
void PrintTo(const Color& c, std::ostream* out) {
    *out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace Facet

namespace {

::testing::AssertionResult near(const Color& actual, const Color& expected, double tolerance = 1e-12) {
    // Passes only when all four channels are within the tolerance. Otherwise it reports both
    // colours.
    if (std::fabs(actual.r - expected.r) <= tolerance && std::fabs(actual.g - expected.g) <= tolerance &&
        std::fabs(actual.b - expected.b) <= tolerance && std::fabs(actual.a - expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(actual) << " is not " << ::testing::PrintToString(expected);
}

} // namespace

TEST(FacetColor, ConstructorsAndSetters) {
    // The default colour is opaque white.
    EXPECT_TRUE(near(Color(), Color(1.0, 1.0, 1.0, 1.0)));
    // Integer channels are not clamped.
    EXPECT_TRUE(near(Color(255, 510, 0, 51), Color(1.0, 2.0, 0.0, 0.2)));
    const Color source(0.1, 0.2, 0.3, 0.4);
    EXPECT_TRUE(near(Color(&source), source));

    Color c(0.0, 0.0, 0.0, 0.5);
    c.setColorRGB(255, 0, 51);
    EXPECT_TRUE(near(c, Color(1.0, 0.0, 0.2, 0.5)));
    c.setColorRGBA(0, 255, 0, 102);
    EXPECT_TRUE(near(c, Color(0.0, 1.0, 0.0, 0.4)));
    c.setColor(&source);
    EXPECT_TRUE(near(c, source));
}

TEST(FacetColor, PackedFormIsAlphaBlueGreenRed) {
    // The top byte 0x80 is alpha, then blue 0xFF, green 0, and red 0 in the low byte.
    EXPECT_TRUE(near(Color(0x80FF0000u), Color(0.0, 0.0, 1.0, 128 / 255.0)));
    Color c;
    c.setColorHex(0x11223344u);
    EXPECT_TRUE(near(c, Color(0x44 / 255.0, 0x33 / 255.0, 0x22 / 255.0, 0x11 / 255.0)));

    struct Case {
        Color color;
        unsigned int packed;
    } cases[] = {
        {Color(), 0xFFFFFFFFu},
        {Color(1.0, 0.5, 0.0, 1.0), 0xFF007FFFu}, // 127.5 truncates to 127
        {Color(0.999, 0.0, 0.0, 0.0), 0x000000FEu},
        {Color(2.0, 0.0, 0.0, 1.0), 0xFF0000FEu},  // 510: only the low byte is kept
        {Color(-0.5, 0.0, 0.0, 1.0), 0xFF000081u}, // -127 truncated toward zero
        {Color(1e20, std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0), 0xFF000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.getUint(), c.packed) << std::hex << "colour " << ::testing::PrintToString(c.color);
    }
}

TEST(FacetColor, HexRgbTakesRedFromTheTopByteAndGreenFromTheLowestUsed) {
    Color c(0.0, 0.0, 0.0, 0.25);
    // Alpha keeps its 0.25, and the low byte 0x44 is not used.
    c.setColorHexRGB(0x11223344u);
    EXPECT_TRUE(near(c, Color(0x11 / 255.0, 0x33 / 255.0, 0x22 / 255.0, 0.25)));
}

TEST(FacetColor, RgbToHsv) {
    struct Case {
        double r, g, b, h, s, v;
    } cases[] = {
        {1, 0, 0, 0, 1, 1},         {0, 1, 0, 120, 1, 1},           {0, 0, 1, 240, 1, 1},
        {1, 0, 1, 300, 1, 1},       {1, 0.5, 0, 30, 1, 1},          {0, 0, 0, 0, 0, 0},
        {0.5, 0.5, 0.5, 0, 0, 0.5}, {0.2, 0.4, 0.4, 180, 0.5, 0.4},
    };
    // Hue is in degrees, and saturation and value run 0..1. For (0.2, 0.4, 0.4) the max 0.4 is the
    // value, (0.4-0.2)/0.4 = 0.5 is the saturation, and equal green and blue give 180.
    for (const Case& c : cases) {
        double h = -1, s = -1, v = -1;
        Color::RGBtoHSV(c.r, c.g, c.b, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-12) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(s, c.s, 1e-12) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(v, c.v, 1e-12) << c.r << " " << c.g << " " << c.b;
        const Color colour(c.r, c.g, c.b, 1.0);
        EXPECT_NEAR(colour.getHue(), c.h, 1e-12);
        EXPECT_NEAR(colour.getSaturation(), c.s, 1e-12);
        EXPECT_NEAR(colour.getValue(), c.v, 1e-12);
    }
    // Both the mean of the channels and the midpoint of max and min are 0.6 here, so this case
    // does not tell them apart.
    EXPECT_NEAR(Color(0.3, 0.6, 0.9, 1.0).getBrightness(), 0.6, 1e-12);
}

TEST(FacetColor, HsvToRgbKeepsAlphaAndWrapsTheHue) {
    struct Case {
        double h, s, v;
        Color expected;
    } cases[] = {
        {0, 1, 1, Color(1.0, 0.0, 0.0, 0.5)},
        {30, 1, 1, Color(1.0, 0.5, 0.0, 0.5)},
        {120, 1, 1, Color(0.0, 1.0, 0.0, 0.5)},
        {180, 0.5, 0.4, Color(0.2, 0.4, 0.4, 0.5)},
        {240, 1, 1, Color(0.0, 0.0, 1.0, 0.5)},
        {300, 0.5, 1, Color(1.0, 0.5, 1.0, 0.5)},
        {77, 0, 0.4, Color(0.4, 0.4, 0.4, 0.5)},
        {-500, 0, 0.4, Color(0.4, 0.4, 0.4, 0.5)},
        // Outside [0, 360) the hue goes round the circle.
        {360, 1, 1, Color(1.0, 0.0, 0.0, 0.5)},
        {480, 1, 1, Color(0.0, 1.0, 0.0, 0.5)},
        {-120, 1, 1, Color(0.0, 0.0, 1.0, 0.5)},
        {-1e-30, 1, 1, Color(1.0, 0.0, 0.0, 0.5)},
    };
    for (const Case& c : cases) {
        // Alpha 0.5 must survive every conversion. With saturation 0 the hue is ignored, even at
        // -500.
        Color colour(0.9, 0.9, 0.9, 0.5);
        colour.setColorHSV(c.h, c.s, c.v);
        EXPECT_TRUE(near(colour, c.expected, 1e-12)) << "hsv " << c.h << " " << c.s << " " << c.v;
    }

    Color unchanged(0.1, 0.2, 0.3, 0.4);
    // A NaN hue leaves all four channels as they were.
    unchanged.setColorHSV(std::numeric_limits<double>::quiet_NaN(), 1, 1);
    EXPECT_TRUE(near(unchanged, Color(0.1, 0.2, 0.3, 0.4)));
}

TEST(FacetColor, BlendWeighsByAmountTimesTheSecondAlpha) {
    const Color red(1.0, 0.0, 0.0, 0.25);
    struct Case {
        const char* name;
        Color base, c2;
        int mode;
        double amount;
        Color c3, expected;
    } cases[] = {
        {"mode 0 half", red, Color(0.0, 0.0, 1.0, 1.0), 0, 0.5, Color(), Color(0.5, 0.0, 0.5, 0.75)},
        {"alpha capped at 1", Color(1.0, 0.0, 0.0, 0.75), Color(0.0, 0.0, 1.0, 1.0), 0, 0.5, Color(),
         Color(0.5, 0.0, 0.5, 1.0)},
        {"mode 1 takes c3's channels", red, Color(0.0, 0.0, 0.0, 0.5), 1, 1.0, Color(0.0, 1.0, 0.0, 1.0),
         Color(0.5, 0.5, 0.0, 0.75)},
        {"other modes give white", red, Color(0.0, 0.0, 1.0, 1.0), 2, 0.5, Color(), Color()},
        {"alpha not clamped from below", Color(1.0, 0.0, 0.0, 0.2), Color(0.0, 0.0, 0.0, 1.0), 0, -1.0,
         Color(), Color(2.0, 0.0, 0.0, -0.8)},
    };
    for (const Case& c : cases) {
        // The weight is amount*c2.a; for example 0.5*1 = 0.5 gives red 1*0.5 + 0*0.5. Alpha is
        // base alpha plus the weight, capped at 1. A weight of -1 gives red 1*2 = 2 and alpha 0.2
        // - 1 = -0.8.
        EXPECT_TRUE(near(c.base.blendColor(c.c2, c.mode, c.amount, c.c3), c.expected, 1e-12)) << c.name;
    }
}

TEST(FacetColor, RandomDrawsBlueGreenRedFromTheFifteenBitGenerator) {
    Facet::RandomGenerator::seed(1);
    Color c(0.5, 0.5, 0.5, 0.5);
    // The expected colour shows the draws go to blue first, then green, then red, each divided by
    // 32767. Alpha is set to 1.
    c.Random();
    // The first three values of the sequence seeded with 1 are 41, 18467 and 6334.
    EXPECT_TRUE(near(c, Color(6334 / 32767.0, 18467 / 32767.0, 41 / 32767.0, 1.0)));
    // Over 2000 further draws, every channel stays within 0..1 and alpha stays 1.
    for (int i = 0; i < 2000; ++i) {
        c.Random();
        ASSERT_TRUE(c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1 && c.a == 1)
            << ::testing::PrintToString(c) << " on draw " << i;
    }
}

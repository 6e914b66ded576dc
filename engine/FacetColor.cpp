/*
 * Converts between the four double channels and packed bytes, and to and from HSV; byteAt and
 * channelByte do the per-byte work for setColorHex and getUint, and getHue and getSaturation go
 * through RGBtoHSV.
 */
#include "FacetColor.h"

#include <algorithm>
#include <cmath>

#include "FacetRandomGenerator.h"

namespace Facet {

namespace {

// The byte at shift scaled to 0..1: 0x11223344 at shift 8 gives 0x33, that is 51 / 255 = 0.2.
double byteAt(unsigned int packed, int shift) {
    return static_cast<double>((packed >> shift) & 0xFFu) / 255.0;
}

// The low byte of channel * 255 truncated toward zero. Outside the 32-bit range (and for NaN) the
// conversion yields 0x80000000 on the engine's target processors, whose low byte is 0.
unsigned int channelByte(double channel) {
    const double scaled = std::trunc(channel * 255.0);
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
    // The mask wraps rather than clamps: 1.5 scales to 382, low byte 126, and -0.1 to -25, low
    // byte 231.
    return static_cast<unsigned int>(static_cast<int>(scaled)) & 0xFFu;
}

} // namespace

Color::Color(int r, int g, int b, int a) : r(r / 255.0), g(g / 255.0), b(b / 255.0), a(a / 255.0) {}

Color::Color(unsigned int packed) {
    setColorHex(packed);
}

Color::Color(const Color* other) {
    setColor(other);
}

void Color::setColor(double newR, double newG, double newB, double newA) {
    r = newR;
    g = newG;
    b = newB;
    a = newA;
}

void Color::setColor(const Color* other) {
    setColor(other->r, other->g, other->b, other->a);
}

void Color::setColorRGB(int newR, int newG, int newB) {
    r = newR / 255.0;
    g = newG / 255.0;
    b = newB / 255.0;
}

void Color::setColorRGBA(int newR, int newG, int newB, int newA) {
    setColorRGB(newR, newG, newB);
    a = newA / 255.0;
}

void Color::setColorHex(unsigned int packed) {
    // Red from the low byte up to alpha in the top one, so 0xFF0000FF is opaque red.
    setColor(byteAt(packed, 0), byteAt(packed, 8), byteAt(packed, 16), byteAt(packed, 24));
}

void Color::setColorHexRGB(unsigned int packed) {
    r = byteAt(packed, 24);
    g = byteAt(packed, 8);
    b = byteAt(packed, 16);
}

void Color::setColorHSV(double h, double s, double v) {
    // Grey is set before the hue is checked, so zero saturation ignores even a hue that is not
    // finite.
    if (s == 0.0) {
        r = g = b = v;
        return;
    }
    if (!std::isfinite(h)) return;
    // fmod keeps the sign, so -30 stays -30 here and becomes 330 below.
    h = std::fmod(h, 360.0);
    if (h < 0.0) h += 360.0;
    // A tiny negative hue wraps to exactly 360 after rounding.
    if (h >= 360.0) h = 0.0;

    const double sector = h / 60.0;
    const int i = static_cast<int>(sector);
    const double f = sector - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    const double bySector[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // A hue just below 360 can still divide to 6.0, so the index is held at 5; with h = 90 and s =
    // v = 1 the sector is 1.5 and row {q, v, p} gives (0.5, 1, 0).
    const double* rgb = bySector[i < 6 ? i : 5];
    r = rgb[0];
    g = rgb[1];
    b = rgb[2];
}

void Color::Random() {
    const double range = RandomGenerator::MAX_VALUE;
    b = RandomGenerator::next() / range;
    g = RandomGenerator::next() / range;
    r = RandomGenerator::next() / range;
    a = 1.0;
}

unsigned int Color::getUint() const {
    return channelByte(r) | (channelByte(g) << 8) | (channelByte(b) << 16) | (channelByte(a) << 24);
}

double Color::getHue() const {
    double h, s, v;
    RGBtoHSV(r, g, b, h, s, v);
    return h;
}

double Color::getSaturation() const {
    double h, s, v;
    RGBtoHSV(r, g, b, h, s, v);
    return s;
}

double Color::getValue() const {
    return std::max(r, std::max(g, b));
}

Color Color::blendColor(const Color& c2, int mode, double amount, const Color& c3) const {
    Color result;
    // The weight uses c2's alpha even in mode 1: amount 0.5 and c2.a 0.5 give 0.25, so a red of 1
    // mixed toward 0 becomes 0.75 and an alpha of 1 stays capped at 1.
    const double weight = amount * c2.a;
    const Color* toward = nullptr;
    if (mode == 0)
        toward = &c2;
    else if (mode == 1)
        toward = &c3;
    if (toward) {
        result.r = r * (1.0 - weight) + toward->r * weight;
        result.g = g * (1.0 - weight) + toward->g * weight;
        result.b = b * (1.0 - weight) + toward->b * weight;
        result.a = a + weight;
    }
    if (result.a > 1.0) result.a = 1.0;
    return result;
}

void Color::RGBtoHSV(const double& red, const double& green, const double& blue, double& h, double& s,
                     double& v) {
    const double largest = std::max(red, std::max(green, blue));
    const double smallest = std::min(red, std::min(green, blue));
    v = largest;
    // Black returns early so that delta / largest never divides by zero.
    if (largest == 0.0) {
        s = 0.0;
        h = 0.0;
        return;
    }
    const double delta = largest - smallest;
    s = delta / largest;
    if (s == 0.0) {
        h = 0.0;
        return;
    }
    if (red == largest)
        h = (green - blue) / delta;
    else if (green == largest)
        h = 2.0 + (blue - red) / delta;
    else
        h = 4.0 + (red - green) / delta;
    h *= 60.0;
    // (1, 0, 0.5) gives -0.5 * 60 = -30, wrapped to 330; (1, 0.5, 0) gives 30.
    if (h < 0.0) h += 360.0;
}

} // namespace Facet

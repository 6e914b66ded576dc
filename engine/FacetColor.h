// The engine's colour: four 64-bit channels meant to lie in 0..1, used as entity tints, vertex
// colours, clear and fog colours and shader parameters. Packs to the 32-bit 0xAABBGGRR form that
// images store (bytes R, G, B, A in memory) and converts to and from HSV.
#pragma once

namespace Facet {

class Color {
public:
    // Opaque white.
    Color() : r(1), g(1), b(1), a(1) {}
    Color(double r, double g, double b, double a) : r(r), g(g), b(b), a(a) {}
    // Channels 0..255; not clamped, so 510 gives 2.0.
    Color(int r, int g, int b, int a);
    // The packed 0xAABBGGRR form.
    Color(unsigned int packed);
    Color(const Color* other);
    Color(const Color& other) = default;
    Color& operator=(const Color& other) = default;
    virtual ~Color() {}

    void setColor(double newR, double newG, double newB, double newA);
    void setColor(const Color* other);
    // Channels 0..255; alpha is kept.
    void setColorRGB(int newR, int newG, int newB);
    void setColorRGBA(int newR, int newG, int newB, int newA);
    void setColorHex(unsigned int packed);
    // Red from the top byte, blue from the next, green from the one below; the low byte is
    // ignored and alpha is kept.
    void setColorHexRGB(unsigned int packed);
    // Hue in degrees (wrapped into [0, 360)), saturation and value in 0..1; alpha is kept. A hue
    // that is not a finite number leaves the channels as they were.
    void setColorHSV(double h, double s, double v);
    // Blue, green, red from three draws of the engine's random generator; alpha 1.
    void Random();

    // Each channel times 255 truncated toward zero, its low byte placed at 0xAABBGGRR.
    unsigned int getUint() const;
    double getBrightness() const { return (r + g + b) / 3.0; }
    double getHue() const;
    double getSaturation() const;
    double getValue() const;
    // Mode 0 mixes toward c2's channels, mode 1 toward c3's, by amount * c2.a; any other mode gives
    // opaque white. The alpha grows by the same weight, capped at 1.
    Color blendColor(const Color& c2, int mode, double amount, const Color& c3) const;

    // Hue in degrees [0, 360), saturation and value in 0..1.
    static void RGBtoHSV(const double& red, const double& green, const double& blue, double& h, double& s,
                         double& v);

    double r;
    double g;
    double b;
    double a;
};

} // namespace Facet

// Fractal gradient noise (Perlin's lattice noise summed over octaves) for image noise and particle
// motion. The lattice tables are drawn from the engine's random generator, seeded with the
// object's seed, the first time a value is asked for.
#pragma once

namespace Facet {

class Perlin {
public:
    static constexpr int B = 1024;
    static constexpr int BM = 0x3ff;
    static constexpr int N = 4096;

    Perlin(int octaves, double frequency, double amplitude, int seed);

    double Get(double x, double y);
    double Get2D(double x, double y);
    double Get3D(double x, double y, double z);
    // Noise that repeats every w along x.
    double Get2DTiledX(double x, double y, double w);

    // Octaves summed at (vec[0], vec[1]); the array is scaled along as scratch. 0 without octaves.
    double perlin_noise_2D(double vec[2]);
    double perlin_noise_3D(double vec[3]);

    // One octave of noise.
    double noise1(double arg);
    double noise2(const double vec[2]);
    double noise3(const double vec[3]);

    // Seeds the engine's random generator with the object's seed and draws the tables.
    void init();
    // Scale to unit length; a zero vector stays zero.
    void normalize2(double v[2]);
    void normalize3(double v[3]);

    int octaves;
    double frequency;
    double amplitude;
    int seed;
    int p[B + B + 2];
    double g3[B + B + 2][3];
    double g2[B + B + 2][2];
    double g1[B + B + 2];
    bool start;
};

} // namespace Facet

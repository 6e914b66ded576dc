/*
 * Appends scene file values to bytes, low byte first, and returns the writer so that calls chain.
 * Floats go out as their IEEE bit patterns. The composite writers (header, record, properties,
 * triangleBlock, meshData) are made only of u8, i32, f32, f64 and text calls, so their layout is
 * exactly that sequence of calls. No count is checked against what follows it.
 */
#include "SceneFileWriter.h"

#include <cstring>

namespace FacetTest {

SceneFileWriter& SceneFileWriter::u8(uint8_t value) {
    bytes += static_cast<char>(value);
    return *this;
}

SceneFileWriter& SceneFileWriter::i32(int32_t value) {
    // Casting to unsigned keeps the shifts well defined for negative values: -2 becomes FE FF FF
    // FF.
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(bits >> shift);
    return *this;
}

SceneFileWriter& SceneFileWriter::f32(float value) {
    int32_t bits;
    // memcpy takes the float's bit pattern without breaking aliasing rules; 1.0f is written as 00
    // 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return i32(bits);
}

SceneFileWriter& SceneFileWriter::f64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>(bits >> shift);
    return *this;
}

SceneFileWriter& SceneFileWriter::text(const std::string& value) {
    // The length is the byte count of value, and no terminator follows the bytes.
    i32(static_cast<int32_t>(value.size()));
    bytes += value;
    return *this;
}

SceneFileWriter& SceneFileWriter::header(double clearR, double clearG, double clearB, double ambientR,
                                         double ambientG, double ambientB, uint8_t lightmapFlag,
                                         int32_t objectCount) {
    // Six doubles (48 bytes), then the one-byte flag and the 4-byte count, give 53. objectCount is
    // written as given, even when it does not match the records that follow.
    f64(clearR).f64(clearG).f64(clearB).f64(ambientR).f64(ambientG).f64(ambientB);
    return u8(lightmapFlag).i32(objectCount);
}

SceneFileWriter& SceneFileWriter::record(int32_t type, double x, double y, double z, double qw, double qx,
                                         double qy, double qz) {
    // The type code comes after the position and rotation, not before them: 7 × 8 + 4 = 60 bytes.
    f64(x).f64(y).f64(z).f64(qw).f64(qx).f64(qy).f64(qz);
    return i32(type);
}

SceneFileWriter& SceneFileWriter::properties(const Properties& props) {
    i32(static_cast<int32_t>(props.size()));
    for (const auto& prop : props) text(prop.first).text(prop.second);
    return *this;
}

SceneFileWriter& SceneFileWriter::triangleBlock(float size) {
    // Two 32-bit ones come first. Then each of the three vertices takes 12 floats and a 32-bit
    // zero (52 bytes), so the block is 8 + 156 = 164 bytes.
    i32(1).i32(1);
    const float corners[3][2] = {{0, 0}, {size, 0}, {0, size}};
    for (const auto& corner : corners) {
        f32(corner[0]).f32(corner[1]).f32(0);
        f32(0).f32(0).f32(1);
        f32(1).f32(1).f32(1).f32(1);
        f32(corner[0] / size).f32(corner[1] / size);
        i32(0);
    }
    return *this;
}

SceneFileWriter& SceneFileWriter::meshData(const std::string& material, double r, double g, double b,
                                           double a, bool withLightmap, int32_t lightmapIndex) {
    // Without withLightmap, no index is written and lightmapIndex is ignored.
    if (withLightmap) i32(lightmapIndex);
    text(material);
    f64(r).f64(g).f64(b).f64(a);
    return triangleBlock();
}

} // namespace FacetTest

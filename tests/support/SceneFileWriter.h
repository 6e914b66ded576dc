// Builds scene file bytes for test fixtures and fuzz seeds: the header, object records, strings,
// properties and small embedded mesh blocks, item by item in the file's little-endian layout, so
// that a test can also write damaged or hostile files on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FacetTest {

class SceneFileWriter {
public:
    // Object type codes of the file.
    static constexpr int32_t MESH = 0;
    static constexpr int32_t CAMERA = 2;
    static constexpr int32_t ENTITY = 3;

    using Properties = std::vector<std::pair<std::string, std::string>>;

    SceneFileWriter& u8(uint8_t value);
    SceneFileWriter& i32(int32_t value);
    SceneFileWriter& f32(float value);
    SceneFileWriter& f64(double value);
    // A 32-bit length, then the bytes (zero bytes included).
    SceneFileWriter& text(const std::string& value);
    // A string whose stored length is length, whatever the bytes that follow.
    SceneFileWriter& textLength(int32_t length) { return i32(length); }

    // Clear colour, ambient colour, lightmap flag and object count: 53 bytes.
    SceneFileWriter& header(double clearR, double clearG, double clearB, double ambientR, double ambientG,
                            double ambientB, uint8_t lightmapFlag, int32_t objectCount);
    // Position, rotation (w first) and the type code of an object record: 60 bytes.
    SceneFileWriter& record(int32_t type, double x = 0, double y = 0, double z = 0, double qw = 1,
                            double qx = 0, double qy = 0, double qz = 0);
    // A property count, then each name and value.
    SceneFileWriter& properties(const Properties& props);
    // A mesh block of type 1 (triangles) with one triangle: (0, 0, 0), (size, 0, 0), (0, size, 0),
    // normals (0, 0, 1), white, texture coordinates from the positions divided by size.
    SceneFileWriter& triangleBlock(float size = 1);

    // The type data of a mesh after its record: the lightmap index when withLightmap, the material
    // name, the colour and a one-triangle block.
    SceneFileWriter& meshData(const std::string& material, double r = 1, double g = 1, double b = 1,
                              double a = 1, bool withLightmap = false, int32_t lightmapIndex = 0);

    std::string bytes;
};

} // namespace FacetTest

// Builds skeleton file and skeleton animation file bytes for test fixtures and fuzz seeds, item by
// item in the files' little-endian layout, so that a test can also write damaged or hostile files on
// purpose.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FacetTest {

class SkeletonFileWriter {
public:
    // One bone of a skeleton file. Rotations are w, x, y, z.
    struct BoneRecord {
        std::string name;
        // -1 writes "no parent" (has-parent 0); anything else writes has-parent 1 and the index.
        int64_t parent = -1;
        float position[3] = {0, 0, 0};
        float scale[3] = {1, 1, 1};
        float rotation[4] = {1, 0, 0, 0};
        float restPosition[3] = {0, 0, 0};
        float restScale[3] = {1, 1, 1};
        float restRotation[4] = {1, 0, 0, 0};
    };

    // One curve of an animation track: its kind and its points as (value, x) pairs.
    struct Curve {
        uint32_t kind;
        std::vector<std::pair<float, float>> points;
    };

    // One track: the bone index and its curves.
    struct Track {
        uint32_t boneIndex;
        std::vector<Curve> curves;
    };

    SkeletonFileWriter& u32(uint32_t value);
    SkeletonFileWriter& f32(float value);
    // A 32-bit length, then the bytes (zero bytes included).
    SkeletonFileWriter& text(const std::string& value);

    // A bone record without the count before it.
    SkeletonFileWriter& bone(const BoneRecord& record);
    // The bone count, then every record.
    SkeletonFileWriter& skeleton(const std::vector<BoneRecord>& records);

    // A curve record, a track record, and a whole animation file (duration, track count, tracks).
    SkeletonFileWriter& curve(const Curve& value);
    SkeletonFileWriter& track(const Track& value);
    SkeletonFileWriter& animation(float duration, const std::vector<Track>& tracks);

    std::string bytes;
};

} // namespace FacetTest

/*
 * Appends skeleton and animation values to bytes as unsigned 32-bit integers and floats, low byte
 * first. The writers nest: skeleton writes bones, and animation writes tracks, which write curves.
 * Each writes its count from the vector's size just before the items, so those counts always
 * match. A lone bone or curve call writes no count, so a test can make one disagree.
 */
#include "SkeletonFileWriter.h"

#include <cstring>

namespace FacetTest {

SkeletonFileWriter& SkeletonFileWriter::u32(uint32_t value) {
    // 258 is written as 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
    return *this;
}

SkeletonFileWriter& SkeletonFileWriter::f32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return u32(bits);
}

SkeletonFileWriter& SkeletonFileWriter::text(const std::string& value) {
    u32(static_cast<uint32_t>(value.size()));
    bytes += value;
    return *this;
}

// After the name and the parent part come six arrays in their declared order: 3 + 3 + 4 + 3 + 3 +
// 4 = 20 floats, or 80 bytes.
SkeletonFileWriter& SkeletonFileWriter::bone(const BoneRecord& record) {
    text(record.name);
    if (record.parent == -1) {
        u32(0);
    } else {
        // The cast wraps any other value. A parent of -2 is written as 0xFFFFFFFE, which lets
        // tests write out-of-range indices.
        u32(1).u32(static_cast<uint32_t>(record.parent));
    }
    for (float v : record.position) f32(v);
    for (float v : record.scale) f32(v);
    for (float v : record.rotation) f32(v);
    for (float v : record.restPosition) f32(v);
    for (float v : record.restScale) f32(v);
    for (float v : record.restRotation) f32(v);
    return *this;
}

SkeletonFileWriter& SkeletonFileWriter::skeleton(const std::vector<BoneRecord>& records) {
    u32(static_cast<uint32_t>(records.size()));
    for (const BoneRecord& record : records) bone(record);
    return *this;
}

SkeletonFileWriter& SkeletonFileWriter::curve(const Curve& value) {
    u32(value.kind).u32(static_cast<uint32_t>(value.points.size()));
    // Each point is written first member then second, in the order stored.
    for (const auto& point : value.points) f32(point.first).f32(point.second);
    return *this;
}

SkeletonFileWriter& SkeletonFileWriter::track(const Track& value) {
    u32(value.boneIndex).u32(static_cast<uint32_t>(value.curves.size()));
    for (const Curve& c : value.curves) curve(c);
    return *this;
}

SkeletonFileWriter& SkeletonFileWriter::animation(float duration, const std::vector<Track>& tracks) {
    // The duration comes before the track count.
    f32(duration).u32(static_cast<uint32_t>(tracks.size()));
    for (const Track& t : tracks) track(t);
    return *this;
}

} // namespace FacetTest

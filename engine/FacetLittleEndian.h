// The little-endian numbers of the engine's binary files (meshes, scenes, skeletons and animations,
// and the directories of ZIP archives) and the length probe their readers share: a reader of outside bytes refuses a count that the rest of
// the file cannot hold before it makes room for it.
#pragma once

#include <cstdint>

class OSFILE;

namespace Facet {

inline uint32_t littleUint16(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}

inline uint32_t littleUint32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The bytes between the file's position and its end, the position left where it was; -1 when the
// file cannot say (reads then stop at the end of the file).
int64_t bytesToEnd(OSFILE* file);

// Whether count bytes can still follow when left are known to remain (left -1: not known, always).
inline bool bytesFit(uint64_t count, int64_t left) {
    return left < 0 || count <= static_cast<uint64_t>(left);
}

} // namespace Facet

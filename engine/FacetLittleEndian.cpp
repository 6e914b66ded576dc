/*
 * Measures the bytes left after a file's position by seeking to the end and back; -1 when the
 * position cannot be read or restored.
 */
#include "FacetLittleEndian.h"

#include <cstdio>

#include "OSBasics.h"

namespace Facet {

int64_t bytesToEnd(OSFILE* file) {
    const int32_t start = OSBasics::tell(file);
    if (start < 0) return -1;
    OSBasics::seek(file, 0, SEEK_END);
    const int32_t end = OSBasics::tell(file);
    OSBasics::seek(file, start, SEEK_SET);
    if (OSBasics::tell(file) != start || end < start) return -1;
    return int64_t(end) - start;
}

} // namespace Facet

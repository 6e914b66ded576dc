// An owned byte buffer filled from a whole file or from a string and written back to a file; scripts
// use it through the binding. Files go through the file layer (search path first, else the disk).
#pragma once

#include <cstdint>

#include "FacetString.h"

namespace Facet {

class Data {
public:
    Data();
    ~Data();
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    // The bytes; null when nothing was ever loaded.
    char* getData() const { return data; }

    // Replaces the buffer with the whole file. False, with a log line, when the file cannot be
    // opened, read or held in memory; the buffer then stays as it was.
    bool loadFromFile(const String& fileName);
    // Writes the buffer to the file. False, with a log line, when it cannot be opened, written or
    // closed.
    bool saveToFile(const String& fileName) const;
    // The string's bytes in that encoding, without a terminating NUL (empty for an encoding other
    // than 0).
    void setFromString(const String& str, int encoding);
    // The buffer's bytes up to the first NUL as a String of that encoding.
    String getAsString(int encoding) const;

    int32_t dataSize;
    char* data;
};

} // namespace Facet

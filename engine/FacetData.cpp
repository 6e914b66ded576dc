/*
 * Holds one heap buffer and its byte count, moved in and out whole through the OS file layer. Each
 * load or set frees the old buffer, and the destructor frees the last one.
 */
#include "FacetData.h"

#include <cstring>

#include "FacetLogger.h"
#include "OSBasics.h"

namespace Facet {

Data::Data() : dataSize(0), data(nullptr) {}

Data::~Data() {
    delete[] data;
}

bool Data::loadFromFile(const String& fileName) {
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) {
        Logger::log("Could not open data file %s\n", fileName.c_str());
        return false;
    }
    // Filled by readWholeFile only when it returns bytes.
    int32_t size;
    char* bytes = OSBasics::readWholeFile(file, size);
    OSBasics::close(file);
    if (!bytes) {
        Logger::log("Could not read data file %s\n", fileName.c_str());
        return false;
    }
    // The old buffer is freed only after the read succeeds, so a failed load leaves it untouched.
    delete[] data;
    data = bytes;
    dataSize = size;
    return true;
}

bool Data::saveToFile(const String& fileName) const {
    OSFILE* file = OSBasics::open(fileName, "wb");
    if (!file) {
        Logger::log("Could not open data file %s for writing\n", fileName.c_str());
        return false;
    }
    if (!OSBasics::writeAndClose(file, data, static_cast<uint32_t>(dataSize))) {
        Logger::log("Could not write data file %s\n", fileName.c_str());
        return false;
    }
    return true;
}

void Data::setFromString(const String& str, int encoding) {
    delete[] data;
    dataSize = static_cast<int32_t>(str.getDataSizeWithEncoding(encoding));
    // Runs even when the size is 0, so data is never null after this call.
    data = new char[static_cast<size_t>(dataSize)];
    if (dataSize > 0) std::memcpy(data, str.getDataWithEncoding(encoding), static_cast<size_t>(dataSize));
}

String Data::getAsString(int encoding) const {
    // The std::string copies exactly dataSize bytes and adds a NUL, so c_str() below is terminated
    // even though the buffer is not.
    std::string terminated(data ? data : "", data ? static_cast<size_t>(dataSize) : 0);
    String result;
    result.setDataWithEncoding(terminated.c_str(), encoding);
    return result;
}

} // namespace Facet

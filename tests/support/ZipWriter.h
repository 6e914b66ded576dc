// Builds small ZIP archives in memory for test fixtures: stored or deflated entries (zlib), CRC-32
// from zlib. Writes no extra fields, comments, ZIP64 records or encryption; times are fixed.
#pragma once

#include <string>
#include <vector>

namespace FacetTest {

class ZipWriter {
public:
    enum class Method { Stored, Deflated };

    // Adds a file entry under its archive path (forward slashes, no leading "/").
    void addFile(const std::string& name, const std::string& bytes, Method method = Method::Stored);
    // Adds an explicit folder entry ("name/"); folders are also implied by file paths.
    void addFolder(const std::string& name);

    // The whole archive: local entries, central directory and end record.
    std::string bytes() const;
    // Writes bytes() to a file; false when it cannot be written.
    bool writeTo(const std::string& path) const;

private:
    struct Entry {
        std::string name;
        std::string stored;
        unsigned long crc;
        size_t size;
        unsigned short method;
    };
    std::vector<Entry> entries;
};

} // namespace FacetTest

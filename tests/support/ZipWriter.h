// Builds small ZIP archives in memory for test fixtures: stored or deflated entries (zlib), CRC-32
// from zlib. Writes no extra fields, comments, ZIP64 records or encryption; times are fixed. Also
// the archive search path that such fixtures are mounted on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace FacetTest {

class ZipWriter {
public:
    enum class Method { Stored, Deflated };
    // How a damaged entry's deflated data breaks off halfway through the file: Cut ends the data
    // there; BadBlock goes on with a block of the reserved type, which no inflater accepts.
    enum class Damage { Cut, BadBlock };

    // Adds a file entry under its archive path (forward slashes, no leading "/").
    void addFile(const std::string& name, const std::string& bytes, Method method = Method::Stored);
    // Adds a deflated entry whose data is damaged halfway, while its headers still give the whole
    // file's sizes and CRC-32, as an archive damaged after it was written does.
    void addDamagedFile(const std::string& name, const std::string& bytes, Damage damage);
    // Adds a deflated entry of size zero bytes, made of one compressed megabyte repeated, so that an
    // entry that inflates to gigabytes takes milliseconds and about a thousandth of its size to build.
    void addZeros(const std::string& name, uint32_t size);
    // Adds a stored entry whose headers declare extra bytes more than it holds (its CRC-32 is the
    // bytes'), so that a reader trusting them runs on into what follows it in the archive.
    void addOverstatedFile(const std::string& name, const std::string& bytes, uint32_t extra);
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
        // Declared beyond the stored bytes.
        uint32_t overstated = 0;
    };
    std::vector<Entry> entries;
};

// PhysicsFS initialised for the lifetime of the object and shut down afterwards, even when a test
// stops early, so that every test starts with an empty search path.
class SearchPathSession {
public:
    SearchPathSession();
    ~SearchPathSession();
    SearchPathSession(const SearchPathSession&) = delete;
    SearchPathSession& operator=(const SearchPathSession&) = delete;

    // Appends a folder or an archive (any file name) to the search path; false with the library's
    // reason in error() when it cannot be mounted.
    bool mount(const std::string& path);
    bool unmount(const std::string& path);
    bool initialised() const { return running; }
    std::string error() const;

private:
    bool running;
};

} // namespace FacetTest

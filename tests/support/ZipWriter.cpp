/*
 * Assembles a ZIP archive in memory from a list of entries: each add method sets an entry's
 * CRC-32, declared size, method and stored bytes, some of them deliberately inconsistent. bytes()
 * then lays the entries out as local headers with their data, followed by a central directory
 * pointing back at each header and the end record. Deflated data comes from one-shot zlib calls.
 * SearchPathSession wraps PhysicsFS initialisation and mounting for the tests that read such
 * archives.
 */
#include "ZipWriter.h"

#include <cstdint>
#include <fstream>
#include <physfs.h>
#include <stdexcept>
#include <zlib.h>

namespace FacetTest {

namespace {

// Writes little-endian, as every ZIP field is: put32 of 0x12345678 emits the bytes 78 56 34 12.
void put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Raw deflate (no zlib header), as ZIP method 8 stores it. With Z_FULL_FLUSH the stream stays open
// and ends on a byte boundary, where another block may follow.
std::string deflateRaw(const std::string& bytes, int flush = Z_FINISH) {
    z_stream stream{};
    // Window bits of -15 select raw mode with the largest window, and memory level 8 is zlib's
    // default.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The flush marker is an empty stored block: five bytes beyond the bound.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // A single call must consume all input into the preallocated buffer; with Z_FINISH it must
    // report the stream's end, and with a flush only Z_OK.
    int result = deflate(&stream, flush);
    deflateEnd(&stream);
    if (result != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || stream.avail_in != 0)
        throw std::runtime_error("deflate failed");
    out.resize(stream.total_out);
    return out;
}

const uint32_t kDosTime = 0;                        // 00:00:00
const uint32_t kDosDate = (40 << 9) | (1 << 5) | 1; // 2020-01-01

} // namespace

void ZipWriter::addFile(const std::string& name, const std::string& bytes, Method method) {
    Entry entry;
    entry.name = name;
    // The CRC-32 and the size are those of the uncompressed bytes, whatever the method.
    entry.crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    entry.size = bytes.size();
    entry.method = method == Method::Deflated ? 8 : 0;
    entry.stored = method == Method::Deflated ? deflateRaw(bytes) : bytes;
    entries.push_back(entry);
}

void ZipWriter::addDamagedFile(const std::string& name, const std::string& bytes, Damage damage) {
    addFile(name, bytes, Method::Deflated);
    std::string& stored = entries.back().stored;
    if (damage == Damage::Cut) {
        // Keeps the first half of the compressed data, for example 500 of 1000 bytes, so an
        // inflater runs out of input.
        stored.resize(stored.size() / 2);
    } else {
        // The first half of the file, then a final block of type 3 (bits 1 1 after the final bit).
        stored = deflateRaw(bytes.substr(0, bytes.size() / 2), Z_FULL_FLUSH) + '\x07';
    }
}

void ZipWriter::addZeros(const std::string& name, uint32_t size) {
    const uint32_t kChunk = 1 << 20;
    // After a full flush the deflater starts afresh, so each flushed chunk's bytes stand alone and
    // the same bytes may follow each other; an empty final block ends the stream.
    const uint32_t restSize = size % kChunk;
    const std::string zeros(kChunk, '\0');
    const std::string chunk = deflateRaw(zeros, Z_FULL_FLUSH);
    const std::string rest = deflateRaw(zeros.substr(0, restSize), Z_FULL_FLUSH);
    auto zerosCrc = [&zeros](uint32_t length) {
        return crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), length);
    };
    const uLong chunkCrc = zerosCrc(kChunk);
    Entry entry;
    entry.name = name;
    entry.crc = 0;
    // For a size of 2,621,440 the loop appends two copies of the chunk and restSize is 524,288; a
    // size of 0 appends none, and the empty rest leaves the CRC-32 at 0.
    for (uint32_t i = 0; i < size / kChunk; i++) {
        entry.stored += chunk;
        // crc32_combine extends the running CRC-32 as if kChunk more zeros had been hashed,
        // without rehashing them.
        entry.crc = crc32_combine(entry.crc, chunkCrc, kChunk);
    }
    entry.stored += rest;
    entry.crc = crc32_combine(entry.crc, zerosCrc(restSize), restSize);
    // The bytes 03 00 form a final fixed-Huffman block that holds only its end code, which closes
    // the stream.
    entry.stored += std::string("\x03\x00", 2);
    entry.size = size;
    entry.method = 8;
    entries.push_back(entry);
}

void ZipWriter::addOverstatedFile(const std::string& name, const std::string& bytes, uint32_t extra) {
    addFile(name, bytes, Method::Stored);
    // Both declared sizes grow by extra, since bytes() adds overstated to the compressed size,
    // while the CRC-32 stays that of the real bytes.
    entries.back().size += extra;
    entries.back().overstated = extra;
}

void ZipWriter::addFolder(const std::string& name) {
    Entry entry;
    // "assets" becomes "assets/"; a name that already ends in a slash, or is empty, is kept as it
    // is, and bytes() does not treat an empty name as a folder.
    entry.name = name.empty() || name.back() == '/' ? name : name + "/";
    entry.crc = 0;
    entry.size = 0;
    entry.method = 0;
    entries.push_back(entry);
}

std::string ZipWriter::bytes() const {
    std::string out;
    std::string central;
    for (const Entry& entry : entries) {
        // The local header's offset is taken before the header is written, for the central record
        // to point at.
        uint32_t offset = static_cast<uint32_t>(out.size());
        bool isFolder = !entry.name.empty() && entry.name.back() == '/';
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, entry.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, static_cast<uint32_t>(entry.crc));
        // Compressed size, then uncompressed size; both are truncated to 32 bits.
        put32(out, static_cast<uint32_t>(entry.stored.size() + entry.overstated));
        put32(out, static_cast<uint32_t>(entry.size));
        put16(out, static_cast<uint32_t>(entry.name.size()));
        put16(out, 0);
        out += entry.name;
        out += entry.stored;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, entry.method);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, static_cast<uint32_t>(entry.crc));
        put32(central, static_cast<uint32_t>(entry.stored.size() + entry.overstated));
        put32(central, static_cast<uint32_t>(entry.size));
        put16(central, static_cast<uint32_t>(entry.name.size()));
        put16(central, 0);                   // extra field length
        put16(central, 0);                   // comment length
        put16(central, 0);                   // disk number
        put16(central, 0);                   // internal attributes
        put32(central, isFolder ? 0x10 : 0); // external attributes: the MS-DOS folder bit
        put32(central, offset);
        central += entry.name;
    }
    uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

bool ZipWriter::writeTo(const std::string& path) const {
    std::ofstream file(path, std::ios::binary);
    std::string archive = bytes();
    file.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    file.close();
    // The stream's state after close reflects a failed open, write or close.
    return static_cast<bool>(file);
}

// A failed initialisation leaves running false, so the destructor skips deinit.
SearchPathSession::SearchPathSession() : running(PHYSFS_init(nullptr) != 0) {}

SearchPathSession::~SearchPathSession() {
    if (running) PHYSFS_deinit();
}

bool SearchPathSession::mount(const std::string& path) {
    // The final 1 appends the path to the end of the search path rather than the front.
    return PHYSFS_mount(path.c_str(), nullptr, 1) != 0;
}

bool SearchPathSession::unmount(const std::string& path) {
    return PHYSFS_unmount(path.c_str()) != 0;
}

std::string SearchPathSession::error() const {
    return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

} // namespace FacetTest

#include "OSBasics.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <zlib.h>

#include "FacetLittleEndian.h"
#include "FacetLogger.h"

using Facet::String;

namespace {

enum class SearchPathItem { None, File, Folder };

// What the name is on the archive search path. PhysicsFS must not be asked anything before it is
// initialised (its lock does not exist yet), and then nothing is on the search path.
SearchPathItem searchPathItem(const char* name) {
    if (!PHYSFS_isInit() || !PHYSFS_exists(name)) return SearchPathItem::None;
    PHYSFS_Stat stat;
    if (!PHYSFS_stat(name, &stat)) return SearchPathItem::None;
    return stat.filetype == PHYSFS_FILETYPE_DIRECTORY ? SearchPathItem::Folder : SearchPathItem::File;
}

bool isListed(const char* name, bool showHidden) {
    if (name[0] == '.' && !showHidden) return false;
    return std::strcmp(name, "..") != 0;
}

// Path lengths as the Windows layer's buffers allowed them.
constexpr size_t kLongestSearchPathFolder = 127;
constexpr size_t kLongestDiskFolder = 4095;

// Whether parseFolder lists the path from the search path rather than the disk.
bool listedFromSearchPath(const String& path) {
    return path.size() <= kLongestSearchPathFolder && searchPathItem(path.c_str()) == SearchPathItem::Folder;
}

// The file's whole length in 64 bits, so that a length past the 32-bit positions of seek and tell
// is seen as what it is; -1 when it cannot be taken.
int64_t wholeLength(OSFILE* file) {
    switch (file->fileType) {
    case OSFILE::TYPE_DISK: {
        struct stat info;
        if (fstat(fileno(file->file), &info) == 0 && S_ISREG(info.st_mode)) return info.st_size;
        // Not a plain file: its length is where the stream ends.
        if (fseeko(file->file, 0, SEEK_END) != 0) return -1;
        return ftello(file->file);
    }
    case OSFILE::TYPE_ARCHIVE:
        // An archive entry's length comes from the archive's directory; seeking to its end would
        // stop early, without an error, where damaged data ends.
        return PHYSFS_fileLength(file->physFSFile);
    }
    return -1;
}

bool rewindWhole(OSFILE* file) {
    if (file->fileType == OSFILE::TYPE_DISK) return fseeko(file->file, 0, SEEK_SET) == 0;
    return PHYSFS_seek(file->physFSFile, 0) != 0;
}

// Reads until length bytes have arrived or the file gives no more; the count that arrived.
int64_t readUpTo(OSFILE* file, char* bytes, int64_t length) {
    int64_t got = 0;
    while (got < length) {
        int64_t step;
        if (file->fileType == OSFILE::TYPE_DISK)
            step = static_cast<int64_t>(
                std::fread(bytes + got, 1, static_cast<size_t>(length - got), file->file));
        else
            step = PHYSFS_readBytes(file->physFSFile, bytes + got, static_cast<PHYSFS_uint64>(length - got));
        if (step <= 0) break;
        got += step;
    }
    return got;
}

// What a ZIP archive's central directory declares for one file.
struct ZipEntryRecord {
    uint32_t crc;
    uint32_t size;
    uint32_t compressedSize;
    uint32_t method;
    // Where the entry's local header starts; its data lies between there and the directory.
    uint32_t offset;
};

using Facet::littleUint16;
using Facet::littleUint32;

// The files of a ZIP archive on the disk by name, as its central directory declares them; empty
// when the file is no ZIP archive this reader understands (no end record, ZIP64 or a directory that
// runs outside the file), so that nothing is checked against it.
std::unordered_map<std::string, ZipEntryRecord> readZipDirectory(FILE* archive, int64_t archiveSize,
                                                                  uint32_t& directoryStart) {
    std::unordered_map<std::string, ZipEntryRecord> files;
    // The end record is 22 bytes plus a comment of at most 65535.
    const int64_t tailSize = std::min<int64_t>(archiveSize, 22 + 65535);
    std::string tail(static_cast<size_t>(tailSize), '\0');
    if (tailSize < 22 || fseeko(archive, archiveSize - tailSize, SEEK_SET) != 0 ||
        std::fread(&tail[0], 1, tail.size(), archive) != tail.size())
        return files;
    const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
    int64_t end = tailSize - 22;
    while (end >= 0 && littleUint32(t + end) != 0x06054b50) end--;
    if (end < 0) return files;
    const uint32_t count = littleUint16(t + end + 10);
    const uint32_t directorySize = littleUint32(t + end + 12);
    const uint32_t directoryOffset = littleUint32(t + end + 16);
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF ||
        static_cast<int64_t>(directoryOffset) + directorySize > archiveSize)
        return files;
    directoryStart = directoryOffset;
    std::string directory(directorySize, '\0');
    if (fseeko(archive, directoryOffset, SEEK_SET) != 0 ||
        std::fread(&directory[0], 1, directory.size(), archive) != directory.size())
        return files;
    const auto* d = reinterpret_cast<const unsigned char*>(directory.data());
    size_t at = 0;
    while (at + 46 <= directory.size() && littleUint32(d + at) == 0x02014b50) {
        const size_t nameLength = littleUint16(d + at + 28);
        const size_t recordLength = 46 + nameLength + littleUint16(d + at + 30) + littleUint16(d + at + 32);
        if (at + recordLength > directory.size()) break;
        const uint32_t size = littleUint32(d + at + 24);
        // ZIP64 sizes live in an extra field this reader does not follow.
        const uint32_t compressedSize = littleUint32(d + at + 20);
        const uint32_t offset = littleUint32(d + at + 42);
        if (size != 0xFFFFFFFF && compressedSize != 0xFFFFFFFF && offset != 0xFFFFFFFF)
            files.emplace(std::string(directory, at + 46, nameLength),
                          ZipEntryRecord{littleUint32(d + at + 16), size, compressedSize, littleUint16(d + at + 10),
                                         offset});
        at += recordLength;
    }
    return files;
}

// The central directories read so far, by the archive's name on the search path; a directory is
// read again when its archive's file changed.
struct ZipDirectoryCache {
    struct Archive {
        dev_t device;
        ino_t inode;
        off_t size;
        decltype(stat::st_mtim) modified;
        uint32_t directoryStart;
        std::unordered_map<std::string, ZipEntryRecord> files;
    };
    std::mutex lock;
    std::map<std::string, Archive> archives;
};

ZipDirectoryCache& zipDirectories() {
    static ZipDirectoryCache cache;
    return cache;
}

// The name as the archive stores it: no leading "/", no empty parts.
std::string archiveEntryName(const char* name) {
    std::string path;
    for (const char* p = name; *p; p++)
        if (*p != '/' || (!path.empty() && path.back() != '/')) path += *p;
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// What the ZIP archive a file of the search path comes from declares for it, with the archive's
// name and where its central directory starts; `known` false when the file comes from a folder or an
// archive that declares nothing for it.
struct ArchiveDeclaration {
    bool known = false;
    ZipEntryRecord record;
    std::string archiveName;
    uint32_t directoryStart = 0;
};

ArchiveDeclaration archiveDeclaration(const char* name) {
    ArchiveDeclaration declared;
    const char* realName = PHYSFS_getRealDir(name);
    if (!realName) return declared;
    struct stat info;
    if (stat(realName, &info) != 0 || !S_ISREG(info.st_mode)) return declared;
    ZipDirectoryCache& cache = zipDirectories();
    std::lock_guard<std::mutex> guard(cache.lock);
    // A game mounts a handful of archives; a program that mounts many in turn reads them again.
    if (cache.archives.size() >= 64 && !cache.archives.count(realName)) cache.archives.clear();
    ZipDirectoryCache::Archive& archive = cache.archives[realName];
    if (archive.device != info.st_dev || archive.inode != info.st_ino || archive.size != info.st_size ||
        archive.modified.tv_sec != info.st_mtim.tv_sec || archive.modified.tv_nsec != info.st_mtim.tv_nsec) {
        archive.files.clear();
        archive.directoryStart = 0;
        if (FILE* stream = std::fopen(realName, "rb")) {
            archive.files = readZipDirectory(stream, info.st_size, archive.directoryStart);
            std::fclose(stream);
        }
        archive.device = info.st_dev;
        archive.inode = info.st_ino;
        archive.size = info.st_size;
        archive.modified = info.st_mtim;
    }
    auto found = archive.files.find(archiveEntryName(name));
    if (found == archive.files.end()) return declared;
    declared.known = true;
    declared.record = found->second;
    declared.archiveName = realName;
    declared.directoryStart = archive.directoryStart;
    return declared;
}

// Deflate writes at least two bits for every 258 bytes it restores.
constexpr int64_t kLargestDeflateRatio = 1032;

// Whether an archive entry of that length can be what its archive declares, judged before any of
// it is read or room for it is made: the length the directory gives, data that lies inside the
// archive before its directory, stored data as long as the file and deflated data that could
// inflate to it. Sets why otherwise.
bool plausibleArchiveEntry(const ArchiveDeclaration& declared, int64_t length, std::string& why) {
    if (!declared.known) return true;
    const ZipEntryRecord& record = declared.record;
    const int64_t compressed = record.compressedSize;
    bool plausible = length == record.size && record.offset + compressed <= declared.directoryStart;
    if (record.method == 0) plausible = plausible && compressed == length;
    if (record.method == 8) plausible = plausible && length <= compressed * kLargestDeflateRatio + 1024;
    if (!plausible)
        why = std::to_string(length) + " bytes cannot come from the " + std::to_string(compressed) +
              " its archive " + declared.archiveName + " holds for it: the entry is damaged";
    return plausible;
}

// Whether the bytes read for a file of the search path are what its ZIP archive declares (their
// CRC-32); true when the archive declares nothing for it. Sets why otherwise.
bool matchesArchiveDirectory(const ArchiveDeclaration& declared, const char* bytes, int64_t length,
                             std::string& why) {
    if (!declared.known) return true;
    // A whole-file read is shorter than INT32_MAX bytes (readableLength): one call covers it.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(length));
    if (crc != declared.record.crc) {
        why = "its bytes are not the ones its archive " + declared.archiveName +
              " declares (their CRC-32 differs): the entry is damaged";
        return false;
    }
    return true;
}

// The length of a file that may be read whole, the file rewound to its start; -1 and the reason
// when it cannot be taken or is more than one buffer of the engine's 32-bit sizes holds. A file of
// an archive is judged by what the archive declares for it.
int64_t readableLength(OSFILE* file, const ArchiveDeclaration& declared, std::string& why) {
    const int64_t length = wholeLength(file);
    if (length < 0 || !rewindWhole(file)) {
        why = "its length cannot be taken";
        return -1;
    }
    // The buffer's size, with the zero after the last byte, must fit the engine's 32-bit sizes.
    if (length >= INT32_MAX) {
        why = std::to_string(length) + " bytes are more than one buffer holds";
        return -1;
    }
    if (!plausibleArchiveEntry(declared, length, why)) return -1;
    return length;
}

// What the archive a file comes from declares for it; nothing for a file on the disk.
ArchiveDeclaration declarationOf(OSFILE* file) {
    return file->fileType == OSFILE::TYPE_ARCHIVE ? archiveDeclaration(file->fileName.c_str())
                                                  : ArchiveDeclaration();
}

// Reads the file's length bytes into place and checks them against the archive they come from.
bool readExactly(OSFILE* file, const ArchiveDeclaration& declared, char* bytes, int64_t length,
                 std::string& why) {
    const int64_t got = readUpTo(file, bytes, length);
    if (got != length) {
        why = std::to_string(got) + " of its " + std::to_string(length) +
              " bytes arrived (the file is damaged or was cut short)";
        return false;
    }
    return matchesArchiveDirectory(declared, bytes, length, why);
}

// A record for a handle of the search path; null for a null handle.
OSFILE* archiveFile(PHYSFS_File* handle, const String& filename) {
    if (!handle) return nullptr;
    OSFILE* file = new OSFILE();
    file->fileType = OSFILE::TYPE_ARCHIVE;
    file->physFSFile = handle;
    file->fileName = filename;
    return file;
}

// A record for the disk file opened with the mode; null when it cannot be opened or is a folder.
OSFILE* diskFile(const String& filename, const char* mode) {
    FILE* stream = std::fopen(filename.c_str(), mode);
    if (!stream) return nullptr;
    // fopen opens a folder for reading here, where the Windows runtime refused it.
    struct stat info;
    if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    OSFILE* file = new OSFILE();
    file->fileType = OSFILE::TYPE_DISK;
    file->file = stream;
    file->fileName = filename;
    return file;
}

bool isReadable(const OSFILE* file) {
    return file && (file->fileType == OSFILE::TYPE_DISK || file->fileType == OSFILE::TYPE_ARCHIVE);
}

} // namespace

void OSFILE::debugDump() {
    int32_t position = OSBasics::tell(this);
    OSBasics::seek(this, 0, SEEK_SET);
    char byte;
    while (OSBasics::read(&byte, 1, 1, this) > 0) std::fputc(byte, stdout);
    OSBasics::seek(this, position, SEEK_SET);
}

OSFileEntry::OSFileEntry(const String& path, const String& name, int32_t type) : type(type) {
    init(path, name, type);
}

OSFileEntry::OSFileEntry(const String& fullPath, int32_t type) : type(type) {
    std::vector<String> parts = fullPath.split("/");
    if (parts.size() < 2) return;
    String path = parts[0];
    for (size_t i = 1; i + 1 < parts.size(); i++) path += String("/") + parts[i];
    init(path, parts.back(), type);
}

void OSFileEntry::init(const String& path, const String& name, int32_t type) {
    basePath = path;
    fullPath = path + "/" + name;
    this->name = name;
    this->type = type;
    String::size_type dot = name.rfind(".");
    if (dot != String::npos) {
        extension = name.substr(dot + 1);
        nameWithoutExtension = name.substr(0, dot);
    } else {
        extension = "";
        nameWithoutExtension = name;
    }
}

OSFILE* OSBasics::open(const String& filename, const String& opts) {
    const std::string& mode = opts.getSTLString();
    if (searchPathItem(filename.c_str()) == SearchPathItem::File) {
        PHYSFS_File* handle;
        if (mode.find('a') != std::string::npos)
            handle = PHYSFS_openAppend(filename.c_str());
        else if (mode.find('w') != std::string::npos)
            handle = PHYSFS_openWrite(filename.c_str());
        else
            handle = PHYSFS_openRead(filename.c_str());
        if (!handle) std::printf("Error opening file from archive (%s)\n", filename.c_str());
        return archiveFile(handle, filename);
    }

    return diskFile(filename, opts.c_str());
}

OSFILE* OSBasics::openFromDisk(const String& filename) {
    return diskFile(filename, "rb");
}

int32_t OSBasics::close(OSFILE* file) {
    if (!file) return 0;
    int32_t result = 0;
    switch (file->fileType) {
    case OSFILE::TYPE_DISK:
        result = std::fclose(file->file);
        break;
    case OSFILE::TYPE_ARCHIVE:
        result = PHYSFS_close(file->physFSFile);
        break;
    }
    delete file;
    return result;
}

int32_t OSBasics::read(void* ptr, uint32_t size, uint32_t count, OSFILE* file) {
    if (!file) return 0;
    switch (file->fileType) {
    case OSFILE::TYPE_DISK:
        return static_cast<int32_t>(std::fread(ptr, size, count, file->file));
    case OSFILE::TYPE_ARCHIVE: {
        if (size == 0) return 0;
        PHYSFS_sint64 bytes =
            PHYSFS_readBytes(file->physFSFile, ptr, static_cast<PHYSFS_uint64>(size) * count);
        return bytes < 0 ? -1 : static_cast<int32_t>(bytes / size);
    }
    }
    return 0;
}

int32_t OSBasics::write(const void* ptr, uint32_t size, uint32_t count, OSFILE* file) {
    if (!file) return 0;
    switch (file->fileType) {
    case OSFILE::TYPE_DISK:
        return static_cast<int32_t>(std::fwrite(ptr, size, count, file->file));
    case OSFILE::TYPE_ARCHIVE: {
        if (size == 0) return 0;
        PHYSFS_sint64 bytes =
            PHYSFS_writeBytes(file->physFSFile, ptr, static_cast<PHYSFS_uint64>(size) * count);
        return bytes < 0 ? -1 : static_cast<int32_t>(bytes / size);
    }
    }
    return 0;
}

int32_t OSBasics::seek(OSFILE* file, int32_t offset, int origin) {
    if (!file) return 0;
    switch (file->fileType) {
    case OSFILE::TYPE_DISK:
        return std::fseek(file->file, offset, origin);
    case OSFILE::TYPE_ARCHIVE: {
        PHYSFS_sint64 position;
        switch (origin) {
        case SEEK_SET:
            position = offset;
            break;
        case SEEK_CUR:
            position = PHYSFS_tell(file->physFSFile) + offset;
            break;
        case SEEK_END:
            // A positive offset counts back from the end, as the Windows layer did.
            position = PHYSFS_fileLength(file->physFSFile) - offset;
            break;
        default:
            return 0;
        }
        if (position < 0) return 0;
        return PHYSFS_seek(file->physFSFile, static_cast<PHYSFS_uint64>(position));
    }
    }
    return 0;
}

int32_t OSBasics::tell(OSFILE* file) {
    if (!file) return 0;
    switch (file->fileType) {
    case OSFILE::TYPE_DISK:
        return static_cast<int32_t>(std::ftell(file->file));
    case OSFILE::TYPE_ARCHIVE:
        return static_cast<int32_t>(PHYSFS_tell(file->physFSFile));
    }
    return 0;
}

char* OSBasics::readWholeFile(OSFILE* file, int32_t& size) {
    size = 0;
    if (!isReadable(file)) return nullptr;
    std::string why;
    const ArchiveDeclaration declared = declarationOf(file);
    const int64_t length = readableLength(file, declared, why);
    char* bytes = nullptr;
    if (length >= 0) {
        bytes = new (std::nothrow) char[static_cast<size_t>(length) + 1];
        if (!bytes) why = "no memory for " + std::to_string(length) + " bytes";
    }
    if (bytes && !readExactly(file, declared, bytes, length, why)) {
        delete[] bytes;
        bytes = nullptr;
    }
    if (!bytes) {
        Facet::Logger::log("Could not read %s: %s\n", file->fileName.c_str(), why.c_str());
        return nullptr;
    }
    bytes[length] = 0;
    size = static_cast<int32_t>(length);
    return bytes;
}

bool OSBasics::readWholeFile(OSFILE* file, std::string& bytes, std::string* refusal) {
    bytes.clear();
    if (!isReadable(file)) return false;
    std::string why;
    const ArchiveDeclaration declared = declarationOf(file);
    const int64_t length = readableLength(file, declared, why);
    bool read = false;
    if (length >= 0) {
        try {
            // Room for a few bytes more, so that a reader that ends the text with padding (the
            // XML parser does) keeps it in place instead of copying it.
            bytes.reserve(static_cast<size_t>(length) + 16);
            bytes.resize(static_cast<size_t>(length));
            read = readExactly(file, declared, &bytes[0], length, why);
        } catch (const std::bad_alloc&) {
            why = "no memory for " + std::to_string(length) + " bytes";
        }
    }
    if (read) return true;
    std::string().swap(bytes);
    if (refusal)
        *refusal = why;
    else
        Facet::Logger::log("Could not read %s: %s\n", file->fileName.c_str(), why.c_str());
    return false;
}

OSFILE* OSBasics::openFromSearchPath(const String& filename) {
    if (searchPathItem(filename.c_str()) != SearchPathItem::File) return nullptr;
    return archiveFile(PHYSFS_openRead(filename.c_str()), filename);
}

bool OSBasics::writeAndClose(OSFILE* file, const void* bytes, uint32_t size) {
    if (!file) return false;
    bool written = size == 0 || write(bytes, 1, size, file) == static_cast<int32_t>(size);
    bool archive = file->fileType == OSFILE::TYPE_ARCHIVE;
    int32_t closed = close(file);
    return written && (archive ? closed != 0 : closed == 0);
}

namespace {

// The bytes written to the open descriptor to their end, resuming after interruptions and short
// writes; false with errno set at the first write that fails.
bool writeAll(int descriptor, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t step = ::write(descriptor, bytes, size);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) {
            if (step == 0) errno = EIO;
            return false;
        }
        bytes += step;
        size -= static_cast<size_t>(step);
    }
    return true;
}

std::string failure(const char* step, const std::string& name) {
    return std::string(step) + " " + name + ": " + std::strerror(errno);
}

// Writes the bytes to a new file beside target and renames it over target; the reason in why.
bool replaceThroughNewFile(const std::string& target, const void* bytes, size_t size, std::string& why) {
    // A new name of its own: the process id and a counter keep two writers apart.
    static unsigned int counter = 0;
    std::string fresh;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; attempt++) {
        fresh = target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        descriptor = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        why = failure("could not create", fresh);
        return false;
    }
    // The new file takes the old one's permissions.
    struct stat old;
    if (stat(target.c_str(), &old) == 0) fchmod(descriptor, old.st_mode & 07777);
    bool written = writeAll(descriptor, static_cast<const char*>(bytes), size);
    if (!written) why = failure("could not write", fresh);
    // The bytes reach the disk before the name moves, so a crash leaves the old file or the new.
    if (written && fsync(descriptor) != 0) {
        why = failure("could not flush", fresh);
        written = false;
    }
    if (::close(descriptor) != 0 && written) {
        why = failure("could not close", fresh);
        written = false;
    }
    if (written && std::rename(fresh.c_str(), target.c_str()) != 0) {
        why = failure("could not rename", fresh + " to " + target);
        written = false;
    }
    if (!written) {
        int reason = errno;
        ::unlink(fresh.c_str());
        errno = reason;
    }
    return written;
}

} // namespace

bool OSBasics::replaceFile(const String& fileName, const void* bytes, uint32_t size, std::string* why) {
    std::string reason;
    std::string name = fileName.getSTLString();
    bool replaced = false;
    struct stat info;
    if (name.empty()) {
        reason = "no file name";
    } else if (searchPathItem(name.c_str()) == SearchPathItem::File) {
        std::printf("Error opening file from archive (%s)\n", name.c_str());
        reason = name + " is a file of the archive search path";
    } else if (lstat(name.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        replaced = replaceThroughNewFile(name, bytes, size, reason);
    } else if (S_ISLNK(info.st_mode)) {
        char* resolved = realpath(name.c_str(), nullptr);
        if (resolved) {
            replaced = replaceThroughNewFile(resolved, bytes, size, reason);
            std::free(resolved);
        } else {
            // A link to nothing: the link itself gives way to the file.
            replaced = replaceThroughNewFile(name, bytes, size, reason);
        }
    } else if (S_ISDIR(info.st_mode)) {
        reason = name + " is a folder";
    } else {
        OSFILE* device = open(fileName, "wb");
        replaced = writeAndClose(device, bytes, size);
        if (!replaced) reason = failure("could not write", name);
    }
    if (!replaced && why) *why = reason;
    return replaced;
}

std::vector<OSFileEntry> OSBasics::parsePhysFSFolder(const String& pathString, bool showHidden) {
    std::vector<OSFileEntry> entries;
    if (!PHYSFS_isInit()) return entries;
    char** names = PHYSFS_enumerateFiles(pathString.c_str());
    if (!names) return entries;
    std::vector<std::string> listed;
    for (char** name = names; *name; name++)
        if (isListed(*name, showHidden)) listed.push_back(*name);
    PHYSFS_freeList(names);
    std::sort(listed.begin(), listed.end());
    for (const std::string& name : listed) {
        String childPath = pathString + "/" + name.c_str();
        int32_t type = searchPathItem(childPath.c_str()) == SearchPathItem::Folder ? OSFileEntry::TYPE_FOLDER
                                                                                   : OSFileEntry::TYPE_FILE;
        entries.push_back(OSFileEntry(pathString, String(name), type));
    }
    return entries;
}

std::vector<OSFileEntry> OSBasics::parseFolder(const String& pathString, bool showHidden) {
    if (listedFromSearchPath(pathString)) return parsePhysFSFolder(pathString, showHidden);

    // The disk: the folder named relative to the working directory, which stays as it is.
    std::vector<OSFileEntry> entries;
    if (pathString.size() > kLongestDiskFolder) return entries;
    DIR* folder = opendir(pathString.c_str());
    if (!folder) return entries;
    std::vector<std::pair<std::string, bool>> listed;
    while (struct dirent* entry = readdir(folder)) {
        if (!isListed(entry->d_name, showHidden)) continue;
        bool isFolder;
        if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
            isFolder = entry->d_type == DT_DIR;
        } else {
            struct stat info;
            isFolder = fstatat(dirfd(folder), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        listed.emplace_back(entry->d_name, isFolder);
    }
    closedir(folder);
    std::sort(listed.begin(), listed.end());
    for (const auto& item : listed)
        entries.push_back(OSFileEntry(pathString, String(item.first),
                                      item.second ? OSFileEntry::TYPE_FOLDER : OSFileEntry::TYPE_FILE));
    return entries;
}

std::string OSBasics::folderIdentity(const String& pathString) {
    if (listedFromSearchPath(pathString)) return "search path:" + pathString.getSTLString();
    struct stat info;
    if (pathString.size() > kLongestDiskFolder || stat(pathString.c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode))
        return "";
    return "disk:" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

bool OSBasics::isFolder(const String&) {
    return false;
}

void OSBasics::createFolder(const String&) {}

void OSBasics::removeItem(const String&) {}

void wtoc(char* out, const char16_t* in) {
    for (; *in; in++, out++) *out = static_cast<char>(*in & 0xFF);
}

void ctow(char16_t* out, const char* in) {
    for (; *in; in++, out++)
        *out = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(*in)));
}

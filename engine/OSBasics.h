// The engine's file layer: every file the engine reads or writes by name comes either from the
// archive search path (PhysicsFS, filled by the resource manager) or from the disk relative to the
// working directory, behind one handle type with operations in the manner of the C file functions.
// Stands in for the Windows file layer: PhysicsFS 3.0 replaces 2.0, opendir/readdir replaces
// FindFirstFileW; it stands outside the Facet namespace, as the scripts and the XML code expect.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <physfs.h>

#include "FacetString.h"

// One open file, created by OSBasics::open and released by OSBasics::close.
class OSFILE {
public:
    // A bare record holds no file: its kind is neither disk nor archive, so every handle operation
    // on it does nothing.
    OSFILE() : fileType(-1), file(nullptr), physFSFile(nullptr) {}

    // Prints the whole file to standard output byte by byte, then returns to the position it had.
    void debugDump();

    static constexpr int32_t TYPE_DISK = 0;
    static constexpr int32_t TYPE_ARCHIVE = 1;

    // 0 a disk file (file is set), 1 a file of the archive search path (physFSFile is set).
    int32_t fileType;
    FILE* file;
    PHYSFS_File* physFSFile;
    // The name it was opened by, for the layer's own log lines.
    Facet::String fileName;
};

// One entry of a folder listing; a plain value.
class OSFileEntry {
public:
    OSFileEntry() : type(TYPE_FILE) {}
    OSFileEntry(const Facet::String& path, const Facet::String& name, int32_t type);
    // Splits fullPath at its last "/" into folder and name; a path without "/" leaves every text
    // empty and only sets the type.
    OSFileEntry(const Facet::String& fullPath, int32_t type);

    // Refills every field: fullPath is path + "/" + name, the extension is what follows the last
    // "." of the name.
    void init(const Facet::String& path, const Facet::String& name, int32_t type);

    static constexpr int32_t TYPE_FILE = 0;
    static constexpr int32_t TYPE_FOLDER = 1;

    Facet::String name;
    Facet::String extension;
    Facet::String nameWithoutExtension;
    Facet::String basePath;
    Facet::String fullPath;
    int32_t type;
};

class OSBasics {
public:
    // A name that is a file on the search path opens there (mode with "a": append, with "w":
    // write, else read; failure prints "Error opening file from archive (%s)\n" to standard output);
    // any other name goes to fopen with the mode. Null when the file cannot be opened; a disk folder
    // never opens.
    static OSFILE* open(const Facet::String& filename, const Facet::String& opts);
    // Disk: fclose's result (0 on success); archive: PHYSFS_close's (non-zero on success). The
    // record is released in every case.
    static int32_t close(OSFILE* file);
    // Whole items read or written; -1 on an archive error.
    static int32_t read(void* ptr, uint32_t size, uint32_t count, OSFILE* file);
    static int32_t write(const void* ptr, uint32_t size, uint32_t count, OSFILE* file);
    // Origin 0 start, 1 current, 2 end. Disk: fseek's result (0 on success); archive: non-zero on
    // success, and from the end the position is length - offset.
    static int32_t seek(OSFILE* file, int32_t offset, int origin);
    static int32_t tell(OSFILE* file);

    // The whole file from its start, in a new[] buffer one byte longer than the file with a zero
    // after the last byte; size is set to the file's length. Null, with size 0 and a log line
    // naming the file, when the length cannot be taken, does not fit the 32-bit sizes the engine
    // uses, the buffer cannot be allocated, fewer bytes arrive (a damaged archive entry) or, for a
    // file of a ZIP archive, the bytes are not what the archive's directory declares (their length
    // or their CRC-32), as when a damaged entry's read runs on into the bytes after it.
    static char* readWholeFile(OSFILE* file, int32_t& size);
    // The same into a string, for readers that keep the text as one: bytes holds the whole file, or
    // is empty when false is returned. The refusal's reason (without the file's name) goes to
    // *refusal when one is given, so that the caller can write its own line; else it is logged.
    static bool readWholeFile(OSFILE* file, std::string& bytes, std::string* refusal = nullptr);
    // Opens a file of the archive search path only, for reading; the disk is never tried. Null, with
    // nothing logged, when the name is no file there.
    static OSFILE* openFromSearchPath(const Facet::String& filename);
    // Opens a file of the disk, relative to the working directory, for reading; the search path is
    // never tried. Null when there is no such file (a folder is none).
    static OSFILE* openFromDisk(const Facet::String& filename);
    // Writes all the bytes, then closes (and releases) the file. True only when every byte was
    // written and the close succeeded, so a lost write is never taken for success.
    static bool writeAndClose(OSFILE* file, const void* bytes, uint32_t size);
    // Replaces the disk file with the bytes without ever leaving it half written: they go to a new
    // file beside it, every write, the flush to the disk and the close are checked, and only then is
    // the new file renamed over the name (a link is followed to the file it names). On failure the
    // new file is removed, the old one is left whole, why (when given) says what failed, and the
    // result is false. A name on the archive search path is refused as open refuses writing there;
    // a name that is a device is written in place, as nothing there can be kept.
    static bool replaceFile(const Facet::String& fileName, const void* bytes, uint32_t size,
                            std::string* why = nullptr);

    // The folder's entries from the search path when the path (at most 127 bytes) is a folder there,
    // else from the disk, sorted by name; names starting with "." only when showHidden, ".." never.
    // Empty when the folder cannot be read.
    static std::vector<OSFileEntry> parseFolder(const Facet::String& pathString, bool showHidden);
    static std::vector<OSFileEntry> parsePhysFSFolder(const Facet::String& pathString, bool showHidden);
    // Names the real folder that parseFolder lists for the path, so that a walk through folders can
    // enter each one once however many links lead to it: on the disk its device and inode (links
    // followed), on the search path the path itself, as the search path never takes a link for a
    // folder. Empty when the path is no folder.
    static std::string folderIdentity(const Facet::String& pathString);

    // Kept for the scripts' interface: false, and nothing done.
    static bool isFolder(const Facet::String& pathString);
    static void createFolder(const Facet::String& pathString);
    static void removeItem(const Facet::String& pathString);
};

// Low byte of each 16-bit unit until a zero unit; no terminator written.
void wtoc(char* out, const char16_t* in);
// Each byte as a 16-bit unit of the same signed value until a zero byte; no terminator written.
void ctow(char16_t* out, const char* in);

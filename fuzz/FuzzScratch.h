// A private temporary folder for one fuzz process: targets that load by file name write each input
// there first. Made on first use and never destroyed, so the clean-up at exit can still name it;
// the folder and everything in it are removed when the process exits normally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace FacetFuzz {

inline const std::string& scratchFolder() {
    static const std::string* folder = [] {
        // Every input is written to a file, so a memory-backed folder (unless TMPDIR names another)
        // lets a target run many times faster than a disk folder does.
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path();
        if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", error) &&
            access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = (base / "facet-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return new std::string(pattern);
    }();
    static const bool cleanUpRegistered = std::atexit([] {
                                              std::error_code error;
                                              std::filesystem::remove_all(*folder, error);
                                          }) == 0;
    (void)cleanUpRegistered;
    return *folder;
}

// The path of a file of that name in the scratch folder.
inline std::string scratchPath(const char* name) {
    return scratchFolder() + "/" + name;
}

// Writes the bytes to the scratch file of that name; false when they could not all be written.
inline bool writeScratchFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace FacetFuzz

// Feeds arbitrary bytes to the object tree's XML reading, from memory and from a file, then writes the
// tree read from the file back to disk and reads that again. Every tree is cleared so that leak
// checking sees all entries released.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FacetObject.h"

namespace {

// One temporary folder for the whole run, removed when the process exits normally.
struct ScratchFolder {
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "facet-object-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string path;
};

bool writeBytes(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFolder scratch;

    Facet::Object fromText;
    fromText.loadFromXMLString(
        Facet::String(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size)));
    fromText.root.Clear();

    const std::string input = scratch.path + "/input.xml";
    const std::string output = scratch.path + "/output.xml";
    if (!writeBytes(input, data, size)) return 0;
    Facet::Object fromFile;
    if (fromFile.loadFromXML(input) && fromFile.saveToXML(output)) {
        Facet::Object reloaded;
        reloaded.loadFromXML(output);
        reloaded.root.Clear();
    }
    fromFile.root.Clear();
    return 0;
}

// Feeds arbitrary bytes to the object tree's XML reading, from memory and from a file, then writes the
// tree read from the file back to disk and reads that again. Every tree is cleared so that leak
// checking sees all entries released.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FacetObject.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Facet::Object fromText;
    fromText.loadFromXMLString(
        Facet::String(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size)));
    fromText.root.Clear();

    const std::string input = FacetFuzz::scratchPath("input.xml");
    const std::string output = FacetFuzz::scratchPath("output.xml");
    if (!FacetFuzz::writeScratchFile(input, data, size)) return 0;
    Facet::Object fromFile;
    if (fromFile.loadFromXML(input) && fromFile.saveToXML(output)) {
        Facet::Object reloaded;
        reloaded.loadFromXML(output);
        reloaded.root.Clear();
    }
    fromFile.root.Clear();
    return 0;
}

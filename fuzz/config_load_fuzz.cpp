// Feeds arbitrary bytes to the configuration store as a config file: the input is written to a
// file in a private temporary folder, loaded into a namespace and saved back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "FacetConfig.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = FacetFuzz::scratchPath("input.xml");
    const std::string output = FacetFuzz::scratchPath("output.xml");
    if (!FacetFuzz::writeScratchFile(input, data, size)) return 0;

    Facet::Config config;
    config.setNumericValue("fuzz", "preset", 1.5);
    config.setStringValue("other", "preset", "kept");
    config.loadConfig("fuzz", input.c_str());
    if (!config.saveConfig("fuzz", output.c_str())) return 0;

    // Loading the saved file again must be as safe. Its content need not match: the XML library
    // reads malformed entities and broken UTF-8 lossily, so such texts do not survive a round trip.
    Facet::Config reloaded;
    reloaded.loadConfig("fuzz", output.c_str());
    return 0;
}

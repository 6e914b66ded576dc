// Feeds arbitrary bytes to the configuration store as a config file: the input is written to a
// file in a private temporary folder, loaded into a namespace and saved back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "FacetConfig.h"

namespace {

// Made once and never destroyed, so that the clean-up at exit can still name it.
const std::string& scratchFolder() {
    static const std::string* folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/facet-config-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return new std::string(pattern);
    }();
    static const bool cleanUpRegistered = std::atexit([] {
                                              std::remove((*folder + "/input.xml").c_str());
                                              std::remove((*folder + "/output.xml").c_str());
                                              rmdir(folder->c_str());
                                          }) == 0;
    (void)cleanUpRegistered;
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = scratchFolder() + "/input.xml";
    const std::string output = scratchFolder() + "/output.xml";
    FILE* file = std::fopen(input.c_str(), "wb");
    if (!file) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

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

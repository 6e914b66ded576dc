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

const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/facet-config-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::remove((scratchFolder() + "/input.xml").c_str());
            std::remove((scratchFolder() + "/output.xml").c_str());
            rmdir(scratchFolder().c_str());
        });
        return pattern;
    }();
    return folder;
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

    // What was saved loads again: the same keys with the texts that were written.
    Facet::Config reloaded;
    reloaded.loadConfig("fuzz", output.c_str());
    for (Facet::ConfigEntry* entry : config.entries) {
        if (entry->configNamespace != Facet::String("fuzz")) continue;
        Facet::String saved = entry->isString ? entry->stringVal : Facet::String::NumberToString(entry->numVal);
        if (reloaded.getStringValue("fuzz", entry->key) != saved) std::abort();
    }
    return 0;
}

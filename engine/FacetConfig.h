// The configuration store: named values, each in a namespace, kept in memory and saved to and loaded
// from a config file (XML, one element per key under the root "FacetConfig"). The core services
// create one at start-up; scripts reach it through the binding.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FacetString.h"

namespace Facet {

class ConfigEntry {
public:
    String key;
    String configNamespace;
    double numVal = 0.0;
    String stringVal;
    // True when stringVal is the value that is saved, false when numVal is.
    bool isString = false;
};

class Config {
public:
    Config();
    virtual ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // The entry of the pair; created (number 0, empty string) and appended when missing. Never null.
    ConfigEntry* getEntry(const String& configNamespace, const String& key);
    // The values of the pair's entry, which is created when missing.
    String& getStringValue(const String& configNamespace, const String& key);
    double getNumericValue(const String& configNamespace, const String& key);
    void setStringValue(const String& configNamespace, const String& key, const String& value);
    void setNumericValue(const String& configNamespace, const String& key, double value);

    // Reads every element under the file's root into the namespace as text (and its atof number).
    // A file that cannot be read or parsed is logged and changes nothing.
    void loadConfig(const String& configNamespace, const String& fileName);
    // Writes the namespace's entries, numbers as "%.2f", replacing the file only once the new one is
    // wholly written. False, with the old file whole and a log line naming the file, when it cannot
    // be written.
    bool saveConfig(const String& configNamespace, const String& fileName);

    // Every namespace's entries, in creation order; owned by the store. Entries are added by
    // getEntry only, and keep the key and namespace they were created with.
    std::vector<ConfigEntry*> entries;

private:
    // The entries by namespace and key, so that a lookup does not walk the list.
    std::map<std::pair<std::string, std::string>, ConfigEntry*> index;
};

} // namespace Facet

/*
 * Keeps each entry once in an owned list and finds it through a map keyed by namespace and key.
 * getEntry is the only creator, so even reading a missing value adds an entry that saveConfig
 * later writes. loadConfig fills entries as text, and saveConfig writes one namespace's entries
 * back.
 */
#include "FacetConfig.h"

#include <cstdlib>

#include "FacetLogger.h"
#include "FacetXMLDocument.h"

namespace Facet {

Config::Config() {}

Config::~Config() {
    for (ConfigEntry* entry : entries) delete entry;
}

ConfigEntry* Config::getEntry(const String& configNamespace, const String& key) {
    // operator[] inserts an empty slot when the pair is new, so one lookup serves both finding the
    // entry and, below, filling it.
    ConfigEntry*& indexed = index[{configNamespace.contents, key.contents}];
    if (indexed) return indexed;
    ConfigEntry* entry = new ConfigEntry();
    entry->key = key;
    entry->configNamespace = configNamespace;
    entries.push_back(entry);
    indexed = entry;
    return entry;
}

String& Config::getStringValue(const String& configNamespace, const String& key) {
    // The reference stays valid while the store lives, since entries are freed only by the
    // destructor.
    return getEntry(configNamespace, key)->stringVal;
}

double Config::getNumericValue(const String& configNamespace, const String& key) {
    return getEntry(configNamespace, key)->numVal;
}

void Config::setStringValue(const String& configNamespace, const String& key, const String& value) {
    ConfigEntry* entry = getEntry(configNamespace, key);
    entry->stringVal = value;
    entry->isString = true;
}

void Config::setNumericValue(const String& configNamespace, const String& key, double value) {
    ConfigEntry* entry = getEntry(configNamespace, key);
    entry->numVal = value;
    entry->isString = false;
}

void Config::loadConfig(const String& configNamespace, const String& fileName) {
    Logger::log("Loading config: %s\n", fileName.c_str());
    XMLDocument document;
    if (!document.LoadFile(fileName.c_str())) {
        Logger::log("Error loading config file...\n");
        Logger::log("Error: %s\n", document.ErrorDesc());
        return;
    }
    TiXmlElement* root = document.RootElement();
    if (!root) {
        Logger::log("Config file %s holds no element\n", fileName.c_str());
        return;
    }
    // Only element children are read; when two elements share a name the later one's text wins, as
    // both land on the same entry.
    for (TiXmlNode* node = root->FirstChild(); node; node = node->NextSibling()) {
        TiXmlElement* element = node->ToElement();
        if (!element) continue;
        ConfigEntry* entry = getEntry(configNamespace, String(element->Value()));
        const char* text = element->GetText();
        entry->stringVal = String(text ? text : "");
        // An empty or non-numeric text gives 0 and "1.5" gives 1.5, while isString keeps the text
        // as the value that is saved.
        entry->numVal = std::atof(entry->stringVal.c_str());
        entry->isString = true;
        entry->configNamespace = configNamespace;
    }
}

bool Config::saveConfig(const String& configNamespace, const String& fileName) {
    XMLDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = new TiXmlElement("FacetConfig");
    document.LinkEndChild(root);
    for (ConfigEntry* entry : entries) {
        // Entries keep creation order, so the file lists them as they were first made.
        if (entry->configNamespace != configNamespace) continue;
        TiXmlElement* element = new TiXmlElement(entry->key.c_str());
        String value = entry->isString ? entry->stringVal : String::NumberToString(entry->numVal);
        element->LinkEndChild(new TiXmlText(value.c_str()));
        root->LinkEndChild(element);
    }
    std::string why;
    if (!document.SaveFile(fileName.c_str(), &why)) {
        Logger::log("Could not save config file %s: %s\n", fileName.c_str(), why.c_str());
        return false;
    }
    return true;
}

} // namespace Facet

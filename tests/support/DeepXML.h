// XML texts that nest elements past the 1000 levels the engine's XML parse takes, each in a way
// that slipped past a count of the nesting made before parsing: the XML parser steps over whole
// UTF-8 sequences, and over quoted values in declarations. The tests of every XML loader feed them all.
// (A broken UTF-8 sequence hides no markup: a text that holds one is read byte by byte.)
#pragma once

#include <string>
#include <vector>

namespace FacetTest {

struct DeepXML {
    const char* label;
    std::string text;
};

// Each text nests as many levels as its parser reads it (the declaration makes a file UTF-8).
inline std::vector<DeepXML> deepXMLTexts(int levels = 1001) {
    auto repeat = [levels](const std::string& piece) {
        std::string out;
        for (int i = 0; i < levels; i++) out += piece;
        return out;
    };
    const std::string utf8 = "<?xml version=\"1.0\"?>";
    return {
        {"plain nesting", repeat("<a>") + repeat("</a>")},
        // Whole sequences in text and in values, stepped over as one character each.
        {"UTF-8 text in each element", utf8 + repeat("<a>\xC3\xA9")},
        {"UTF-8 values in each element", utf8 + repeat("<a x=\"\xE2\x82\xAC\">")},
        {"end tags quoted in the declaration",
         "<?xml version=\"1.0\" encoding=\"" + repeat("</a>") + "\"?>" + repeat("<a>")},
        {"end tags quoted in declarations between the elements",
         "<r>" + repeat("<a><?xml version=\"></a></a>\"?>")},
    };
}

} // namespace FacetTest

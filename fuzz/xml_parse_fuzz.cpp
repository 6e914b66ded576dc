// Feeds arbitrary bytes to the engine's XML parse and holds it to the XML library's own. The engine
// reads nested elements without recursing and stops at nesting deeper than 1000 levels; short of
// that it must build the very tree the library builds and fail with the same error, in every
// encoding and white space mode. Two rules are the engine's own: a text that does not read as UTF-8
// is read byte by byte (the library's one-byte encoding, after a signature), and text of white
// space alone is kept behind a CDATA section, so texts whose tree has such a node are not compared.
// The library's recursive parse is only run on texts whose tree the engine read to less than the
// full depth, which it can take without exhausting the stack.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FacetXMLDocument.h"

namespace {

// The deepest element nesting of the tree, walked without recursion.
size_t elementDepth(const TiXmlNode* node) {
    size_t deepest = 0;
    size_t depth = 0;
    while (node) {
        if (node->FirstChildElement()) {
            node = node->FirstChildElement();
            deepest = std::max(deepest, ++depth);
            continue;
        }
        while (node && !node->NextSiblingElement()) {
            node = node->Parent();
            depth--;
        }
        if (node) node = node->NextSiblingElement();
    }
    return deepest;
}

// Whether a text node of white space alone follows a CDATA section anywhere in the tree.
bool keepsBlankTextAfterCDATA(const TiXmlNode* node) {
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        const TiXmlText* text = child->ToText();
        const TiXmlNode* before = child->PreviousSibling();
        if (text && !text->CDATA() && before && before->ToText() && before->ToText()->CDATA() &&
            std::all_of(text->ValueStr().begin(), text->ValueStr().end(),
                        [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
            return true;
        if (keepsBlankTextAfterCDATA(child)) return true;
    }
    return false;
}

std::string printed(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    printer.SetIndent(""); // deep trees would print megabytes of indentation
    document.Accept(&printer);
    return printer.Str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The library's parser over-reads UTF-8 sequences cut off by the end: give it the same zeros
    // the engine's parse puts behind the text.
    const bool utf8 = Facet::XMLDocument::readsAsUTF8(text.data(), text.size());
    const std::string padded =
        (!utf8 && text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text) + std::string(8, '\0');
    for (bool condense : {true, false}) {
        TiXmlBase::SetCondenseWhiteSpace(condense);
        for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
            Facet::XMLDocument engine;
            bool parsed = engine.ParseText(text, encoding);
            if (parsed == engine.Error()) std::abort();
            if (elementDepth(&engine) >= 1000 || keepsBlankTextAfterCDATA(&engine)) continue;

            TiXmlDocument library;
            library.Parse(padded.c_str(), nullptr, utf8 ? encoding : TIXML_ENCODING_LEGACY);
            if (engine.Error() != library.Error() || engine.ErrorId() != library.ErrorId()) std::abort();
            if (printed(engine) != printed(library)) std::abort();
        }
    }
    TiXmlBase::SetCondenseWhiteSpace(true);
    return 0;
}

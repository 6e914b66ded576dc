#include "FacetXMLDocument.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "OSBasics.h"

OSFILE* TiXmlFOpen(const char* filename, const char* mode) {
    return OSBasics::open(Facet::String(filename), Facet::String(mode));
}

namespace Facet {

namespace {

const unsigned char kUTF8Signature[3] = {0xEF, 0xBB, 0xBF};

// The document as the library prints it to a stream, every line end made CR LF, as the Windows
// runtime's text mode wrote it.
bool printWithWindowsLineEnds(const TiXmlDocument& document, std::string& out) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (!memory) return false;
    document.Print(memory, 0);
    bool printed = std::fclose(memory) == 0;
    out.clear();
    if (printed) {
        out.reserve(size + size / 16);
        for (size_t i = 0; i < size; i++) {
            if (buffer[i] == '\n') out.push_back('\r');
            out.push_back(buffer[i]);
        }
    }
    std::free(buffer);
    return printed;
}

} // namespace

XMLDocument::XMLDocument() : hasUTF8Signature(false) {}

XMLDocument::XMLDocument(const char* documentName) : TiXmlDocument(documentName), hasUTF8Signature(false) {}

bool XMLDocument::LoadFile(const char* filename, TiXmlEncoding encoding) {
    if (!filename) filename = "";
    std::printf("Reading xml from %s\n", filename);
    SetValue(filename);
    OSFILE* file = TiXmlFOpen(filename, "rb");
    if (!file) {
        ClearError();
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    bool loaded = LoadFile(file, encoding);
    OSBasics::close(file);
    return loaded;
}

bool XMLDocument::LoadFile(OSFILE* file, TiXmlEncoding encoding) {
    ClearError();
    if (!file) {
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    Clear();
    location.Clear();
    hasUTF8Signature = false;

    int32_t length;
    std::unique_ptr<char[]> buffer(OSBasics::readWholeFile(file, length));
    if (buffer && length == 0) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    if (!buffer) {
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }

    // CR LF and lone CR become LF; the text ends at the first zero byte.
    char* text = buffer.get();
    const char* in = text;
    char* out = text;
    while (*in) {
        if (*in == '\r') {
            *out++ = '\n';
            in++;
            if (*in == '\n') in++;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;

    // The library notes the signature only when it detects the encoding itself.
    hasUTF8Signature = encoding == TIXML_ENCODING_UNKNOWN && out - text >= 3 &&
                       static_cast<unsigned char>(text[0]) == kUTF8Signature[0] &&
                       static_cast<unsigned char>(text[1]) == kUTF8Signature[1] &&
                       static_cast<unsigned char>(text[2]) == kUTF8Signature[2];
    Parse(text, nullptr, encoding);
    return !Error();
}

bool XMLDocument::SaveFile(const char* filename) const {
    if (!filename) return false;
    std::string text;
    if (hasUTF8Signature) text.assign(reinterpret_cast<const char*>(kUTF8Signature), 3);
    std::string printed;
    if (!printWithWindowsLineEnds(*this, printed)) return false;
    text += printed;

    // The CR LF line ends are already in the text: mode "w" writes it unchanged here.
    OSFILE* file = TiXmlFOpen(filename, "w");
    return file && OSBasics::writeAndClose(file, text.data(), static_cast<uint32_t>(text.size()));
}

bool XMLDocument::SaveFile() const { return SaveFile(Value()); }

} // namespace Facet

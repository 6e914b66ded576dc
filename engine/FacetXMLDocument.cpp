#include "FacetXMLDocument.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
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

    OSBasics::seek(file, 0, SEEK_END);
    int32_t length = OSBasics::tell(file);
    OSBasics::seek(file, 0, SEEK_SET);
    if (length <= 0) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (!buffer || OSBasics::read(buffer.get(), static_cast<uint32_t>(length), 1, file) != 1) {
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    buffer[length] = 0;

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

    OSFILE* file = TiXmlFOpen(filename, "w");
    if (!file) return false;
    uint32_t size = static_cast<uint32_t>(text.size());
    bool written = size == 0 || OSBasics::write(text.data(), 1, size, file) == static_cast<int32_t>(size);
    int32_t fileType = file->fileType;
    int32_t closed = OSBasics::close(file);
    bool closedCleanly = fileType == OSFILE::TYPE_ARCHIVE ? closed != 0 : closed == 0;
    return written && closedCleanly;
}

bool XMLDocument::SaveFile() const { return SaveFile(Value()); }

} // namespace Facet

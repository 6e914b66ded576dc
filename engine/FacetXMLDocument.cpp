#include "FacetXMLDocument.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FacetLogger.h"
#include "OSBasics.h"

OSFILE* TiXmlFOpen(const char* filename, const char* mode) {
    return OSBasics::open(Facet::String(filename), Facet::String(mode));
}

namespace Facet {

namespace {

const char kUTF8Signature[] = "\xEF\xBB\xBF";
// Longer than any UTF-8 sequence the parser may step over.
const size_t kParserPadding = 8;
// The parser recurses once per nested element and overflows the stack at some tens of thousands
// of levels; documents of the engine nest a few dozen.
const int kDeepestNesting = 1000;

// Whether elements nest deeper than the limit, counted the way the parser recurses: a start tag
// that does not close itself opens a level, an end tag closes one; comments, CDATA sections,
// declarations and quoted attribute values are skipped as the parser skips them, never further.
bool nestsDeeperThan(const std::string& text, int limit) {
    const size_t end = text.size();
    size_t i = 0;
    auto skipPast = [&](const char* marker) {
        size_t at = text.find(marker, i);
        i = at == std::string::npos ? end : at + std::strlen(marker);
    };
    int depth = 0;
    while ((i = text.find('<', i)) != std::string::npos) {
        if (text.compare(i, 4, "<!--") == 0) {
            i += 4;
            skipPast("-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            i += 9;
            skipPast("]]>");
        } else if (text.compare(i, 2, "</") == 0) {
            depth--;
            i += 2;
            skipPast(">");
        } else if (i + 1 < end && (text[i + 1] == '!' || text[i + 1] == '?')) {
            i += 2;
            skipPast(">");
        } else {
            char previous = 0;
            bool valueExpected = false;
            for (i++; i < end && text[i] != '>'; i++) {
                char c = text[i];
                if ((c == '"' || c == '\'') && valueExpected) {
                    size_t close = text.find(c, i + 1);
                    i = close == std::string::npos ? end - 1 : close;
                    valueExpected = false;
                } else if (c == '=') {
                    valueExpected = true;
                } else if (!std::isspace(static_cast<unsigned char>(c))) {
                    valueExpected = false;
                }
                previous = c;
            }
            if (previous != '/' && ++depth > limit) return true;
        }
    }
    return false;
}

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
    std::string text;
    text.reserve(static_cast<size_t>(length) + kParserPadding);
    for (const char* in = buffer.get(); *in; in++) {
        if (*in == '\r') {
            text.push_back('\n');
            if (in[1] == '\n') in++;
        } else {
            text.push_back(*in);
        }
    }
    buffer.reset();

    // The library notes the signature only when it detects the encoding itself.
    hasUTF8Signature = encoding == TIXML_ENCODING_UNKNOWN && text.compare(0, 3, kUTF8Signature) == 0;
    return ParseText(std::move(text), encoding);
}

bool XMLDocument::ParseText(std::string text, TiXmlEncoding encoding) {
    ClearError();
    // A UTF-8 lead byte makes the parser step over as many bytes as the sequence claims, past the
    // terminating zero when the text ends inside one: the zeros behind the text stop it there.
    text.append(kParserPadding, '\0');
    if (nestsDeeperThan(text, kDeepestNesting)) {
        Logger::log("XML document %s nests elements deeper than %d levels\n", *Value() ? Value() : "(text)",
                    kDeepestNesting);
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    Parse(text.c_str(), nullptr, encoding);
    return !Error();
}

bool XMLDocument::SaveFile(const char* filename) const {
    if (!filename) return false;
    std::string text;
    if (hasUTF8Signature) text = kUTF8Signature;
    std::string printed;
    if (!printWithWindowsLineEnds(*this, printed)) return false;
    text += printed;

    // The CR LF line ends are already in the text: mode "w" writes it unchanged here.
    OSFILE* file = TiXmlFOpen(filename, "w");
    return file && OSBasics::writeAndClose(file, text.data(), static_cast<uint32_t>(text.size()));
}

bool XMLDocument::SaveFile() const {
    return SaveFile(Value());
}

} // namespace Facet

#include "FacetXMLDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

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
// The library prints, copies and deletes a tree recursively, once per level, and the engine's
// readers of trees recurse the same way; documents of the engine nest a few dozen.
const size_t kDeepestNesting = XMLDocument::deepestNesting;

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

// The library links an element's attributes in a circular list through each attribute's private
// prev and next, and every way it offers to add one (SetAttribute, its attribute set's Add) first
// searches the whole list for the name: n attributes cost n squared steps. The parse finds duplicates
// through its own index, so it links each new attribute behind the last one itself. An explicit
// instantiation may name private members; these two hand out pointers to the link members.
//
// That list is no part of the library's interface: its layout here is the one of release 2.6.2, so a
// build against any other release stops until the list has been checked there.
static_assert(TIXML_MAJOR_VERSION == 2 && TIXML_MINOR_VERSION == 6 && TIXML_PATCH_VERSION == 2,
              "the attribute fast path links attributes as XML library release 2.6.2 does");
template <class Tag, typename Tag::Member member> struct LinkAccess {
    friend typename Tag::Member linkMember(Tag) { return member; }
};
struct PreviousLink {
    using Member = TiXmlAttribute* TiXmlAttribute::*;
    friend Member linkMember(PreviousLink);
};
struct NextLink {
    using Member = TiXmlAttribute* TiXmlAttribute::*;
    friend Member linkMember(NextLink);
};
template struct LinkAccess<PreviousLink, &TiXmlAttribute::prev>;
template struct LinkAccess<NextLink, &TiXmlAttribute::next>;

// As the library's Add does without its search: the first attribute through the library, each later
// one behind the last, before the list's sentinel (the last attribute's next). Inlined into the
// parse, which appends every attribute it reads.
inline TiXmlAttribute* appendNewAttribute(TiXmlElement* element, const std::string& name,
                                          const std::string& value) {
    TiXmlAttribute* last = element->LastAttribute();
    if (!last) {
        element->SetAttribute(name, value);
        return element->LastAttribute();
    }
    const auto previous = linkMember(PreviousLink());
    const auto next = linkMember(NextLink());
    auto* attribute = new TiXmlAttribute(name, value);
    TiXmlAttribute* sentinel = last->*next;
    attribute->*previous = last;
    attribute->*next = sentinel;
    last->*next = attribute;
    sentinel->*previous = attribute;
    return attribute;
}

} // namespace

TiXmlAttribute* XMLDocument::appendAttribute(TiXmlElement* element, const std::string& name,
                                             const std::string& value) {
    return appendNewAttribute(element, name, value);
}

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

    std::string text;
    if (!OSBasics::readWholeFile(file, text)) {
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    return LoadText(std::move(text), encoding);
}

bool XMLDocument::LoadText(std::string text, TiXmlEncoding encoding) {
    ClearError();
    Clear();
    location.Clear();
    hasUTF8Signature = false;
    if (text.empty()) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }

    // CR LF and lone CR become LF; the text ends at the first zero byte. Folded in place, so that a
    // large document is held once, not twice, before it is parsed.
    size_t kept = 0;
    for (size_t in = 0; in < text.size() && text[in]; in++) {
        if (text[in] == '\r') {
            text[kept++] = '\n';
            if (in + 1 < text.size() && text[in + 1] == '\n') in++;
        } else {
            text[kept++] = text[in];
        }
    }
    text.resize(kept);

    // The library notes the signature only when it detects the encoding itself.
    hasUTF8Signature = encoding == TIXML_ENCODING_UNKNOWN && text.compare(0, 3, kUTF8Signature) == 0;
    return ParseText(std::move(text), encoding);
}

bool XMLDocument::ParseText(std::string text, TiXmlEncoding encoding) {
    // A UTF-8 lead byte makes the parser step over as many bytes as the sequence claims, past the
    // terminating zero when the text ends inside one: the zeros behind the text stop it there.
    text.append(kParserPadding, '\0');
    Parse(text.c_str(), nullptr, encoding);
    return !Error();
}

// The library's own parse recurses once per nested element, and the nesting of a text cannot be
// judged reliably before it is read: the way the parser steps over broken UTF-8 sequences, quoted
// values and declarations decides what is markup. So the document is read here with the library's
// own routines for every leaf (text, comment, CDATA, declaration, unknown, attribute), which do not
// recurse, and nested elements are followed with an explicit list of the open ones. Node for node
// this is the library's parse; only element nesting is bounded.
// Other nodes are read before they are linked into the tree, as the library does with text: a node
// without a parent finds no document, so reading it costs no walk up the tree, and the errors it
// could report need a start that newNodeAt never hands it.
const char* XMLDocument::Parse(const char* p, TiXmlParsingData*, TiXmlEncoding encoding) {
    ClearError();
    if (!p || !*p) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return nullptr;
    }
    location.Clear();
    if (encoding != TIXML_ENCODING_LEGACY && !readsAsUTF8(p, std::strlen(p))) {
        // Read byte for byte; the signature, which that reading does not skip, goes first.
        encoding = TIXML_ENCODING_LEGACY;
        if (std::strncmp(p, kUTF8Signature, 3) == 0) p += 3;
    }
    if (encoding == TIXML_ENCODING_UNKNOWN && std::strncmp(p, kUTF8Signature, 3) == 0)
        encoding = TIXML_ENCODING_UTF8;

    p = SkipWhiteSpace(p, encoding);
    while (p && *p) {
        TiXmlNode* node = newNodeAt(p, encoding);
        if (!node) break;
        TiXmlElement* element = node->ToElement();
        if (!element) p = node->Parse(p, nullptr, encoding);
        LinkEndChild(node);
        if (element) p = parseElement(element, p, encoding);

        // The first declaration names the encoding of what follows.
        TiXmlDeclaration* declaration = node->ToDeclaration();
        if (encoding == TIXML_ENCODING_UNKNOWN && declaration) {
            const char* named = declaration->Encoding();
            bool utf8 = !*named || StringEqual(named, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                        StringEqual(named, "UTF8", true, TIXML_ENCODING_UNKNOWN);
            encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
        }
        p = SkipWhiteSpace(p, encoding);
    }
    if (!FirstChild()) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, encoding);
        return nullptr;
    }
    return p;
}

TiXmlNode* XMLDocument::newNodeAt(const char* p, TiXmlEncoding encoding) {
    p = SkipWhiteSpace(p, encoding);
    if (!p || *p != '<') return nullptr;
    if (StringEqual(p, "<?xml", true, encoding)) return new TiXmlDeclaration();
    if (StringEqual(p, "<!--", false, encoding)) return new TiXmlComment();
    if (StringEqual(p, "<![CDATA[", false, encoding)) {
        TiXmlText* text = new TiXmlText("");
        text->SetCDATA(true);
        return text;
    }
    if (StringEqual(p, "<!", false, encoding)) return new TiXmlUnknown();
    if (IsAlpha(p[1], encoding) || p[1] == '_') return new TiXmlElement("");
    return new TiXmlUnknown();
}

const char* XMLDocument::parseElement(TiXmlElement* element, const char* p, TiXmlEncoding encoding) {
    // The elements whose content is being read, innermost last, each with the end tag it expects.
    std::vector<std::pair<TiXmlElement*, std::string>> open;
    for (;;) {
        // The start tag of a new element at p.
        if (element) {
            if (open.size() >= kDeepestNesting) {
                Logger::log("XML document %s nests elements deeper than %zu levels\n",
                            *Value() ? Value() : "(text)", kDeepestNesting);
                SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
                return nullptr;
            }
            bool selfClosed = false;
            p = readStartTag(element, p, encoding, selfClosed);
            if (!p) return nullptr;
            if (!selfClosed) open.emplace_back(element, "</" + element->ValueStr());
            if (open.empty()) return p;
            element = nullptr;
        }

        // The innermost open element's content, up to a child element or an end tag.
        TiXmlElement* parent = open.back().first;
        const char* withWhiteSpace = p;
        p = SkipWhiteSpace(p, encoding);
        while (p && *p) {
            if (*p != '<') {
                TiXmlText* text = new TiXmlText("");
                const char* start = IsWhiteSpaceCondensed() ? p : withWhiteSpace;
                p = text->Parse(start, nullptr, encoding);
                if (p && encoding == TIXML_ENCODING_LEGACY) {
                    std::string widened;
                    if (widenReferences(start, p, widened)) {
                        // Read again up to the same '<', which the widened text keeps at its end.
                        widened += '<';
                        widened.append(kParserPadding, '\0');
                        text->Parse(widened.c_str(), nullptr, encoding);
                    }
                }
                // Text of white space alone is dropped, unless it follows a CDATA section and holds
                // white space written as references (raw white space is trimmed away).
                const std::string& value = text->ValueStr();
                const TiXmlNode* last = parent->LastChild();
                bool afterCDATA = last && last->ToText() && last->ToText()->CDATA() && !value.empty();
                if (!afterCDATA &&
                    std::all_of(value.begin(), value.end(), [](char c) { return IsWhiteSpace(c); }))
                    delete text;
                else
                    parent->LinkEndChild(text);
            } else if (StringEqual(p, "</", false, encoding)) {
                break;
            } else {
                TiXmlNode* node = newNodeAt(p, encoding);
                element = node->ToElement();
                if (!element) p = node->Parse(p, nullptr, encoding);
                parent->LinkEndChild(node);
                if (element) break;
            }
            withWhiteSpace = p;
            p = SkipWhiteSpace(p, encoding);
        }
        if (element) continue;
        if (!p) {
            SetError(TIXML_ERROR_READING_ELEMENT_VALUE, nullptr, nullptr, encoding);
            return nullptr;
        }

        // The end tag, which must name the innermost open element.
        const std::string& endTag = open.back().second;
        if (!*p || !StringEqual(p, endTag.c_str(), false, encoding)) {
            SetError(TIXML_ERROR_READING_END_TAG, nullptr, nullptr, encoding);
            return nullptr;
        }
        p = SkipWhiteSpace(p + endTag.size(), encoding);
        if (!p || *p != '>') {
            SetError(TIXML_ERROR_READING_END_TAG, nullptr, nullptr, encoding);
            return nullptr;
        }
        p++;
        open.pop_back();
        if (open.empty()) return p;
    }
}

const char* XMLDocument::readStartTag(TiXmlElement* element, const char* p, TiXmlEncoding encoding,
                                      bool& selfClosed) {
    std::string name;
    p = ReadName(SkipWhiteSpace(p + 1, encoding), &name, encoding);
    element->SetValue(name);
    if (!p || !*p) {
        SetError(TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME, nullptr, nullptr, encoding);
        return nullptr;
    }
    // The names read so far, so that the element's own list is never searched.
    std::unordered_set<std::string> names;
    for (;;) {
        p = SkipWhiteSpace(p, encoding);
        if (!p || !*p) {
            SetError(TIXML_ERROR_READING_ATTRIBUTES, nullptr, nullptr, encoding);
            return nullptr;
        }
        if (*p == '/') {
            if (p[1] != '>') {
                SetError(TIXML_ERROR_PARSING_EMPTY, nullptr, nullptr, encoding);
                return nullptr;
            }
            selfClosed = true;
            return p + 2;
        }
        if (*p == '>') return p + 1;

        TiXmlAttribute attribute;
        attribute.SetDocument(this);
        const char* start = p;
        p = attribute.Parse(p, nullptr, encoding);
        if (p && encoding == TIXML_ENCODING_LEGACY) {
            // Only a quoted value holds references; the name before it holds no quote and no "&".
            const char* quote = start;
            while (quote < p && *quote != '"' && *quote != '\'') quote++;
            std::string widened;
            if (quote < p && widenReferences(quote, p, widened)) {
                widened.insert(0, start, quote - start);
                widened.append(kParserPadding, '\0');
                attribute.Parse(widened.c_str(), nullptr, encoding);
            }
        }
        // A name given twice is an error, as in the library.
        if (!p || !*p || !names.insert(attribute.NameTStr()).second) {
            SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
            return nullptr;
        }
        appendNewAttribute(element, attribute.NameTStr(), attribute.ValueStr());
    }
}

// The parser reads a text that is not UTF-8 byte for byte, and there the library cuts the value of a
// character reference to its low eight bits: "&#x2014;" would read as the byte 0x14. So a text or
// quoted attribute value that holds such a reference is read again from a copy in which each
// reference the parse decodes (found the same way: at every "&", up to the ";" it ends at) is made
// into references to the bytes the library gives it in a UTF-8 text, which the byte-for-byte reading
// then takes one by one. The library gives nothing for a value beyond 0x1FFFFF, in both readings.
bool XMLDocument::widenReferences(const char* start, const char* end, std::string& widened) {
    static const char hex[] = "0123456789ABCDEF";
    const char* from = start;
    std::string out;
    for (const char* p = static_cast<const char*>(std::memchr(start, '&', end - start)); p;
         p = static_cast<const char*>(std::memchr(p, '&', end - p))) {
        if (p[1] != '#') {
            p++;
            continue;
        }
        char bytes[4] = {0, 0, 0, 0};
        int length = 0;
        const char* after = GetEntity(p, bytes, &length, TIXML_ENCODING_UTF8);
        if (!after || after > end) {
            p++;
            continue;
        }
        // One byte, or two for a value up to 255 (a lead byte of C2 or C3): the byte reading gives it.
        const auto lead = static_cast<unsigned char>(bytes[0]);
        if (length == 1 || (length == 2 && lead <= 0xC3)) {
            p = after;
            continue;
        }
        out.append(from, p);
        for (int i = 0; i < length; i++) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            out += "&#x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
            out += ';';
        }
        from = p = after;
    }
    if (from == start) return false;
    out.append(from, end);
    widened = std::move(out);
    return true;
}

bool XMLDocument::readsAsUTF8(const char* text, size_t size) {
    const uint64_t highBits = 0x8080808080808080ull;
    for (size_t i = 0; i < size;) {
        // Runs of ASCII, eight bytes at a time.
        uint64_t word;
        while (i + 8 <= size && (std::memcpy(&word, text + i, 8), (word & highBits) == 0)) i += 8;
        if (i == size) break;
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            i++;
            continue;
        }
        size_t length = static_cast<size_t>(utf8ByteTable[static_cast<unsigned char>(text[i])]);
        if (length < 1) return false;
        for (size_t k = 1; k < length; k++)
            if (i + k >= size || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

bool XMLDocument::isName(const std::string& text) {
    // The parser steps over white space and the UTF-8 signature ahead of a name.
    const char* start = text.c_str();
    if (SkipWhiteSpace(start, TIXML_ENCODING_UTF8) != start) return false;
    std::string name;
    return ReadName(start, &name, TIXML_ENCODING_UTF8) && name.size() == text.size();
}

bool XMLDocument::SaveFile(const char* filename, std::string* why) const {
    if (!filename) return false;
    std::string text;
    if (hasUTF8Signature) text = kUTF8Signature;
    std::string printed;
    if (!printWithWindowsLineEnds(*this, printed) || printed.size() >= UINT32_MAX - text.size()) {
        if (why) *why = "the document could not be printed";
        return false;
    }
    text += printed;
    return OSBasics::replaceFile(filename, text.data(), static_cast<uint32_t>(text.size()), why);
}

bool XMLDocument::SaveFile() const {
    return SaveFile(Value());
}

} // namespace Facet

// The engine's XML document: the XML library's document model, loaded and saved only through the
// engine's file layer, so the library itself never opens a file. Object trees, configuration,
// materials and the application read and write their XML through this class.
#pragma once

#include <string>

#include <tinyxml.h>

class OSFILE;

// Opens a file for the XML code through OSBasics::open (search path first, else the disk).
// The shared XML library exports a function of the same mangled name (returning FILE*) and calls it
// from its own LoadFile/SaveFile: this one stays hidden inside the program so that it never
// replaces the library's.
#pragma GCC visibility push(hidden)
OSFILE* TiXmlFOpen(const char* filename, const char* mode);
#pragma GCC visibility pop

namespace Facet {

class XMLDocument : public TiXmlDocument {
public:
    XMLDocument();
    explicit XMLDocument(const char* documentName);

    // Prints "Reading xml from %s\n", reads the whole file through the file layer, folds CR LF and
    // lone CR to LF and parses. False with the library's error set (open failure, empty document or
    // the parse error) when anything fails.
    bool LoadFile(const char* filename, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    // The same from a handle already open; the caller closes it.
    bool LoadFile(OSFILE* file, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    // What LoadFile does with a whole file's bytes once read: folds the line ends, cuts the text at
    // its first zero byte and parses it. False with the library's error set (an empty document or
    // the parse error).
    bool LoadText(std::string bytes, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    // Parses text held in memory, guarded against the parser reading past the end of a UTF-8
    // sequence cut off by the end of the text. False with the library's error set.
    bool ParseText(std::string text, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    // Builds the tree node for node as the library's parser does, but follows nested elements with
    // a list of the open ones instead of recursing, so no text can exhaust the stack. An element
    // nested deeper than 1000 levels stops the parse with a log line naming the document and the
    // library's error set, since printing, copying and deleting a tree recurse once per level.
    // Overrides the library's parse, so every parse of this class goes through it. The text must
    // end in a few zero bytes (see ParseText). Node and error locations are not recorded.
    const char* Parse(const char* text, TiXmlParsingData* data = nullptr,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING) override;
    // Writes the document to the disk through the file layer, with CR LF line ends and the UTF-8
    // signature when the loaded text had one, replacing the file only once the new text is wholly
    // written (OSBasics::replaceFile). False, with the old file whole and why (when given) set to
    // the reason, when it cannot be written. Nothing is logged: the caller names the file in its
    // own message.
    bool SaveFile(const char* filename, std::string* why = nullptr) const;
    // Saves under the name of the last LoadFile.
    bool SaveFile() const;

    // Whether the parser reads the text the same way as UTF-8 and byte by byte: every byte that
    // starts a sequence of several bytes is followed by as many continuation bytes as it claims.
    // The parse reads any other text byte by byte, as if it were declared in a one-byte encoding, so
    // that no broken sequence takes a quote or "<" with it and every byte comes back as it stands.
    // In that reading a character reference up to 255 gives that one byte, and one above 255 the
    // UTF-8 bytes of its character, as in a UTF-8 text.
    static bool readsAsUTF8(const char* text, size_t size);

    // Whether the parser reads all of text as one element or attribute name (a letter, "_" or a byte
    // beyond ASCII, then any of those, digits, "-", "." and ":"), so that a document written with it
    // reads back.
    static bool isName(const std::string& text);

    // Appends an attribute whose name the element does not hold yet behind its last one, without the
    // search of the whole list that the library's SetAttribute makes for every one; returns it.
    static TiXmlAttribute* appendAttribute(TiXmlElement* element, const std::string& name,
                                           const std::string& value);

    // The deepest nesting of elements the parse reads (the outermost element is level 1).
    static constexpr size_t deepestNesting = 1000;

    // Set when the loaded text began with the UTF-8 signature bytes EF BB BF.
    bool hasUTF8Signature;

private:
    // A new node of the kind whose markup starts at p, told apart as the library does; null when p
    // is not at a '<' (after white space).
    static TiXmlNode* newNodeAt(const char* p, TiXmlEncoding encoding);
    // Reads the element whose start tag is at p with everything nested in it; returns the text
    // after its end, or null with the error set.
    const char* parseElement(TiXmlElement* element, const char* p, TiXmlEncoding encoding);
    // Reads a start tag's name and attributes into the element; returns the text after its '>',
    // with selfClosed set for "/>", or null with the error set.
    const char* readStartTag(TiXmlElement* element, const char* p, TiXmlEncoding encoding, bool& selfClosed);
    // The text from start to end, which the parser read byte for byte as element text or as a quoted
    // attribute value (from its opening quote), with every character reference above 255 written as
    // references to the bytes of its UTF-8 form; false, with widened untouched, when it holds none.
    static bool widenReferences(const char* start, const char* end, std::string& widened);
};

} // namespace Facet

// Trees of named, typed values (numbers, integers, booleans, strings, containers and arrays) and
// their XML form. The application keeps its settings, its save file and the tables that scripts
// persist in such trees; the script binding exposes the entries.
#pragma once

#include <vector>

#include "FacetString.h"

class TiXmlDocument;
class TiXmlElement;

namespace Facet {

// One node of an object tree. An entry owns its children, but only Clear deletes them: destroying an
// entry releases its own strings and list storage and nothing else.
class ObjectEntry {
public:
    static constexpr int UNTYPED = -1;
    static constexpr int FLOAT = 0;
    static constexpr int INT = 1;
    static constexpr int BOOL = 2;
    static constexpr int ARRAY = 3;
    static constexpr int STRING = 4;
    static constexpr int CONTAINER = 5;

    // What an entry's name stands for. Trees read from settings and room files hold plain names; a
    // script's table may also have keys that no plain name can stand for, and such an entry keeps
    // its key's kind beside the name so that the table comes back with the same keys.
    static constexpr int KEY_NAME = 0;    // the name itself; an empty name means the entry has none
    static constexpr int KEY_STRING = 1;  // the empty string as a key
    static constexpr int KEY_NUMBER = 2;  // a number, its text (as written in XML) in name
    static constexpr int KEY_BOOLEAN = 3; // a boolean, "true" or "false" in name

    ObjectEntry();

    // Each form appends a child (taking ownership), sets length to the number of children and returns
    // the child. A null entry is refused: nothing is appended and the result is null.
    ObjectEntry* addChild(ObjectEntry* entry);
    ObjectEntry* addChild(const String& name);
    ObjectEntry* addChild(const String& name, const String& value);
    ObjectEntry* addChild(const String& name, int value);

    // The first child whose name equals the argument byte for byte, or null.
    ObjectEntry* operator[](const String& name);

    // The name used in XML: "nil" for an empty name, prefixed "facetarray:" for an array,
    // "facetstring:" for a string that would otherwise read back as another kind (empty, white space
    // alone, text that starts with a number, "true" or "false") and "facetfloat:" for NaN. A name
    // that cannot stand as itself (see hasWritableName) and a key of another kind are written
    // "facetkey:" with a letter for the key's kind (s, n, b) and the name's bytes, each byte other
    // than a letter, digit, "-" or "." as "_" and two hex digits.
    String getTypedName() const;
    // Whether the name can be written as itself and read back: the empty name (written "nil") or an
    // XML name (a letter, "_" or a byte beyond ASCII, then those, digits, "-" and ".") that holds no
    // ":" and is not "nil". Every other name is written in the "facetkey:" form.
    bool hasWritableName() const;
    // Takes a name as written in XML: a known prefix word before the first ":" sets the type, a
    // "facetkey:" form gives the name and the key's kind, and "nil" becomes the empty name.
    void setTypedName(const String& typedName);

    // The text a number is written with (the shortest that reads back as the very same number, as
    // numberKey reads it), and such a text read back: what a KEY_NUMBER entry's name holds.
    static String numberKeyText(double value);
    // The number that a KEY_NUMBER name holds; 0 when it holds none.
    double numberKey() const;

    // Deletes every child, depth first, and empties the list; type, name, values and length stay.
    void Clear();

    int type;
    String name;
    double NumberVal;
    int intVal;
    String stringVal;
    bool boolVal;
    // One of the KEY_ kinds above; KEY_NAME after construction.
    int keyType;
    // The number of children as counted by the last addChild, or of child elements read from XML.
    int length;
    std::vector<ObjectEntry*> children;
};

class Object {
public:
    Object();
    // Leaves the root's children alone: owners call root.Clear() before dropping a tree they filled.
    virtual ~Object();

    // Each load parses the whole document first and only then reads its first element into root,
    // appending to the children already there. False, with one log line and root unchanged, when the
    // file or text cannot be read or parsed or holds no element; text shorter than 2 bytes gives false
    // silently.
    bool loadFromXML(const String& fileName);
    bool loadFromXMLString(const String& xmlString);
    // Writes the tree with an XML declaration to the disk, replacing the file only once the new one
    // is wholly written. False, with the old file whole and a log line naming the file and the
    // reason (also given in why, when not null), when it cannot be written.
    bool saveToXML(const String& fileName, String* why = nullptr);

    // A new element for the entry and its subtree, owned by the caller; null for a null entry. Text
    // that the parser would not give back as it is (white space at its ends or in runs, white space
    // alone, a leading U+FEFF) is held in CDATA sections behind a first, empty or not, which tells
    // the reader to join the text nodes that follow it.
    TiXmlElement* createElementFromObjectEntry(ObjectEntry* entry);
    // Reads the element and its subtree into the entry, appending to its children.
    void createFromXMLElement(TiXmlElement* element, ObjectEntry* entry);

    ObjectEntry root;

private:
    bool readDocument(TiXmlDocument& document, bool parsed, const char* source);
};

} // namespace Facet

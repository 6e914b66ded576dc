#include "FacetObject.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "FacetLogger.h"
#include "FacetXMLDocument.h"

namespace Facet {

namespace {

struct TypePrefix {
    const char* word;
    int type;
};

const TypePrefix typePrefixes[] = {
    {"facetfloat", ObjectEntry::FLOAT},   {"facetint", ObjectEntry::INT},
    {"facetbool", ObjectEntry::BOOL},     {"facetarray", ObjectEntry::ARRAY},
    {"facetstring", ObjectEntry::STRING}, {"facetcontainer", ObjectEntry::CONTAINER},
};

// The C library's white space in the C locale.
bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when all of text is a decimal integer as strtol reads one (leading white space, a sign,
// digits). The files were made where long has 32 bits, so values beyond its range clamp to it as
// strtol's overflow result does there.
bool readWholeInteger(const std::string& text, int& value) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && isSpace(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
    if (p == end || !isDigit(*p)) return false;
    const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
    int64_t magnitude = 0;
    for (; p != end && isDigit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit) magnitude = limit;
    }
    if (p != end) return false;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// Reads a decimal number from the start of text as strtod reads one in the C locale (white space, a
// sign, digits with an optional point, an optional exponent), whatever locale the process runs in.
// The runtime the files were made with knew no hexadecimal, infinity or NaN forms, and a text such as
// "nancy" must stay a string, so those forms are not numbers here. Returns how many bytes it read
// (0: none, and value is 0).
size_t readDouble(const std::string& text, double& value) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const char* begin = text.c_str();
    const char* p = begin;
    while (isSpace(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (isDigit(*p)) ++p;
    bool anyDigit = p != digits;
    if (*p == '.') {
        const char* fraction = ++p;
        while (isDigit(*p)) ++p;
        anyDigit = anyDigit || p != fraction;
    }
    value = 0;
    if (!anyDigit) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (isDigit(*exponent)) {
            p = exponent;
            while (isDigit(*p)) ++p;
        }
    }
    // strtod itself would read further into a hexadecimal form ("0x1"): hand it only the number.
    std::string number(begin, p);
    value = strtod_l(number.c_str(), nullptr, cLocale);
    return static_cast<size_t>(p - begin);
}

// Conversion toward zero as the x86 instruction does it: NaN and values beyond the int range give
// INT_MIN instead of undefined behaviour.
int truncateToInt(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int>(value);
    return INT_MIN;
}

// The shortest text of 15, 16 or 17 significant digits (C locale, "%g" style) that the readers below
// take back as the very same number. A text they would read as an integer reads back only when that
// integer is the value itself: one beyond the int range, which they clamp, or negative zero gets a
// ".0" so that it reads as a float. An infinity is written as an exponent no double holds, which
// reads back as that infinity. NaN is written "nan" or "-nan", which reads back as NaN only under
// the "facetfloat:" prefix that the writer gives it (see readNaN).
std::string numberText(double value) {
    char buffer[64];
    if (std::isinf(value)) return value < 0 ? "-1e999" : "1e999";
    for (int precision = 15; precision <= 17; precision++) {
        std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, precision);
        std::string text(buffer, result.ptr);
        double number = 0;
        if (readDouble(text, number) != text.size() || number != value) continue;
        int whole = 0;
        bool negativeZero = value == 0 && std::signbit(value);
        if (readWholeInteger(text, whole) && (whole != value || negativeZero)) text += ".0";
        return text;
    }
    std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

// Whether a string written as an attribute value or as element text would read back as another
// kind: an attribute value that starts with a number reads as that number, element text loses the
// white space around it and reads as a number when that is all it holds, either reads "true" and
// "false" as booleans, and an element with no text but white space reads as a container.
bool readsAsAnotherKind(const std::string& text) {
    double number = 0;
    if (readDouble(text, number) > 0) return true;
    std::string::size_type first = 0;
    std::string::size_type last = text.size();
    while (first < last && isSpace(text[first])) ++first;
    while (last > first && isSpace(text[last - 1])) --last;
    return first == last || text.compare(first, last - first, "true") == 0 ||
           text.compare(first, last - first, "false") == 0;
}

// The text a scalar entry is written with, as element text or attribute value: the string itself, or
// the number or boolean written into buffer. Null for kinds that carry no text.
const std::string* scalarText(const ObjectEntry& entry, std::string& buffer) {
    char digits[16];
    std::to_chars_result result{};
    switch (entry.type) {
    case ObjectEntry::FLOAT:
        buffer = numberText(entry.NumberVal);
        return &buffer;
    case ObjectEntry::INT:
        result = std::to_chars(digits, digits + sizeof(digits), entry.intVal);
        buffer.assign(digits, result.ptr);
        return &buffer;
    case ObjectEntry::BOOL:
        buffer = entry.boolVal ? "true" : "false";
        return &buffer;
    case ObjectEntry::STRING:
        // The printer writes a NUL byte as a character reference, so the whole string is kept.
        return &entry.stringVal.contents;
    default:
        return nullptr;
    }
}

const char kKeyWord[] = "facetkey";
const char kKeyPrefix[] = "facetkey:";
const size_t kKeyPrefixSize = sizeof(kKeyPrefix) - 1;

bool isAsciiAlnum(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The "facetkey:" form of a name: the key's kind as a letter, then the name's bytes, each byte that
// is not an ASCII letter, a digit, "-" or "." as "_" and two hex digits. Always an XML name.
std::string keyForm(int keyType, const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string form = kKeyPrefix;
    form += keyType == ObjectEntry::KEY_NUMBER ? 'n' : keyType == ObjectEntry::KEY_BOOLEAN ? 'b' : 's';
    for (char c : name) {
        if (isAsciiAlnum(c) || c == '-' || c == '.') {
            form += c;
        } else {
            unsigned char byte = static_cast<unsigned char>(c);
            form += '_';
            form += hex[byte >> 4];
            form += hex[byte & 15];
        }
    }
    return form;
}

// Reads a "facetkey:" form from its kind letter at `at` into the entry's name and key kind. False,
// with the entry untouched, when the text is no such form.
bool readKeyForm(const std::string& typedName, size_t at, ObjectEntry& entry) {
    if (at >= typedName.size()) return false;
    char kind = typedName[at];
    std::string name;
    for (size_t i = at + 1; i < typedName.size(); i++) {
        char c = typedName[i];
        if (isAsciiAlnum(c) || c == '-' || c == '.') {
            name += c;
        } else if (c == '_' && i + 2 < typedName.size() && hexDigit(typedName[i + 1]) >= 0 &&
                   hexDigit(typedName[i + 2]) >= 0) {
            name += static_cast<char>(hexDigit(typedName[i + 1]) * 16 + hexDigit(typedName[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    int keyType;
    double number = 0;
    if (kind == 's') {
        keyType = name.empty() ? ObjectEntry::KEY_STRING : ObjectEntry::KEY_NAME;
    } else if (kind == 'n') {
        if (name.empty() || readDouble(name, number) != name.size()) return false;
        keyType = ObjectEntry::KEY_NUMBER;
    } else if (kind == 'b') {
        if (name != "true" && name != "false") return false;
        keyType = ObjectEntry::KEY_BOOLEAN;
    } else {
        return false;
    }
    entry.name.contents = std::move(name);
    entry.keyType = keyType;
    return true;
}

void applyTypedName(ObjectEntry& entry, const std::string& typedName) {
    entry.keyType = ObjectEntry::KEY_NAME;
    std::string::size_type colon = typedName.find(':');
    if (colon == std::string::npos) {
        entry.name.contents = typedName;
    } else {
        bool typeWord = false;
        for (const TypePrefix& prefix : typePrefixes) {
            if (typedName.compare(0, colon, prefix.word) == 0) {
                entry.type = prefix.type;
                typeWord = true;
                break;
            }
        }
        // A key form stands alone or behind a type word; its name is taken as it is, "nil" too.
        size_t keyAt = std::string::npos;
        if (typedName.compare(0, colon, kKeyWord) == 0)
            keyAt = colon + 1;
        else if (typeWord && typedName.compare(colon + 1, kKeyPrefixSize, kKeyPrefix) == 0)
            keyAt = colon + 1 + kKeyPrefixSize;
        if (keyAt != std::string::npos && readKeyForm(typedName, keyAt, entry)) return;
        entry.name.contents.assign(typedName, colon + 1, std::string::npos);
    }
    if (entry.name.contents == "nil") entry.name.contents.clear();
}

// A float entry whose text is "nan" or "-nan" (which the number readers leave alone) holds NaN.
void readNaN(ObjectEntry& entry) {
    const std::string& text = entry.stringVal.contents;
    if (entry.type != ObjectEntry::FLOAT || (text != "nan" && text != "-nan")) return;
    entry.NumberVal = std::copysign(std::numeric_limits<double>::quiet_NaN(), text[0] == '-' ? -1.0 : 1.0);
    entry.intVal = truncateToInt(entry.NumberVal);
}

void readBoolWord(const std::string& text, ObjectEntry& entry, bool setNumbers) {
    bool isTrue = text == "true";
    if (!isTrue && text != "false") return;
    entry.type = ObjectEntry::BOOL;
    entry.boolVal = isTrue;
    if (setNumbers) {
        entry.intVal = isTrue ? 1 : 0;
        entry.NumberVal = entry.intVal;
    }
}

void readAttribute(const TiXmlAttribute& attribute, ObjectEntry& entry) {
    const std::string& value = attribute.ValueStr();
    entry.type = ObjectEntry::STRING;
    entry.stringVal.contents = value;
    // Only a whole integer reads as one: "1e-07" or "12abc" would otherwise lose everything after
    // their leading digits.
    double number = 0;
    if (readWholeInteger(value, entry.intVal)) {
        entry.type = ObjectEntry::INT;
        entry.NumberVal = entry.intVal;
    } else if (readDouble(value, number) > 0) {
        entry.type = ObjectEntry::FLOAT;
        entry.NumberVal = number;
        entry.intVal = truncateToInt(number);
    }
    readBoolWord(value, entry, true);
    applyTypedName(entry, attribute.NameTStr());
    readNaN(entry);
}

void readText(const std::string& text, ObjectEntry& entry) {
    entry.stringVal.contents = text;
    entry.type = ObjectEntry::STRING;
    if (readWholeInteger(text, entry.intVal)) {
        entry.type = ObjectEntry::INT;
        entry.NumberVal = entry.intVal;
        entry.boolVal = entry.intVal != 0;
    } else {
        size_t used = readDouble(text, entry.NumberVal);
        entry.intVal = truncateToInt(entry.NumberVal);
        entry.boolVal = entry.NumberVal != 0;
        if (used > 0 && used == text.size()) entry.type = ObjectEntry::FLOAT;
    }
    readBoolWord(text, entry, false);
}

// The three characters the parser skips as white space ahead of text, in their UTF-8 form: U+FEFF,
// U+FFFE and U+FFFF.
bool startsWithSkippedMark(const std::string& text) {
    return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
           ((static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) ||
            (static_cast<unsigned char>(text[1]) == 0xBF && static_cast<unsigned char>(text[2]) >= 0xBE));
}

// Whether text written as element text reads back as it is. The printer writes every byte below 32
// as a character reference and escapes markup, so only spaces stay raw, and the parser trims raw
// white space at both ends, folds runs of it, skips U+FEFF, U+FFFE and U+FFFF at the start, and drops
// text of white space alone.
bool readsBackAsText(const std::string& text) {
    if (text.front() == ' ' || text.back() == ' ' || startsWithSkippedMark(text)) return false;
    const char* end = text.data() + text.size();
    for (const char* space = text.data(); (space = static_cast<const char*>(std::memchr(space, ' ', end - space)));
         space++)
        if (space + 1 < end && space[1] == ' ') return false;
    for (char c : text)
        if (!isSpace(c)) return true;
    return false;
}

// Writes element text. Text that would not read back as it is goes into CDATA sections, which the
// parser reads byte for byte, behind a first CDATA section that tells the reader to join the text
// nodes that follow it. A CDATA section cannot hold "]]>", a NUL byte or (in a file, whose line
// ends are folded) a carriage return: "]]>" is split across two sections, and NUL and CR go into
// plain text between them, which the printer writes as character references.
void appendText(TiXmlElement* element, const std::string& text) {
    if (readsBackAsText(text)) {
        element->LinkEndChild(new TiXmlText(text));
        return;
    }
    std::string run;
    bool inCDATA = true;
    auto flush = [&]() {
        TiXmlText* node = new TiXmlText(run);
        node->SetCDATA(inCDATA);
        element->LinkEndChild(node);
        run.clear();
    };
    for (char c : text) {
        bool plain = c == '\0' || c == '\r';
        if (plain != !inCDATA || (inCDATA && c == '>' && run.size() >= 2 && run.compare(run.size() - 2, 2, "]]") == 0)) {
            flush();
            inCDATA = !plain;
        }
        run += c;
    }
    flush();
}

// Sets the attributes of one element as the library's SetAttribute does: a name that the element
// already holds gets the new value in its place. SetAttribute walks the element's whole list for each
// name, which takes time in the square of their number; so an element of many children finds names in
// an open-addressed index of their hashes instead, and appends each new one behind the last.
class AttributeWriter {
public:
    AttributeWriter(TiXmlElement* element, size_t children) : element(element) {
        if (children <= kWalkedAttributes) return;
        size_t size = 2 * kWalkedAttributes;
        while (size < children * 2) size *= 2;
        slots.swap(keptSlots());
        slots.assign(size, Slot());
    }
    ~AttributeWriter() {
        if (!slots.empty() && slots.size() <= kKeptSlots) slots.swap(keptSlots());
    }
    AttributeWriter(const AttributeWriter&) = delete;
    AttributeWriter& operator=(const AttributeWriter&) = delete;

    void set(const std::string& name, const std::string& value) {
        if (slots.empty()) {
            element->SetAttribute(name, value);
            return;
        }
        const size_t hash = std::hash<std::string>()(name);
        const size_t mask = slots.size() - 1;
        size_t place = hash & mask;
        for (; slots[place].attribute; place = (place + 1) & mask) {
            if (slots[place].hash == hash && slots[place].attribute->NameTStr() == name) {
                slots[place].attribute->SetValue(value);
                return;
            }
        }
        slots[place] = Slot{hash, XMLDocument::appendAttribute(element, name, value)};
    }

private:
    // Up to this many children, walking the list costs less than making the index.
    static constexpr size_t kWalkedAttributes = 16;
    // The largest index kept for the next element, 4 MB: memory that the system hands out afresh costs
    // a page fault on each first touch, which cost more than the index's own work.
    static constexpr size_t kKeptSlots = size_t{1} << 18;

    struct Slot {
        size_t hash = 0;
        TiXmlAttribute* attribute = nullptr;
    };
    // The index storage between elements, per thread (an element's writer takes it while in use, so a
    // nested element of many children makes its own).
    static std::vector<Slot>& keptSlots() {
        static thread_local std::vector<Slot> kept;
        return kept;
    }

    TiXmlElement* element;
    std::vector<Slot> slots;
};

TiXmlElement* writeElement(const ObjectEntry& entry) {
    TiXmlElement* element = new TiXmlElement(entry.getTypedName().contents);
    std::string buffer;
    const std::string* text = scalarText(entry, buffer);
    if (text && !text->empty()) appendText(element, *text);
    const bool array = entry.type == ObjectEntry::ARRAY;
    AttributeWriter attributes(element, array ? 0 : entry.children.size());
    for (ObjectEntry* child : entry.children) {
        if (child->children.empty() && !array && (text = scalarText(*child, buffer)))
            attributes.set(child->getTypedName().contents, *text);
        else
            element->LinkEndChild(writeElement(*child));
    }
    return element;
}

} // namespace

ObjectEntry::ObjectEntry()
    : type(UNTYPED), NumberVal(0), intVal(0), boolVal(false), keyType(KEY_NAME), length(0) {}

ObjectEntry* ObjectEntry::addChild(ObjectEntry* entry) {
    if (!entry) return nullptr;
    children.push_back(entry);
    length = static_cast<int>(children.size());
    return entry;
}

ObjectEntry* ObjectEntry::addChild(const String& name) {
    ObjectEntry* entry = new ObjectEntry();
    entry->type = CONTAINER;
    entry->name = name;
    return addChild(entry);
}

ObjectEntry* ObjectEntry::addChild(const String& name, const String& value) {
    ObjectEntry* entry = new ObjectEntry();
    entry->type = STRING;
    entry->name = name;
    entry->stringVal = value;
    return addChild(entry);
}

ObjectEntry* ObjectEntry::addChild(const String& name, int value) {
    ObjectEntry* entry = new ObjectEntry();
    entry->type = INT;
    entry->name = name;
    entry->intVal = value;
    return addChild(entry);
}

ObjectEntry* ObjectEntry::operator[](const String& name) {
    for (ObjectEntry* child : children)
        if (child->name.contents == name.contents) return child;
    return nullptr;
}

String ObjectEntry::getTypedName() const {
    std::string typedName;
    if (type == ARRAY)
        typedName = "facetarray:";
    else if (type == STRING && readsAsAnotherKind(stringVal.contents))
        typedName = "facetstring:";
    else if (type == FLOAT && std::isnan(NumberVal))
        typedName = "facetfloat:";
    if (keyType != KEY_NAME || !hasWritableName())
        typedName += keyForm(keyType, name.contents);
    else
        typedName += name.contents.empty() ? std::string("nil") : name.contents;
    return String(typedName);
}

bool ObjectEntry::hasWritableName() const {
    const std::string& text = name.contents;
    return text.empty() ||
           (text.find(':') == std::string::npos && text != "nil" && XMLDocument::isName(text));
}

String ObjectEntry::numberKeyText(double value) {
    return String(numberText(value));
}

double ObjectEntry::numberKey() const {
    double value = 0;
    readDouble(name.contents, value);
    return value;
}

void ObjectEntry::setTypedName(const String& typedName) {
    applyTypedName(*this, typedName.contents);
}

void ObjectEntry::Clear() {
    for (ObjectEntry* child : children) {
        child->Clear();
        delete child;
    }
    children.clear();
}

Object::Object() {}

Object::~Object() {}

bool Object::loadFromXML(const String& fileName) {
    XMLDocument document;
    bool loaded = document.LoadFile(fileName.c_str(), TIXML_ENCODING_UNKNOWN);
    return readDocument(document, loaded, "file");
}

bool Object::loadFromXMLString(const String& xmlString) {
    if (xmlString.size() < 2) return false;
    XMLDocument document;
    bool parsed = document.ParseText(xmlString.contents.c_str(), TIXML_ENCODING_UTF8);
    return readDocument(document, parsed, "string");
}

bool Object::saveToXML(const String& fileName, String* why) {
    XMLDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    document.LinkEndChild(createElementFromObjectEntry(&root));
    std::string reason;
    if (document.SaveFile(fileName.c_str(), &reason)) return true;
    Logger::log("Error saving xml file %s: %s\n", fileName.c_str(), reason.c_str());
    if (why) why->contents = reason;
    return false;
}

bool Object::readDocument(TiXmlDocument& document, bool parsed, const char* source) {
    if (!parsed || document.Error()) {
        Logger::log("Error loading xml %s: %s\n", source, document.ErrorDesc());
        return false;
    }
    TiXmlElement* element = document.RootElement();
    if (!element) {
        Logger::log("Error loading xml %s: %s\n", source, "Document holds no element.");
        return false;
    }
    createFromXMLElement(element, &root);
    return true;
}

TiXmlElement* Object::createElementFromObjectEntry(ObjectEntry* entry) {
    if (!entry) return nullptr;
    return writeElement(*entry);
}

void Object::createFromXMLElement(TiXmlElement* element, ObjectEntry* entry) {
    if (!element || !entry) return;
    entry->type = ObjectEntry::CONTAINER;
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        ObjectEntry* child = new ObjectEntry();
        readAttribute(*attribute, *child);
        entry->children.push_back(child);
    }
    const TiXmlNode* first = element->FirstChild();
    if (first && first->ToText()) {
        if (first->ToText()->CDATA()) {
            // Text that starts with a CDATA section goes on through the text nodes behind it: the
            // writer holds text that would not read back as it is in such sections (appendText).
            std::string text;
            for (const TiXmlNode* node = first; node && node->ToText(); node = node->NextSibling())
                text += node->ValueStr();
            readText(text, *entry);
        } else {
            readText(first->ValueStr(), *entry);
        }
    } else {
        const ObjectEntry* previous = nullptr;
        int count = 0;
        for (TiXmlElement* childElement = element->FirstChildElement(); childElement;
             childElement = childElement->NextSiblingElement()) {
            ObjectEntry* child = new ObjectEntry();
            createFromXMLElement(childElement, child);
            entry->children.push_back(child);
            // The remembered name starts empty, so a first child without a name makes an array too;
            // a key (the empty string, a number, a boolean) is a name here.
            bool repeats = previous ? child->name.contents == previous->name.contents &&
                                          child->keyType == previous->keyType
                                    : child->name.contents.empty() && child->keyType == ObjectEntry::KEY_NAME;
            if (repeats) entry->type = ObjectEntry::ARRAY;
            previous = child;
            count++;
        }
        entry->length = count;
    }
    applyTypedName(*entry, element->ValueStr());
    readNaN(*entry);
}

} // namespace Facet

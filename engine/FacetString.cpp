/*
 * Stores text as UTF-8 bytes in contents and converts to and from 16-bit units with the two free
 * functions below. w_contents is filled only by getWDataWithEncoding and is otherwise just copied
 * or moved along. Searches report positions in the 32-bit size type, mapping a miss to
 * String::npos. Concatenation, case change, replace and split all work on bytes, so multi-byte
 * characters pass through them unchanged.
 */
#include "FacetString.h"

#include <cstdio>
#include <utility>

namespace Facet {

void wstrToUtf8(std::string& out, const std::u16string& in) {
    out.clear();
    // Each unit yields one to three bytes, so the unit count is a lower bound for the output.
    // Example: U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
    out.reserve(in.size());
    for (char16_t c : in) {
        unsigned int u = static_cast<unsigned int>(c);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            // Surrogates are encoded one unit at a time: no four-byte sequence is ever produced.
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
}

void utf8toWStr(std::u16string& out, const std::string& in) {
    out.clear();
    out.reserve(in.size());
    uint16_t accumulator = 0;
    int pending = 0;
    // A lead byte sets pending to the number of continuation bytes still expected. Each
    // continuation byte shifts six bits into accumulator, and the unit is emitted when pending
    // reaches 0. Example: C3 A9 gives accumulator 0x03, then (0x03<<6)|0x29 = 0xE9.
    for (char ch : in) {
        unsigned int byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            // An ASCII byte ends any unfinished sequence, which is reported as one U+FFFD before
            // the byte itself.
            if (pending != 0) out.push_back(0xFFFD);
            out.push_back(static_cast<char16_t>(byte));
            pending = 0;
        } else if (byte < 0xC0) {
            // A continuation byte with no lead byte before it stands alone and becomes U+FFFD.
            if (pending == 0) {
                out.push_back(0xFFFD);
            } else {
                accumulator = static_cast<uint16_t>((accumulator << 6) | (byte & 0x3F));
                if (--pending == 0) out.push_back(static_cast<char16_t>(accumulator));
            }
        } else if (byte < 0xE0) {
            accumulator = static_cast<uint16_t>(byte & 0x1F);
            pending = 1;
        } else if (byte < 0xF0) {
            accumulator = static_cast<uint16_t>(byte & 0x0F);
            pending = 2;
        } else if (byte < 0xF8) {
            accumulator = static_cast<uint16_t>(byte & 0x07);
            pending = 3;
        } else {
            out.push_back(0xFFFD);
            pending = 0;
        }
    }
    // Input that ends inside a sequence gives one final U+FFFD.
    if (pending != 0) out.push_back(0xFFFD);
}

String::String() {}

// A null pointer leaves the string empty, as in the other pointer constructors.
String::String(const char* text) {
    if (text) contents = text;
}

String::String(const char* data, unsigned int size) {
    if (data) contents.assign(data, size);
}

String::String(const std::string& text) : contents(text) {}

String::String(const std::u16string& wide) {
    wstrToUtf8(contents, wide);
}

String::String(const char16_t* wide) {
    if (wide) wstrToUtf8(contents, std::u16string(wide));
}

String::String(char16_t unit) {
    wstrToUtf8(contents, std::u16string(1, unit));
}

String::String(const String& other) : contents(other.contents), w_contents(other.w_contents) {}

String::String(String&& other) noexcept
    : contents(std::move(other.contents)), w_contents(std::move(other.w_contents)) {
    // Clears the source so it is left empty, whatever the library's move leaves behind.
    other.contents.clear();
    other.w_contents.clear();
}

String::~String() {}

String& String::operator=(const String& other) {
    // The wide copy is a cache of getWDataWithEncoding and is deliberately left alone.
    contents = other.contents;
    return *this;
}

String& String::operator=(String&& other) noexcept {
    // A self-move returns at once; without this check the clear below would empty the string.
    if (this == &other) return *this;
    // As in the copy: the wide copy is left alone.
    contents = std::move(other.contents);
    other.contents.clear();
    return *this;
}

String& String::operator+=(const String& other) {
    contents += other.contents;
    return *this;
}

String String::operator+(const String& other) const {
    return String(contents + other.contents);
}

String String::operator+(const char* text) const {
    String result(*this);
    // The copy brought along this string's wide cache, which would no longer match the longer
    // bytes.
    result.w_contents.clear();
    if (text) result.contents += text;
    return result;
}

String operator+(const char* text, const String& str) {
    std::string result = text ? text : "";
    return String(result + str.contents);
}

bool String::operator==(const String& other) const {
    return contents == other.contents;
}

const char* String::getDataWithEncoding(int encoding) const {
    return encoding == ENCODING_UTF8 ? contents.c_str() : nullptr;
}

String::size_type String::getDataSizeWithEncoding(int encoding) const {
    // Counts bytes, not characters: "é" gives 2.
    return encoding == ENCODING_UTF8 ? size() : 0;
}

void String::setDataWithEncoding(const char* data, int encoding) {
    if (encoding != ENCODING_UTF8) return;
    if (data)
        contents = data;
    else
        contents.clear();
}

const char16_t* String::getWDataWithEncoding(int encoding) {
    if (encoding != ENCODING_UTF8) return nullptr;
    // Decodes afresh on every call. The returned pointer points into w_contents, so it stays valid
    // only until the next call or the next change to w_contents.
    utf8toWStr(w_contents, contents);
    return w_contents.c_str();
}

// The standard string works with its own size type; a miss maps to the 32-bit npos.
static String::size_type toPosition(std::string::size_type pos) {
    return pos == std::string::npos ? String::npos : static_cast<String::size_type>(pos);
}

static std::string::size_type fromPosition(String::size_type pos) {
    // This lets the default npos of rfind, find_last_of and substr mean "to the end" to the
    // standard string, rather than position 0xFFFFFFFF.
    return pos == String::npos ? std::string::npos : pos;
}

String::size_type String::find(const String& str, size_type pos) const {
    return toPosition(contents.find(str.contents, fromPosition(pos)));
}

String::size_type String::rfind(const String& str, size_type pos) const {
    return toPosition(contents.rfind(str.contents, fromPosition(pos)));
}

String::size_type String::find_first_of(const String& set, size_type pos) const {
    return toPosition(contents.find_first_of(set.contents, fromPosition(pos)));
}

String::size_type String::find_last_of(const String& set, size_type pos) const {
    return toPosition(contents.find_last_of(set.contents, fromPosition(pos)));
}

String String::substr(size_type pos, size_type count) const {
    return String(contents.substr(pos, fromPosition(count)));
}

String String::toUpperCase() const {
    String result(contents);
    // Only ASCII letters change; every byte of a multi-byte sequence is 0x80 or above and stays as
    // it is.
    for (char& c : result.contents)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

String String::toLowerCase() const {
    String result(contents);
    for (char& c : result.contents)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

String String::replace(const String& what, const String& withWhat) const {
    String result(contents);
    // An empty pattern would match at every position, and the loop would never end.
    if (what.contents.empty()) return result;
    std::string::size_type pos = 0;
    while ((pos = result.contents.find(what.contents, pos)) != std::string::npos) {
        result.contents.replace(pos, what.contents.size(), withWhat.contents);
        // Skipping past the inserted text keeps it from being matched again. Example: replacing
        // "a" with "aa" in "aa" gives "aaaa" rather than an endless loop.
        pos += withWhat.contents.size();
    }
    return result;
}

std::vector<String> String::split(const String& delimiters) const {
    std::vector<String> pieces;
    std::string::size_type start = 0;
    if (!delimiters.contents.empty()) {
        std::string::size_type pos;
        while ((pos = contents.find_first_of(delimiters.contents, start)) != std::string::npos) {
            pieces.push_back(String(contents.substr(start, pos - start)));
            // Every delimiter byte ends a piece, so "a,,b" split on "," gives "a", "" and "b".
            // Empty delimiters or empty input give the whole string as the only piece.
            start = pos + 1;
        }
    }
    pieces.push_back(String(contents.substr(start)));
    return pieces;
}

bool String::isNumber() {
    if (contents.empty()) return false;
    for (char c : contents)
        if (c < '0' || c > '9') return false;
    return true;
}

String String::IntToString(int value) {
    char buffer[32];
    // Any int, with its sign, fits well within 32 bytes.
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    return String(buffer);
}

String String::NumberToString(double value) {
    // "%.2f" of the largest doubles needs over 300 digits.
    char buffer[400];
    // Rounds to two decimals: 3.14159 gives "3.14".
    std::snprintf(buffer, sizeof(buffer), "%.2f", value);
    return String(buffer);
}

} // namespace Facet

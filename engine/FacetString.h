// The engine's text type: UTF-8 bytes, with a 16-bit wide copy made on request. Used by every part
// of the engine and the application for names, paths, XML values and script texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Facet {

class String {
public:
    // Positions and lengths are 32-bit, as on the platform the engine's files and scripts were made
    // for: a search that finds nothing gives 0xFFFFFFFF.
    typedef uint32_t size_type;
    static constexpr size_type npos = 0xFFFFFFFFu;

    // Encoding code of UTF-8, the only encoding the type knows.
    static constexpr int ENCODING_UTF8 = 0;

    String();
    String(const char* text);
    String(const char* data, unsigned int size);
    String(const std::string& text);
    String(const std::u16string& wide);
    String(const char16_t* wide);
    String(char16_t unit);
    String(const String& other);
    // Takes the other's bytes and wide copy without copying them; the other is left empty.
    String(String&& other) noexcept;
    ~String();

    // Assignment takes the bytes only: the wide copy stays as it was until getWDataWithEncoding.
    String& operator=(const String& other);
    // Takes the other's bytes without copying them; the other's bytes are left empty.
    String& operator=(String&& other) noexcept;
    String& operator+=(const String& other);
    String operator+(const String& other) const;
    String operator+(const char* text) const;
    bool operator==(const String& other) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator<(const String& other) const { return contents < other.contents; }

    const char* c_str() const { return contents.c_str(); }
    const std::string& getSTLString() const { return contents; }
    size_type size() const { return static_cast<size_type>(contents.size()); }
    size_type length() const { return static_cast<size_type>(contents.size()); }

    // Code 0 gives the UTF-8 bytes; any other code null / 0 / no change.
    const char* getDataWithEncoding(int encoding) const;
    size_type getDataSizeWithEncoding(int encoding) const;
    void setDataWithEncoding(const char* data, int encoding);
    // Code 0: decodes the bytes into w_contents and returns its 0-terminated units; else null.
    const char16_t* getWDataWithEncoding(int encoding);

    size_type find(const String& str, size_type pos = 0) const;
    size_type rfind(const String& str, size_type pos = npos) const;
    size_type find_first_of(const String& set, size_type pos = 0) const;
    size_type find_last_of(const String& set, size_type pos = npos) const;
    // Throws std::out_of_range when pos is beyond the end, as the byte string does.
    String substr(size_type pos = 0, size_type count = npos) const;

    String toUpperCase() const;
    String toLowerCase() const;
    // Every occurrence of what replaced by withWhat, left to right, never re-scanning inserted text.
    String replace(const String& what, const String& withWhat) const;
    // Pieces between any of the delimiter bytes; always at least one piece, empty pieces kept.
    std::vector<String> split(const String& delimiters) const;
    bool isNumber();

    static String IntToString(int value);
    static String NumberToString(double value);

    std::string contents;
    std::u16string w_contents;
};

String operator+(const char* text, const String& str);

void wstrToUtf8(std::string& out, const std::u16string& in);
void utf8toWStr(std::u16string& out, const std::string& in);

} // namespace Facet

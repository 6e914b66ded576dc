// Tables that a script saves and reads back through the bridge's three forms (a file, XML text and an
// object tree entry), called from Lua as a game calls them. Generated tables from fixed seeds come back
// exactly or are refused with a Lua error; a refused table names the key path down to what was refused
// and changes nothing; a save into a place that cannot be written is a Lua error that names the file
// and the reason, and the old file keeps its bytes.
#include <gtest/gtest.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "FacetObject.h"
#include "FileSizeLimit.h"
#include "TestFolder.h"
#include "TableFunctions.h"
#include "bridge.h"

namespace {

using namespace std::string_literals;

// The deepest table a save accepts, the root table counting as level 1.
constexpr int kDeepestLevel = 1000;

// ---- Text of values for failure messages --------------------------------------------------------

std::string numberSource(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-(0/0)" : "0/0";
    if (std::isinf(value)) return value < 0 ? "-1/0" : "1/0";
    if (value == 0 && std::signbit(value)) return "-0";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// A Lua string literal of the bytes, cut after limit bytes with the full length noted.
std::string literal(const char* bytes, size_t size, size_t limit = 48) {
    std::string out = "\"";
    for (size_t i = 0; i < size && i < limit; i++) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 32 || c >= 127) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03u", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    if (size > limit) out += " --[[" + std::to_string(size) + " bytes]]";
    return out;
}

std::string literal(const std::string& text, size_t limit = 48) {
    return literal(text.data(), text.size(), limit);
}

// A short text of the value at the index; never converts it in place.
std::string valueText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        return numberSource(lua_tonumber(L, index));
    case LUA_TSTRING: {
        size_t size = 0;
        const char* bytes = lua_tolstring(L, index, &size);
        return literal(bytes, size);
    }
    default:
        return std::string("a ") + lua_typename(L, lua_type(L, index));
    }
}

// The table at the index as Lua source, cut short after about budget bytes; a table met again on its
// own path is shown as <cycle>.
void appendSource(lua_State* L, int index, std::string& out, size_t budget, std::vector<const void*>& path) {
    if (out.size() > budget) return;
    switch (lua_type(L, index)) {
    case LUA_TFUNCTION:
        out += "print";
        return;
    case LUA_TUSERDATA:
        out += "io.stdout";
        return;
    case LUA_TLIGHTUSERDATA:
        out += "B";
        return;
    case LUA_TTHREAD:
        out += "coroutine.create(function() end)";
        return;
    case LUA_TTABLE:
        break;
    default:
        out += valueText(L, index);
        return;
    }
    const void* table = lua_topointer(L, index);
    if (std::find(path.begin(), path.end(), table) != path.end() || !lua_checkstack(L, 4)) {
        out += "<cycle>";
        return;
    }
    path.push_back(table);
    out += "{";
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (out.size() > budget) {
            lua_pop(L, 2);
            out += "...";
            break;
        }
        out += "[";
        appendSource(L, lua_gettop(L) - 1, out, budget, path);
        out += "] = ";
        appendSource(L, lua_gettop(L), out, budget, path);
        out += ", ";
        lua_pop(L, 1);
    }
    out += "}";
    path.pop_back();
}

std::string source(lua_State* L, int index, size_t budget = 1500) {
    std::string out;
    std::vector<const void*> path;
    appendSource(L, index, out, budget, path);
    if (out.size() > budget) {
        out.resize(budget);
        out += "...";
    }
    return out;
}

// ---- What a save must do with a table -----------------------------------------------------------

enum class Refusal { None, Cycle, KeyType, TooDeep };

const char* refusalName(Refusal refusal) {
    switch (refusal) {
    case Refusal::Cycle:
        return "contains itself";
    case Refusal::KeyType:
        return "has a key of a type no save holds";
    case Refusal::TooDeep:
        return "nests deeper than the limit";
    default:
        return "is ordinary";
    }
}

// Whether the keys of the table at the index (absolute) are exactly 1..n, with n at least 1.
bool isSequence(lua_State* L, int index) {
    size_t count = 0;
    double largest = 0;
    bool whole = true;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pop(L, 1);
        count++;
        double key = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0;
        whole = whole && key >= 1 && key == std::floor(key);
        largest = std::max(largest, key);
    }
    return count > 0 && whole && largest == static_cast<double>(count);
}

// Why a save must refuse the table at the index (absolute), judged from the table alone: it contains
// itself, a key is no string, number or boolean, or it nests deeper than the reader reads. A table at
// the deepest level the reader takes may hold only scalars under keys: a sequence's values, and a
// function, userdata or coroutine (saved as an empty table), would stand one level below it.
Refusal refusalOf(lua_State* L, int index, std::vector<const void*>& path) {
    const int level = static_cast<int>(path.size()) + 1;
    if (level > kDeepestLevel) return Refusal::TooDeep;
    const void* table = lua_topointer(L, index);
    if (std::find(path.begin(), path.end(), table) != path.end()) return Refusal::Cycle;
    if (!lua_checkstack(L, 4)) return Refusal::TooDeep;
    if (level == kDeepestLevel && isSequence(L, index)) return Refusal::TooDeep;
    path.push_back(table);
    lua_pushnil(L);
    while (lua_next(L, index)) {
        int key = lua_type(L, -2);
        Refusal found = Refusal::None;
        int value = lua_type(L, -1);
        if (key != LUA_TSTRING && key != LUA_TNUMBER && key != LUA_TBOOLEAN)
            found = Refusal::KeyType;
        else if (value == LUA_TTABLE)
            found = refusalOf(L, lua_gettop(L), path);
        else if ((value == LUA_TFUNCTION || value == LUA_TUSERDATA || value == LUA_TLIGHTUSERDATA ||
                  value == LUA_TTHREAD) &&
                 level == kDeepestLevel)
            found = Refusal::TooDeep;
        lua_pop(L, 1);
        if (found != Refusal::None) {
            lua_pop(L, 1);
            return found;
        }
    }
    path.pop_back();
    return Refusal::None;
}

Refusal refusalOf(lua_State* L, int index) {
    std::vector<const void*> path;
    return refusalOf(L, index, path);
}

// ---- Deep comparison ----------------------------------------------------------------------------

std::string difference(lua_State* L, int want, int got, const std::string& path);

std::string tableDifference(lua_State* L, int want, int got, const std::string& path) {
    if (!lua_checkstack(L, 6)) return path + ": too deep to compare";
    lua_pushnil(L);
    while (lua_next(L, want)) {
        int value = lua_gettop(L);
        std::string where = path + "[" + valueText(L, value - 1) + "]";
        lua_pushvalue(L, value - 1);
        lua_rawget(L, got);
        std::string found = lua_isnil(L, -1) ? where + ": missing, want " + valueText(L, value)
                                             : difference(L, value, lua_gettop(L), where);
        lua_pop(L, 2);
        if (!found.empty()) {
            lua_pop(L, 1);
            return found;
        }
    }
    lua_pushnil(L);
    while (lua_next(L, got)) {
        int value = lua_gettop(L);
        lua_pushvalue(L, value - 1);
        lua_rawget(L, want);
        bool extra = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (extra) {
            std::string found = path + "[" + valueText(L, value - 1) + "]: a key that was not saved, with " +
                                valueText(L, value);
            lua_pop(L, 2);
            return found;
        }
        lua_pop(L, 1);
    }
    return "";
}

// Where the value read back (got) first differs from the value saved (want), as "path: how"; empty
// when it is the same. Numbers are compared bit for bit, except that any NaN matches a NaN; a function,
// userdata or coroutine is saved as an empty table.
std::string difference(lua_State* L, int want, int got, const std::string& path) {
    int wantType = lua_type(L, want);
    int gotType = lua_type(L, got);
    if (wantType == LUA_TFUNCTION || wantType == LUA_TUSERDATA || wantType == LUA_TLIGHTUSERDATA ||
        wantType == LUA_TTHREAD) {
        if (gotType != LUA_TTABLE)
            return path + ": a " + lua_typename(L, wantType) + " comes back as " + valueText(L, got) +
                   ", not as an empty table";
        lua_pushnil(L);
        if (!lua_next(L, got)) return "";
        lua_pop(L, 2);
        return path + ": a " + lua_typename(L, wantType) + " comes back as a table that is not empty";
    }
    if (wantType != gotType) return path + ": want " + valueText(L, want) + ", got " + valueText(L, got);
    switch (wantType) {
    case LUA_TNUMBER: {
        double a = lua_tonumber(L, want);
        double b = lua_tonumber(L, got);
        if (std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0) return "";
        return path + ": want " + numberSource(a) + ", got " + numberSource(b);
    }
    case LUA_TBOOLEAN:
        if (lua_toboolean(L, want) == lua_toboolean(L, got)) return "";
        return path + ": want " + valueText(L, want) + ", got " + valueText(L, got);
    case LUA_TSTRING: {
        size_t wantSize = 0, gotSize = 0;
        const char* a = lua_tolstring(L, want, &wantSize);
        const char* b = lua_tolstring(L, got, &gotSize);
        if (wantSize == gotSize && std::memcmp(a, b, wantSize) == 0) return "";
        size_t at = 0;
        while (at < wantSize && at < gotSize && a[at] == b[at]) at++;
        size_t from = at < 8 ? 0 : at - 8;
        return path + ": the strings (" + std::to_string(wantSize) + " and " + std::to_string(gotSize) +
               " bytes) differ at byte " + std::to_string(at) + ": want " +
               literal(a + from, wantSize - from, 24) + ", got " + literal(b + from, gotSize - from, 24) +
               (wantSize <= 48 ? ", the whole string " + literal(a, wantSize) : "");
    }
    case LUA_TTABLE:
        return tableDifference(L, want, got, path);
    default:
        return "";
    }
}

// ---- The generator ------------------------------------------------------------------------------

const std::vector<std::string> kUtf8Fragments = {
    "\xC3", "\xE2\x82", "\xF0\x9F\x98", "Zo\xC3", "\x80", "\xBF", "\x80\x80", "\xFE", "\xFF",
    "\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xC3\xA9", "Zo\xC3\xAB", "\xE2\x82\xAC",
    "\xF0\x9F\x98\x80", "\xE6\x97\xA5\xE6\x9C\xAC", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
    "\xEF\xBB\xBF\xEF\xBB\xBF", "\xC2\xA0", "\xE2\x80\xA8",
};
const std::vector<std::string> kWhiteSpace = {" ", "  ", "\t", "\n", "\r", "\r\n", "\n\r", " \t \n", "\v",
                                              "\f"};
const std::vector<std::string> kXmlLike = {
    "&", "&amp;", "&#x41;", "&#65;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;", "&#0;", "<", ">",
    "]]>", "<![CDATA[", "\"", "'", "<a>", "</r>", "<r/>", "<!--", "-->", "<?xml version=\"1.0\"?>", "=",
    "a=\"b\"", "%", "&#xD;", "&#10;",
};
const std::vector<std::string> kFormatWords = {
    "nil", "true", "false", "facetint:x", "facetarray:r", "facetstring:", "facetbool:b", "facetfloat:f",
    "facetcontainer:c", "facetstring:r", "a:b", "c:b", ":", "::", "a:", ":b", "nan", "-nan", "NaN",
    "inf", "-inf", "infinity", "1e999", "-1e999", "xml", "XML",
};
const std::vector<std::string> kNumberLike = {
    "0", "1", "-0", "7", " 7", "7 ", "+7", "1.5", ".5", "5.", "1e5", "1E-7", "12abc", "0x10", "-",
    ".", "2147483648", "-2147483649", "99999999999999999999", "1,5", "1 2", "00", "0.10",
};
const std::vector<std::string> kNulText = {"\0"s, "a\0b"s, "\0\0"s, "\0x"s};

// Number values that sit on the edges of the double range and of the readers' integer forms.
const std::vector<double> kSpecialNumbers = {
    0.0, -0.0, HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan(""), 2.2250738585072014e-308,
    4.9406564584124654e-324, -4.9406564584124654e-324, 2.2250738585072009e-308, 1.7976931348623157e308,
    -1.7976931348623157e308, 1, -1, 0.1, 1.0 / 3, 2147483647, 2147483648.0, -2147483648.0,
    -2147483649.0, 9007199254740992.0, 9007199254740993.0 + 1, 1e300, 1e-300, 123456789012345678.0,
    0.30000000000000004, 1e15, 1e16, 1e21, 5e-324 * 3,
};

// Builds tables in the interpreter from a seeded sequence: every byte in strings and keys, broken and
// whole UTF-8, white space anywhere, XML-looking text and the format's own words, numbers across the
// whole double range, keys of every type a key can have, holes, mixed and shared tables. Some tables
// get something that a save must refuse: a cycle or a key that is a table, function, userdata or
// coroutine.
class TableGenerator {
public:
    TableGenerator(lua_State* L, uint64_t seed) : L(L), random(seed) {}
    ~TableGenerator() { luaL_unref(L, LUA_REGISTRYINDEX, shared); }

    std::string text() {
        if (chance(0.08)) return "";
        std::string out;
        for (int parts = 1 + static_cast<int>(below(4)); parts > 0; parts--) out += fragment();
        return out;
    }

    std::string rootName() {
        if (chance(0.25)) return "root";
        return chance(0.2) ? pick(kFormatWords) : text();
    }

    // A table of random shape on the stack; one in eight holds something a save refuses.
    void pushOrdinary() {
        plan = chance(0.125) ? static_cast<int>(1 + below(6)) : 0;
        planLevel = 1 + static_cast<int>(below(3));
        ancestors.clear();
        pushTable(1);
        if (plan) {
            ancestors.assign(1, lua_gettop(L));
            inject(lua_gettop(L));
        }
    }

    // A chain of tables the given number of levels deep (the root is level 1), with scalar values on
    // the way. The deepest is a sequence of scalars, or a sequence with keyed values that include
    // functions and coroutines, which would be saved as empty tables one level deeper.
    void pushChain(int levels, bool withEmptyTables) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        for (int level = 2; level <= levels; level++) {
            int current = lua_gettop(L);
            if (chance(0.3)) {
                pushKey();
                pushScalar();
                lua_rawset(L, current);
            }
            lua_newtable(L);
            pushKey();
            lua_pushvalue(L, -2);
            lua_rawset(L, current);
            lua_remove(L, current);
        }
        fillDeepest(lua_gettop(L), withEmptyTables);
        lua_pop(L, 1);
    }

    // Strings of 1 MB: every byte value, white space with markup, and valid multi-byte text; as
    // positions and as named fields.
    void pushBigStrings() {
        const size_t size = 1 << 20;
        lua_newtable(L);
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; i += 8) {
            uint64_t word = random();
            std::memcpy(&bytes[i], &word, 8);
        }
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_rawseti(L, -2, 1);
        std::string spaced;
        while (spaced.size() < size) spaced += pick(kWhiteSpace) + pick(kXmlLike) + pick(kUtf8Fragments);
        lua_pushlstring(L, spaced.data(), spaced.size());
        lua_rawseti(L, -2, 2);
        lua_pushstring(L, "bytes");
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_rawset(L, -3);
        std::string words;
        while (words.size() < size) words += "\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9t\xC3\xA9 ";
        pushString(text());
        lua_pushlstring(L, words.data(), words.size());
        lua_rawset(L, -3);
    }

    // A table of about the given number of keys: a sequence, string keys and number keys.
    void pushManyKeys(int count) {
        lua_createtable(L, count / 3, count - count / 3);
        int table = lua_gettop(L);
        for (int i = 1; i <= count / 3; i++) {
            pushScalar();
            lua_rawseti(L, table, i);
        }
        for (int i = count / 3; i < count; i++) {
            if (i % 2)
                pushString(text() + std::to_string(i));
            else
                pushNumberKey();
            pushScalar();
            lua_rawset(L, table);
        }
    }

private:
    uint64_t below(uint64_t n) { return random() % n; }
    bool chance(double p) { return static_cast<double>(random() >> 11) * 0x1.0p-53 < p; }
    template <class T> const T& pick(const std::vector<T>& from) { return from[below(from.size())]; }

    void pushString(const std::string& bytes) { lua_pushlstring(L, bytes.data(), bytes.size()); }

    std::string fragment() {
        switch (below(8)) {
        case 0: {
            std::string bytes(1 + below(16), '\0');
            for (char& c : bytes) c = static_cast<char>(below(256));
            return bytes;
        }
        case 1:
            return pick(kUtf8Fragments);
        case 2: {
            std::string space = pick(kWhiteSpace);
            for (int more = static_cast<int>(below(3)); more > 0; more--) space += pick(kWhiteSpace);
            return space;
        }
        case 3:
            return pick(kXmlLike);
        case 4:
            return pick(kFormatWords);
        case 5: {
            static const char letters[] = "abcxyz_ABC019-.";
            std::string word(1 + below(8), 'a');
            for (char& c : word) c = letters[below(sizeof letters - 1)];
            return word;
        }
        case 6:
            return pick(kNumberLike);
        default:
            return pick(kNulText);
        }
    }

    double number() {
        switch (below(6)) {
        case 0: {
            uint64_t bits = random();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case 1:
            return pick(kSpecialNumbers);
        case 2:
            return static_cast<double>(static_cast<int64_t>(below(2001)) - 1000);
        case 3: {
            // A subnormal.
            uint64_t bits = (random() & ((uint64_t(1) << 52) - 1)) | (random() & (uint64_t(1) << 63));
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case 4:
            return std::ldexp(static_cast<double>(below(1000000)) - 500000, -static_cast<int>(below(30)));
        default: {
            const double bases[] = {2147483647.0, -2147483648.0, 9007199254740992.0, 4294967296.0, 1e15};
            return bases[below(5)] + static_cast<double>(below(5)) - 2;
        }
        }
    }

    void pushNumberKey() {
        double key = below(3) ? number() : static_cast<double>(1 + below(12));
        // NaN is no key; -0 is the key 0.
        if (std::isnan(key)) key = 0.5;
        if (key == 0) key = 0;
        lua_pushnumber(L, key);
    }

    void pushKey() {
        uint64_t kind = below(10);
        if (kind < 6)
            pushString(text());
        else if (kind < 9)
            pushNumberKey();
        else
            lua_pushboolean(L, static_cast<int>(below(2)));
    }

    void fillDeepest(int table, bool withEmptyTables) {
        for (int i = 1, n = 1 + static_cast<int>(below(3)); i <= n; i++) {
            pushLeaf(withEmptyTables);
            lua_rawseti(L, table, i);
        }
        if (!withEmptyTables) return;
        for (int k = static_cast<int>(below(4)); k > 0; k--) {
            pushKey();
            pushLeaf(withEmptyTables);
            lua_rawset(L, table);
        }
        pushKey();
        lua_getglobal(L, "print");
        lua_rawset(L, table);
    }

    void pushLeaf(bool withEmptyTables) {
        switch (withEmptyTables ? below(10) : 9) {
        case 0:
            lua_getglobal(L, "print");
            break;
        case 1:
            lua_newthread(L);
            break;
        default:
            pushScalar();
            break;
        }
    }

    void pushScalar() {
        uint64_t kind = below(10);
        if (kind < 5)
            pushString(text());
        else if (kind < 9)
            lua_pushnumber(L, number());
        else
            lua_pushboolean(L, static_cast<int>(below(2)));
    }

    void pushValue(int level) {
        uint64_t kind = below(100);
        if (kind < 70 || level >= 6) {
            pushScalar();
        } else if (kind < 88) {
            pushTable(level + 1);
        } else if (kind < 90) {
            lua_getglobal(L, "print");
        } else if (kind < 92) {
            lua_getglobal(L, "io");
            lua_getfield(L, -1, "stdout");
            lua_remove(L, -2);
        } else if (kind < 94) {
            lua_pushlightuserdata(L, &random);
        } else if (kind < 96) {
            lua_newthread(L);
        } else if (shared != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, shared);
        } else {
            pushScalar();
        }
    }

    void pushTable(int level) {
        lua_checkstack(L, 12);
        int table;
        switch (below(7)) {
        case 0:
            lua_newtable(L);
            table = lua_gettop(L);
            break;
        case 1: {
            // A sequence, set in order or in shuffled order (then partly in the hash part).
            int n = 1 + static_cast<int>(below(12));
            std::vector<int> order(n);
            for (int i = 0; i < n; i++) order[i] = i + 1;
            bool shuffled = chance(0.5);
            if (shuffled) std::shuffle(order.begin(), order.end(), random);
            lua_createtable(L, shuffled ? 0 : n, shuffled ? n : 0);
            table = lua_gettop(L);
            for (int i : order) {
                pushValue(level);
                lua_rawseti(L, table, i);
            }
            break;
        }
        case 2: {
            // Holes.
            lua_newtable(L);
            table = lua_gettop(L);
            for (int i = 1, n = 2 + static_cast<int>(below(12)); i <= n; i++) {
                if (!chance(0.6)) continue;
                pushValue(level);
                lua_rawseti(L, table, i);
            }
            break;
        }
        default: {
            // Keys of every kind: mostly strings, or mostly numbers, or mixed with a sequence part.
            lua_newtable(L);
            table = lua_gettop(L);
            if (chance(0.4))
                for (int i = 1, n = static_cast<int>(below(6)); i <= n; i++) {
                    pushValue(level);
                    lua_rawseti(L, table, i);
                }
            for (int k = static_cast<int>(below(10)); k > 0; k--) {
                pushKey();
                pushValue(level);
                lua_rawset(L, table);
            }
            break;
        }
        }
        ancestors.push_back(table);
        if (plan && level >= planLevel) inject(table);
        ancestors.pop_back();
        if (level > 1 && chance(0.2)) {
            luaL_unref(L, LUA_REGISTRYINDEX, shared);
            lua_pushvalue(L, table);
            shared = luaL_ref(L, LUA_REGISTRYINDEX);
        }
    }

    // Adds to the table at the index what the plan says a save refuses, once.
    void inject(int table) {
        lua_checkstack(L, 6);
        switch (plan) {
        case 1:
            pushKey();
            lua_pushvalue(L, ancestors[below(ancestors.size())]);
            break;
        case 2:
            lua_newtable(L);
            pushScalar();
            break;
        case 3:
            lua_getglobal(L, "print");
            pushScalar();
            break;
        case 4:
            lua_getglobal(L, "io");
            lua_getfield(L, -1, "stdout");
            lua_remove(L, -2);
            pushScalar();
            break;
        case 5:
            lua_pushlightuserdata(L, &random);
            pushScalar();
            break;
        default:
            lua_newthread(L);
            pushScalar();
            break;
        }
        lua_rawset(L, table);
        plan = 0;
    }

    lua_State* L;
    std::mt19937_64 random;
    int shared = LUA_NOREF;
    int plan = 0;
    int planLevel = 1;
    std::vector<int> ancestors;
};

// ---- The fixture --------------------------------------------------------------------------------

// The six table functions in a plain interpreter, called with the bridge as argument 1 ("B"), an
// object table "E" for an entry of the test's own, and a temporary working folder.
class TableRoundTripTest : public testing::Test {
protected:
    TableRoundTripTest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        FacetTest::registerTableFunctions(L, &bridge);
        lua_newtable(L);
        lua_pushlightuserdata(L, &entry);
        lua_setfield(L, -2, "__ptr");
        lua_setglobal(L, "E");
    }
    ~TableRoundTripTest() override {
        lua_close(L);
        entry.Clear();
    }

    // Runs the chunk; its error message, or "" when it ran.
    std::string run(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) == 0) return "";
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
        return message;
    }

    // Every file and folder below the working folder with the bytes of each file.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> found;
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder.path())) {
            std::string name = std::filesystem::relative(item.path(), folder.path()).string();
            found[name] = item.is_directory() ? "(folder)" : folder.readFile(name);
        }
        return found;
    }

    FacetTest::TestFolder folder;
    lua_State* L;
    project_bridge bridge;
    Facet::ObjectEntry entry;
};

// ---- The generated round trip -------------------------------------------------------------------

// Saves (path, root name, table) through the three forms and reads each back, every call protected as
// a game makes it; the results in one table.
const char* const kRoundTrip = R"(
    local path, root, t = ...
    local r = {}
    r.fileSaved, r.fileError = pcall(saveTableIntoFile, B, path, root, t)
    if r.fileSaved then
        r.fromFile = loadTableFromFile(B, path)
        r.fromDisk = loadTableFromFile(B, path, true)
    end
    r.xmlSaved, r.xml = pcall(saveTableIntoXml, B, root, t)
    if r.xmlSaved then
        r.xmlError = type(r.xml) == 'string' and '' or 'saveTableIntoXml gave ' .. type(r.xml)
        if r.xmlError == '' then r.fromXml = loadTableFromXml(B, r.xml) end
    else
        r.xmlError = r.xml
    end
    r.objectSaved, r.objectError = pcall(saveTableIntoObject, B, E, t)
    r.fromObject = loadTableFromObject(B, E)
    return r
)";

// A seed and the number of keys of its big table.
struct Seed {
    uint64_t seed;
    int keys;
};

void PrintTo(const Seed& seed, std::ostream* out) {
    *out << "seed " << seed.seed << ", " << seed.keys << " keys";
}

class TableRoundTripGenerated : public TableRoundTripTest, public testing::WithParamInterface<Seed> {
protected:
    TableRoundTripGenerated() {
        EXPECT_EQ(luaL_loadstring(L, kRoundTrip), 0);
        roundTripChunk = luaL_ref(L, LUA_REGISTRYINDEX);
    }

    // The first way in which saving the table at the index and reading it back differs from what the
    // table demands (come back exactly, or be refused and change nothing); "" when none.
    std::string check(int table, const std::string& root, Refusal refusal) {
        const std::string before = folder.readFile("case.xml");
        const auto files = snapshot();
        lua_rawgeti(L, LUA_REGISTRYINDEX, roundTripChunk);
        lua_pushstring(L, "case.xml");
        lua_pushlstring(L, root.data(), root.size());
        lua_pushvalue(L, table);
        if (lua_pcall(L, 3, 1, 0) != 0) {
            std::string message = "a load raised an error: " + valueText(L, -1);
            lua_pop(L, 1);
            return message;
        }
        int results = lua_gettop(L);
        std::string failure =
            refusal == Refusal::None ? comesBack(table, results) : refused(refusal, results, before, files);
        // What the entry holds now, as read back, is what a refused save must leave in it.
        luaL_unref(L, LUA_REGISTRYINDEX, inEntry);
        lua_getfield(L, results, "fromObject");
        inEntry = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_settop(L, results - 1);
        return failure;
    }

    // Removes keys from the failing table at the index, depth first, and tries the root name "root",
    // as long as the save still fails with the same message: the smaller case goes into the report.
    void shrink(int table, std::string& root, const std::string& failure) {
        int budget = 300;
        auto stillFails = [&](const std::string& name) {
            return budget-- > 0 && check(table, name, refusalOf(L, table)) == failure;
        };
        if (root != "root" && stillFails("root")) root = "root";
        std::vector<const void*> seen;
        shrinkTable(table, seen, [&] { return stillFails(root); });
    }

    void shrinkTable(int table, std::vector<const void*>& seen, const std::function<bool()>& stillFails) {
        const void* address = lua_topointer(L, table);
        if (std::find(seen.begin(), seen.end(), address) != seen.end() || !lua_checkstack(L, 8)) return;
        seen.push_back(address);
        // The keys into a list first: the table changes on the way.
        lua_newtable(L);
        int keys = lua_gettop(L);
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, table)) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_rawseti(L, keys, ++count);
        }
        for (int i = 1; i <= count; i++) {
            lua_rawgeti(L, keys, i);
            int key = lua_gettop(L);
            lua_pushvalue(L, key);
            lua_rawget(L, table);
            int value = lua_gettop(L);
            lua_pushvalue(L, key);
            lua_pushnil(L);
            lua_rawset(L, table);
            if (!stillFails()) {
                lua_pushvalue(L, key);
                lua_pushvalue(L, value);
                lua_rawset(L, table);
                if (lua_istable(L, value)) shrinkTable(value, seen, stillFails);
            }
            lua_settop(L, keys);
        }
        lua_pop(L, 1);
    }

    std::string comesBack(int table, int results) {
        struct Form {
            const char* name;
            const char* saved;
            const char* error;
            std::vector<const char*> loads;
        } forms[] = {
            {"saveTableIntoFile", "fileSaved", "fileError", {"fromFile", "fromDisk"}},
            {"saveTableIntoXml", "xmlSaved", "xmlError", {"fromXml"}},
            {"saveTableIntoObject", "objectSaved", "objectError", {"fromObject"}},
        };
        for (const Form& form : forms) {
            lua_getfield(L, results, form.saved);
            bool saved = lua_toboolean(L, -1);
            lua_getfield(L, results, form.error);
            std::string error =
                lua_isstring(L, -1) ? literal(std::string(lua_tostring(L, -1)), 300) : valueText(L, -1);
            lua_pop(L, 2);
            if (!saved || (std::strcmp(form.error, "xmlError") == 0 && error != "\"\""))
                return std::string(form.name) + " refused a table it must take: " + error;
            for (const char* load : form.loads) {
                lua_getfield(L, results, load);
                std::string found = difference(L, table, lua_gettop(L), "t");
                lua_pop(L, 1);
                if (!found.empty()) return std::string(form.name) + ", read back (" + load + "): " + found;
            }
        }
        return "";
    }

    std::string refused(Refusal refusal, int results, const std::string& before,
                        const std::map<std::string, std::string>& files) {
        struct Form {
            const char* name;
            const char* saved;
            const char* error;
        } forms[] = {
            {"saveTableIntoFile", "fileSaved", "fileError"},
            {"saveTableIntoXml", "xmlSaved", "xmlError"},
            {"saveTableIntoObject", "objectSaved", "objectError"},
        };
        for (const Form& form : forms) {
            lua_getfield(L, results, form.saved);
            bool saved = lua_toboolean(L, -1);
            lua_getfield(L, results, form.error);
            bool isText = lua_type(L, -1) == LUA_TSTRING;
            std::string error = isText ? lua_tostring(L, -1) : "";
            lua_pop(L, 2);
            if (saved) return std::string(form.name) + " took a table that " + refusalName(refusal);
            if (!isText || error.empty()) return std::string(form.name) + "'s error is no message";
            if (refusal != Refusal::Cycle && error.find("contains itself") != std::string::npos)
                return std::string(form.name) + " refused a table that " + refusalName(refusal) +
                       " as one that contains itself: " + error;
        }
        if (folder.readFile("case.xml") != before) return "the refused file save changed the old file";
        if (snapshot() != files) return "the refused file save left files behind";
        lua_getfield(L, results, "fromObject");
        lua_rawgeti(L, LUA_REGISTRYINDEX, inEntry);
        std::string found = difference(L, lua_gettop(L), lua_gettop(L) - 1, "t");
        lua_pop(L, 2);
        return found.empty() ? "" : "the refused object save changed the entry: " + found;
    }

    int roundTripChunk = LUA_NOREF;
    int inEntry = LUA_REFNIL;
};

// Each seed: ordinary tables of random shape (some with a cycle or a key no save holds), chains at and
// past the nesting limit, 1 MB strings and a table of thousands of keys. Every table comes back exactly
// through the file (read through the file layer and from the disk), the XML text and the entry, or,
// when it is one a save must refuse, every form refuses it with a Lua error and changes nothing.
TEST_P(TableRoundTripGenerated, ComeBackExactlyOrAreRefused) {
    const uint64_t seed = GetParam().seed;
    TableGenerator generator(L, seed);
    const int ordinary = 200;
    int failures = 0;
    int cases = 0;
    const int special = 7;
    for (int index = 0; index < ordinary + special; index++) {
        lua_settop(L, 0);
        const std::string root = generator.rootName();
        std::string kind;
        switch (index - ordinary / 2) {
        case 0:
            generator.pushChain(kDeepestLevel, false);
            kind = "1000 levels";
            break;
        case 1:
            generator.pushChain(kDeepestLevel, true);
            kind = "1000 levels, functions and coroutines in the deepest";
            break;
        case 2:
            generator.pushChain(kDeepestLevel + 1, true);
            kind = "1001 levels";
            break;
        case 3:
            generator.pushChain(5000, true);
            kind = "5000 levels";
            break;
        case 4: {
            int levels = kDeepestLevel - 8 + static_cast<int>(seed % 17);
            generator.pushChain(levels, true);
            kind = std::to_string(levels) + " levels";
            break;
        }
        case 5:
            generator.pushBigStrings();
            kind = "1 MB strings";
            break;
        case 6:
            generator.pushManyKeys(GetParam().keys);
            kind = std::to_string(GetParam().keys) + " keys";
            break;
        default:
            generator.pushOrdinary();
            kind = "random";
            break;
        }
        const Refusal refusal = refusalOf(L, 1);
        const std::string failure = check(1, root, refusal);
        cases++;
        if (failure.empty()) continue;
        if (++failures > 3) continue;
        // The chains and the big tables are shown as they are: removing keys from them takes long.
        std::string smaller;
        if (kind == "random") {
            std::string smallerRoot = root;
            shrink(1, smallerRoot, failure);
            smaller = "it fails so with the root name " + literal(smallerRoot) + " and the table ";
        }
        ADD_FAILURE() << "seed " << seed << ", case " << index << " (" << kind << ", a table that "
                      << refusalName(refusal) << ", root name " << literal(root) << "): " << failure
                      << "\n  " << (smaller.empty() ? "the table " : smaller) << source(L, 1);
    }
    EXPECT_EQ(failures, 0) << "seed " << seed << ": " << failures << " of " << cases
                           << " cases failed (the first three are shown above)";
}

// The biggest table is saved once: written key by key as attributes it takes seconds.
INSTANTIATE_TEST_SUITE_P(Seeds, TableRoundTripGenerated,
                         testing::Values(Seed{1, 20000}, Seed{20261215, 5000}, Seed{0x5eedf00d, 5000},
                                         Seed{987654321987, 5000}),
                         [](const testing::TestParamInfo<Seed>& info) {
                             return "seed" + std::to_string(info.param.seed);
                         });

// ---- Refusals -----------------------------------------------------------------------------------

// A table that no save can hold is refused by all three forms with a Lua error that names the key path
// down to what was refused (a table nested too deep is not called one that contains itself), and the
// file and the entry keep what they held.
TEST_F(TableRoundTripTest, RefusedTablesNameTheirKeyPathAndChangeNothing) {
    struct Case {
        const char* what;
        const char* code;
        bool cycle;
        bool namesPath;
    } cases[] = {
        {"a table key", "t.outer.inner[{}] = 1", false, true},
        {"a function key", "t.outer.inner[print] = 1", false, true},
        {"a userdata key", "t.outer.inner[io.stdout] = 1", false, true},
        {"a light userdata key", "t.outer.inner[B] = 1", false, true},
        {"a coroutine key", "t.outer.inner[coroutine.create(function() end)] = 1", false, true},
        {"a cycle", "t.outer.inner.back = t.outer", true, true},
        {"1001 levels", "local c = t for i = 1, 1000 do c.down = {} c = c.down end", false, false},
        {"5000 levels", "local c = t for i = 1, 4999 do c.down = {} c = c.down end", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run("kept = {a = 1, list = {1, 2}} saveTableIntoFile(B, 'keep.xml', 'r', kept) "
                      "saveTableIntoObject(B, E, kept)"),
                  "");
        const std::string before = folder.readFile("keep.xml");
        ASSERT_EQ(run("t = {outer = {inner = {x = 1}}} " + std::string(c.code) + R"(
            messages = {}
            for _, save in ipairs({function() saveTableIntoFile(B, 'keep.xml', 'r', t) end,
                                   function() return saveTableIntoXml(B, 'r', t) end,
                                   function() saveTableIntoObject(B, E, t) end}) do
                local ok, e = pcall(save)
                messages[#messages + 1] = ok and '(saved)' or type(e) == 'string' and e or '(no message)'
            end
        )"),
                  "");
        const char* forms[] = {"saveTableIntoFile", "saveTableIntoXml", "saveTableIntoObject"};
        for (int i = 0; i < 3; i++) {
            lua_getglobal(L, "messages");
            lua_rawgeti(L, -1, i + 1);
            const std::string message = lua_tostring(L, -1);
            lua_pop(L, 2);
            if (message == "(saved)" || message == "(no message)") {
                ADD_FAILURE() << forms[i] << " gave no error message: " << message;
                continue;
            }
            std::string::size_type outer = message.find("outer");
            EXPECT_TRUE(!c.namesPath ||
                        (outer != std::string::npos && message.find("inner", outer) != std::string::npos))
                << forms[i] << " does not name the key path outer, inner: " << message;
            EXPECT_TRUE(c.cycle || message.find("contains itself") == std::string::npos)
                << forms[i] << ": " << message;
        }
        EXPECT_EQ(folder.readFile("keep.xml"), before);
        EXPECT_EQ(run(R"(
            for _, t in ipairs({loadTableFromFile(B, 'keep.xml'), loadTableFromObject(B, E)}) do
                assert(t.a == 1 and #t.list == 2 and t.list[2] == 2, 'the old save changed')
            end
        )"),
                  "");
    }
}

// ---- Places that cannot be written --------------------------------------------------------------

// Saves a table too big for the file size limit through saveTableIntoFile; the error message, or
// "(saved)".
const char* const kSaveNew = R"(
    local ok, e = pcall(saveTableIntoFile, B, ..., 'save', {new = true, text = string.rep('x', 4096)})
    return ok and '(saved)' or type(e) == 'string' and e or '(no message)'
)";

class TableRoundTripUnwritable : public TableRoundTripTest {
protected:
    std::string saveNew(const char* path) {
        if (luaL_loadstring(L, kSaveNew) != 0) return "(the chunk does not compile)";
        lua_pushstring(L, path);
        if (lua_pcall(L, 1, 1, 0) != 0 || !lua_isstring(L, -1)) {
            lua_pop(L, 1);
            return "(the chunk failed)";
        }
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }

    // saveNew in a child process that drops root's privileges first (user and group "nobody"), so that
    // folder permissions hold; its result comes back through a pipe.
    std::string saveWithoutPrivileges(const char* path) {
        int ends[2];
        if (pipe(ends) != 0) return "(no pipe)";
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            const std::string parent = std::filesystem::path(path).parent_path().string();
            std::string result;
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                result = "(the child could not drop its privileges)";
            else if (access(parent.c_str(), W_OK) == 0)
                result = "(the folder is writable without privileges)";
            else if (access(path, R_OK) != 0)
                result = "(the child cannot read the old file)";
            else
                result = saveNew(path);
            for (size_t at = 0; at < result.size();) {
                ssize_t written = write(ends[1], result.data() + at, result.size() - at);
                if (written <= 0) break;
                at += static_cast<size_t>(written);
            }
            _exit(0);
        }
        close(ends[1]);
        std::string result;
        char buffer[512];
        ssize_t got;
        while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
            result.append(buffer, static_cast<size_t>(got));
        close(ends[0]);
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return "(the child did not end normally)";
        return result;
    }
};

// A save into a folder that cannot be written, a folder in the file's place, a missing folder, a plain
// file in the place of a folder, or onto a full device is a Lua error that names the file and the
// reason; the old file keeps its bytes and no other file is left. The read-only folder is written by
// a child process that runs without privileges, since root writes into any folder.
TEST_F(TableRoundTripUnwritable, SaveIsAnErrorThatNamesTheFileAndTheOldFileStays) {
    struct Place {
        const char* what;
        const char* path;
        std::function<void()> prepare;
        std::vector<const char*> reasons;
        bool unprivileged = false;
        rlim_t sizeLimit = 0;
    };
    auto saveOld = [this](const char* path) {
        ASSERT_EQ(run(std::string("saveTableIntoFile(B, '") + path + "', 'save', {old = 1})"), "");
    };
    const Place places[] = {
        {"a read-only folder",
         "locked/keep.xml",
         [&] {
             std::filesystem::create_directory("locked");
             saveOld("locked/keep.xml");
             chmod("locked", 0555);
             chmod(folder.path().c_str(), 0755);
         },
         {"ermission denied"},
         true},
        {"a folder with the file's name",
         "taken.xml",
         [&] { folder.writeFile("taken.xml/inside.txt", "inside"); },
         {"folder", "irectory"}},
        {"a missing folder", "missing/keep.xml", [] {}, {"No such file"}},
        {"a plain file as the parent folder",
         "plain/keep.xml",
         [&] { folder.writeFile("plain", "plain bytes"); },
         {"Not a directory", "not a folder"}},
        {"a full device",
         "full.xml",
         [&] { saveOld("full.xml"); },
         {"File too large", "No space"},
         false,
         1024},
        {"the device that is always full", "/dev/full", [] {}, {"No space"}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        place.prepare();
        const auto files = snapshot();
        std::string message;
        if (place.unprivileged) {
            message = saveWithoutPrivileges(place.path);
        } else if (place.sizeLimit) {
            FacetTest::FileSizeLimit limit(place.sizeLimit);
            message = saveNew(place.path);
        } else {
            message = saveNew(place.path);
        }
        if (message == "(saved)") {
            ADD_FAILURE() << "no Lua error";
        } else {
            EXPECT_NE(message.find(place.path), std::string::npos)
                << "the message does not name the file: " << message;
            EXPECT_TRUE(
                std::any_of(place.reasons.begin(), place.reasons.end(),
                            [&](const char* reason) { return message.find(reason) != std::string::npos; }))
                << "the message gives no reason: " << message;
        }
        EXPECT_EQ(snapshot(), files);
        if (std::strcmp(place.path, "/dev/full") != 0 && folder.exists(place.path) &&
            !std::filesystem::is_directory(place.path)) {
            EXPECT_EQ(run(std::string("assert(loadTableFromFile(B, '") + place.path + "').old == 1)"), "");
        }
        chmod("locked", 0755);
    }
}

} // namespace

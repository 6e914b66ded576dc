/*
 * Checks Facet::String, a byte string that converts to and from 16-bit units: construction and
 * concatenation, UTF-8 decoding with its replacement rules and the reverse encoding, and the wide
 * copy that getWDataWithEncoding fills on demand and that moves and assignments treat differently.
 * It also checks searches that report 32-bit positions, replace, split, case changes and number
 * formatting. The two helpers send conversions either through a string's own wide copy or through
 * the free utf8toWStr function.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>
#include <utility>

#include "FacetString.h"

using Facet::String;

namespace {

// Works on a copy, since filling the wide copy with encoding 0 changes the string it is asked of.
std::u16string wide(const String& bytes) {
    String copy(bytes);
    return std::u16string(copy.getWDataWithEncoding(0));
}

std::u16string decode(const std::string& bytes) {
    std::u16string out;
    Facet::utf8toWStr(out, bytes);
    return out;
}

} // namespace

TEST(FacetString, ConstructorsKeepBytesAndTreatNullAsEmpty) {
    // A null pointer of either character type builds the same value as the default constructor.
    EXPECT_EQ(String(static_cast<const char*>(nullptr)), String());
    EXPECT_EQ(String(static_cast<const char16_t*>(nullptr)), String());
    // A single NUL unit still counts as one byte of content.
    EXPECT_EQ(String(u'\0').size(), 1u);
    String withNul("a\0b", 3);
    EXPECT_EQ(withNul.size(), 3u);
    String set;
    // With encoding 0 the bytes are read up to the first NUL, so only "a" is kept, unlike the
    // length-taking constructor above, which keeps all 3 bytes.
    set.setDataWithEncoding("a\0b", 0);
    EXPECT_EQ(set.getSTLString(), "a");
    EXPECT_EQ(String("abc") + "def", String("abcdef"));
    EXPECT_EQ("x" + String("y"), String("xy"));
    // Appending a null pointer leaves the left side unchanged rather than failing.
    EXPECT_EQ(String("x") + static_cast<const char*>(nullptr), String("x"));
}

// A lead byte cut short becomes one replacement unit, but a lead byte followed by another lead
// byte is dropped and the next sequence decodes. A four-byte sequence still gives a single unit,
// not a pair, and the two-byte overlong form of NUL decodes to a real NUL unit.
TEST(FacetString, Utf8DecodesToSixteenBitUnitsWithReplacementRules) {
    struct Case {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"\xC3\xA9", u"\u00E9"},
        {"\xC3", u"\uFFFD"},
        {"\xC3\x41", u"\uFFFDA"},
        {"\xC3\xC3\xA9", u"\u00E9"},
        {"\x80", u"\uFFFD"},
        {"\xF8", u"\uFFFD"},
        {"\xF0\x9F\x98\x80", u"\uF600"},
        {std::string("\xC0\x80", 2), std::u16string(1, u'\0')},
        {"", u""},
    };
    // Each case goes through utf8toWStr; the line after checks the same decoding through a
    // String's wide copy.
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.units) << "bytes: " << c.bytes;
    EXPECT_EQ(wide(String("\xC3\xA9")), u"\u00E9");
}

TEST(FacetString, SixteenBitUnitsEncodeToUtf8WithoutPairingSurrogates) {
    EXPECT_EQ(String(std::u16string(u"\u00E9\u20AC")).getSTLString(), "\xC3\xA9\xE2\x82\xAC");
    // Each half of a surrogate pair is encoded on its own as three bytes, so the pair becomes six
    // bytes rather than one four-byte sequence.
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(String(pair).getSTLString(), "\xED\xA0\xBD\xED\xB8\x80");
    // A round trip of every non-surrogate unit is lossless.
    std::u16string all;
    // Starts at 1 because a NUL unit would end the u16string early when wide() reads the result
    // back from a pointer.
    for (unsigned u = 1; u < 0x10000; u++)
        if (u < 0xD800 || u > 0xDFFF) all.push_back(static_cast<char16_t>(u));
    EXPECT_EQ(wide(String(all)), all);
}

// Encoding 1 gives null and leaves the cache alone, while encoding 0 fills it. Assigning a new
// value does not clear it, so w_contents still shows the old é until the next encoding-0 call
// rebuilds it from "b". Narrow requests in encoding 2 give null and size 0, and setting data in
// encoding 1 is ignored.
TEST(FacetString, WideCopyIsACacheOnlyEncodingZeroRefreshes) {
    String s("\xC3\xA9");
    EXPECT_EQ(s.getWDataWithEncoding(1), nullptr);
    EXPECT_TRUE(s.w_contents.empty());
    s.getWDataWithEncoding(0);
    s = String("b");
    EXPECT_EQ(s.w_contents, u"\u00E9");
    EXPECT_EQ(std::u16string(s.getWDataWithEncoding(0)), u"b");
    // Even an empty string hands back a pointer to a terminating zero unit.
    EXPECT_EQ(String().getWDataWithEncoding(0)[0], 0);
    EXPECT_EQ(s.getDataWithEncoding(2), nullptr);
    EXPECT_EQ(s.getDataSizeWithEncoding(2), 0u);
    s.setDataWithEncoding("zzz", 1);
    EXPECT_EQ(s, String("b"));
}

TEST(FacetString, MovesTakeTheBytesWithoutCopyingAndLeaveTheSourceEmpty) {
    static_assert(std::is_nothrow_move_constructible_v<String> && std::is_nothrow_move_assignable_v<String>);
    // Longer than any in-place buffer, so a copy would have to allocate elsewhere.
    const std::string text(100, 'x');

    String source(text);
    source.getWDataWithEncoding(0);
    // Taken after the wide copy is filled, so the move is checked to carry both the byte buffer
    // itself and the cache.
    const char* bytes = source.c_str();
    String moved(std::move(source));
    EXPECT_EQ(moved.c_str(), bytes) << "the bytes are taken, not copied";
    EXPECT_EQ(moved.w_contents, std::u16string(100, u'x')) << "the wide copy goes along";
    // The source ends empty in both its bytes and its wide copy, and it still accepts a new value.
    EXPECT_EQ(source, String());
    EXPECT_TRUE(source.w_contents.empty());
    source = String("reused");
    EXPECT_EQ(source, String("reused"));

    String target("\xC3\xA9");
    target.getWDataWithEncoding(0);
    String other(text);
    bytes = other.c_str();
    // Move assignment takes the bytes but keeps the target's own earlier wide copy, as copy
    // assignment does.
    target = std::move(other);
    EXPECT_EQ(target.c_str(), bytes);
    EXPECT_EQ(target.w_contents, u"\u00E9") << "assignment leaves the wide copy, as a copy does";
    EXPECT_EQ(other, String());

    String& same = target;
    // Moving into itself through a reference must not empty the string.
    target = std::move(same);
    EXPECT_EQ(target.getSTLString(), text) << "moving into itself keeps the value";
}

// npos is the 32-bit all-ones value. An empty needle matches at 0, but an empty set given to
// find_first_of matches nothing. substr at exactly the length gives empty, a count past the end is
// clamped, and a start past the length throws.
TEST(FacetString, SearchesUseThirtyTwoBitPositions) {
    String s("abcabc");
    EXPECT_EQ(s.find("c"), 2u);
    EXPECT_EQ(s.find("c", 3), 5u);
    EXPECT_EQ(s.find("z"), String::npos);
    EXPECT_EQ(String::npos, 0xFFFFFFFFu);
    EXPECT_EQ(s.find(""), 0u);
    EXPECT_EQ(s.rfind("a"), 3u);
    EXPECT_EQ(s.rfind("a", 2), 0u);
    EXPECT_EQ(s.find_first_of("cb"), 1u);
    EXPECT_EQ(s.find_first_of(""), String::npos);
    EXPECT_EQ(s.find_last_of("ab"), 4u);
    EXPECT_EQ(String().find_last_of("a"), String::npos);
    EXPECT_EQ(s.substr(4), String("bc"));
    EXPECT_EQ(s.substr(6), String());
    EXPECT_EQ(s.substr(1, 100), String("bcabc"));
    EXPECT_THROW(s.substr(7), std::out_of_range);
}

TEST(FacetString, ReplaceNeverRescansInsertedText) {
    // Each match is replaced and the search resumes after the inserted text, so three a's become
    // six instead of growing without end. An empty search string changes nothing.
    EXPECT_EQ(String("aaa").replace("a", "aa"), String("aaaaaa"));
    EXPECT_EQ(String("a--b").replace("-", ""), String("ab"));
    EXPECT_EQ(String("abc").replace("", "x"), String("abc"));
}

// Every character of the delimiter string separates. Adjacent or trailing delimiters give empty
// pieces, empty text gives one empty piece, and an empty delimiter string leaves the text whole.
TEST(FacetString, SplitKeepsEmptyPieces) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"", ",", {""}},
        {"abc", "", {"abc"}},
        {"a,b;c", ",;", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        std::vector<String> pieces = String(c.text).split(c.delimiters);
        std::vector<std::string> got;
        for (const String& piece : pieces) got.push_back(piece.getSTLString());
        EXPECT_EQ(got, c.pieces) << "splitting '" << c.text << "' at '" << c.delimiters << "'";
    }
}

TEST(FacetString, CaseNumbersAndFormatting) {
    // Only ASCII letters change case; the two-byte sequence passes through as it is.
    EXPECT_EQ(String("stra\xC3\x9F"
                     "e")
                  .toUpperCase(),
              String("STRA\xC3\x9F"
                     "E"));
    EXPECT_EQ(String("MiXeD").toLowerCase(), String("mixed"));
    // isNumber accepts only a non-empty run of digits, so signs, points and spaces fail while
    // leading zeros pass.
    for (const char* notNumber : {"", "-1", "1.5", " 1"})
        EXPECT_FALSE(String(notNumber).isNumber()) << notNumber;
    EXPECT_TRUE(String("0123").isNumber());
    // NumberToString writes fixed notation with two decimals: -0.004 rounds to -0.00 and keeps its
    // sign, and 1e20 is written out digit by digit.
    EXPECT_EQ(String::NumberToString(2), String("2.00"));
    EXPECT_EQ(String::NumberToString(-0.004), String("-0.00"));
    EXPECT_EQ(String::NumberToString(1e20), String("100000000000000000000.00"));
    EXPECT_EQ(String::IntToString(-7), String("-7"));
}

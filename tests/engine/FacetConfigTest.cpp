/*
 * Tests the configuration store, which keeps one entry per namespace-and-key pair in creation
 * order and saves or loads one namespace at a time as XML. Reading a missing key creates its
 * entry; setters fix whether an entry is saved as text or as a number. Loading stores every value
 * as text with a parsed number beside it, and a load that fails leaves the store untouched. The
 * tests check file layout, the order of entries, and the logging of load and save failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DeepXML.h"
#include "FacetConfig.h"
#include "OSBasics.h"
#include "TestFolder.h"
#include "ZipWriter.h"

using Facet::Config;
using Facet::ConfigEntry;
using FacetTest::TestFolder;

namespace {

// Captures and discards the loader's stdout so that it stays out of the test output. Stderr is
// left alone, so a caller can capture it around this call, as the nesting and bad-file tests do.
void loadQuietly(Config& config, const char* configNamespace, const char* fileName) {
    testing::internal::CaptureStdout();
    config.loadConfig(configNamespace, fileName);
    testing::internal::GetCapturedStdout();
}

} // namespace

// Entries are keyed by namespace and key together: the first read here creates the "game" entry,
// the read on the next line finds it again, and the same key in "editor" makes a second entry, so
// exactly two exist.
TEST(FacetConfig, LookupCreatesEachPairOncePerNamespace) {
    Config config;
    EXPECT_EQ(config.getNumericValue("game", "volume"), 0.0);
    EXPECT_STREQ(config.getStringValue("game", "volume").c_str(), "");
    // Assigning through the returned reference changes the stored entry, as the next check shows.
    config.getStringValue("game", "volume") = "loud";
    EXPECT_STREQ(config.getEntry("game", "volume")->stringVal.c_str(), "loud")
        << "a reference to the stored value";
    config.setNumericValue("editor", "volume", 3);
    ASSERT_EQ(config.entries.size(), 2u);
    EXPECT_EQ(config.getEntry("game", "volume"), config.entries[0]);
    EXPECT_EQ(config.getEntry("editor", "volume"), config.entries[1]);
    EXPECT_FALSE(config.entries[0]->isString) << "reading never marks a value as text";
}

// Save writes only the named namespace, in creation order, with CRLF line ends and four-space
// indents. The last setter decides the form: "lastThenNumber" is written as 7.00 and
// "lastThenText" as seven. Numbers get two decimals, so 0.5 becomes 0.50.
TEST(FacetConfig, SavedNamespaceReadsBackAsTextWithTwoDecimalNumbers) {
    TestFolder folder;
    Config config;
    config.setNumericValue("game", "volume", 0.5);
    config.setStringValue("game", "player", "Ada Lovelace");
    config.setStringValue("game", "lastThenNumber", "text");
    config.setNumericValue("game", "lastThenNumber", 7);
    config.setNumericValue("game", "lastThenText", 7);
    config.setStringValue("game", "lastThenText", "seven");
    // This read alone creates "untouched", so it is saved as 0.00.
    config.getNumericValue("game", "untouched");
    config.setStringValue("editor", "player", "other namespace");
    ASSERT_TRUE(config.saveConfig("game", "game.xml"));

    EXPECT_EQ(folder.readFile("game.xml"), "<?xml version=\"1.0\" ?>\r\n"
                                           "<FacetConfig>\r\n"
                                           "    <volume>0.50</volume>\r\n"
                                           "    <player>Ada Lovelace</player>\r\n"
                                           "    <lastThenNumber>7.00</lastThenNumber>\r\n"
                                           "    <lastThenText>seven</lastThenText>\r\n"
                                           "    <untouched>0.00</untouched>\r\n"
                                           "</FacetConfig>\r\n");

    // The two entries made before loading check that a load only adds or overwrites keys of its
    // own namespace that appear in the file.
    Config loaded;
    loaded.setStringValue("editor", "player", "kept");
    loaded.setStringValue("game", "notInFile", "kept too");
    loadQuietly(loaded, "game", "game.xml");
    ConfigEntry* volume = loaded.getEntry("game", "volume");
    // The loaded value keeps the file's text "0.50" and holds the parsed 0.5 beside it.
    EXPECT_STREQ(volume->stringVal.c_str(), "0.50");
    EXPECT_EQ(volume->numVal, 0.5);
    EXPECT_TRUE(volume->isString);
    EXPECT_STREQ(loaded.getStringValue("game", "player").c_str(), "Ada Lovelace");
    EXPECT_STREQ(loaded.getStringValue("editor", "player").c_str(), "kept");
    EXPECT_STREQ(loaded.getStringValue("game", "notInFile").c_str(), "kept too");
}

// The root's name does not matter. Text is converted the way atof would be: "12abc" gives 12, and
// "abc" or an empty element gives 0. Surrounding and repeated spaces are reduced, so "  a   b  "
// reads as "a b".
TEST(FacetConfig, LoadTakesAnyRootAndConvertsTextLikeAtof) {
    TestFolder folder;
    folder.writeFile("any.xml", "<Settings>\r\n<width>12abc</width>\r\n<name>abc</name>\r\n<empty/>\r\n"
                                "<!-- skipped -->text between<spaced>  a   b  </spaced></Settings>\r\n");
    Config config;
    loadQuietly(config, "ns", "any.xml");
    struct Case {
        const char* key;
        const char* text;
        double number;
    };
    for (const Case& c : {Case{"width", "12abc", 12}, Case{"name", "abc", 0}, Case{"empty", "", 0},
                          Case{"spaced", "a b", 0}}) {
        ConfigEntry* entry = config.getEntry("ns", c.key);
        EXPECT_STREQ(entry->stringVal.c_str(), c.text) << c.key;
        EXPECT_EQ(entry->numVal, c.number) << c.key;
        EXPECT_TRUE(entry->isString) << c.key;
    }
    // The comment and the stray text between elements create no entries, so only the four elements
    // count.
    EXPECT_EQ(config.entries.size(), 4u);
}

TEST(FacetConfig, ManyKeysLoadInTheFilesOrder) {
    // The time this takes is measured by bench/config_keys_bench.cpp.
    const int count = 100000;
    TestFolder folder;
    std::string text = "<FacetConfig>";
    for (int i = 0; i < count; i++) {
        std::string n = std::to_string(i);
        text += "<k" + n + ">" + n + "</k" + n + ">";
    }
    folder.writeFile("many.xml", text + "</FacetConfig>");

    // The "other" entry comes first, so the loaded keys begin at entries[1], hence the i + 1
    // below.
    Config config;
    config.setStringValue("other", "k5", "kept");
    loadQuietly(config, "ns", "many.xml");
    // Each lookup must find an existing entry; a miss would append one and break the size check
    // below.
    for (int i = 0; i < count; i++) config.getEntry("ns", "k" + std::to_string(i));

    ASSERT_EQ(config.entries.size(), count + 1u);
    EXPECT_STREQ(config.getStringValue("other", "k5").c_str(), "kept");
    for (int i : {0, 1, 5, 99998, 99999}) {
        ConfigEntry* entry = config.entries[i + 1];
        EXPECT_EQ(entry->key.contents, "k" + std::to_string(i));
        EXPECT_EQ(entry->numVal, i);
        EXPECT_EQ(config.getEntry("ns", entry->key), entry);
    }

    ASSERT_TRUE(config.saveConfig("ns", "saved.xml"));
    std::string saved = folder.readFile("saved.xml");
    // Loaded values are marked as text, so they are saved as read, "0" rather than "0.00", and in
    // the file's order.
    EXPECT_LT(saved.find("<k0>0</k0>"), saved.find("<k1>1</k1>"));
    EXPECT_LT(saved.find("<k99998>99998</k99998>"), saved.find("<k99999>99999</k99999>"));
    EXPECT_EQ(saved.find("kept"), std::string::npos);
}

// deepXMLTexts gives several labelled documents nested past the parser's bound. Each must be
// refused with the logged bound of 1000 levels and must not touch the entry set beforehand.
TEST(FacetConfig, NestingPastTheParsersBoundIsLoggedAndChangesNothing) {
    TestFolder folder;
    for (const FacetTest::DeepXML& deep : FacetTest::deepXMLTexts(50000)) {
        folder.writeFile("deep.xml", deep.text);
        Config config;
        config.setNumericValue("ns", "a", 5);
        testing::internal::CaptureStderr();
        loadQuietly(config, "ns", "deep.xml");
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("XML document deep.xml nests elements deeper than 1000 levels\n"),
                  std::string::npos)
            << deep.label << ": " << log;
        ASSERT_EQ(config.entries.size(), 1u) << deep.label;
        EXPECT_EQ(config.entries[0]->numVal, 5) << deep.label;
    }
}

// Each file is either missing, empty, cut off, binary bytes, or only a declaration. None of them
// may add entries or turn the numeric "a" into text.
TEST(FacetConfig, BadFilesAreLoggedAndChangeNothing) {
    TestFolder folder;
    folder.writeFile("empty.xml", "");
    folder.writeFile("truncated.xml", "<FacetConfig><a>1</a><b>2");
    folder.writeFile("garbage.xml", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    folder.writeFile("declaration-only.xml", "<?xml version=\"1.0\" ?>\n");
    for (const char* name :
         {"missing.xml", "empty.xml", "truncated.xml", "garbage.xml", "declaration-only.xml"}) {
        Config config;
        config.setNumericValue("ns", "a", 5);
        testing::internal::CaptureStderr();
        loadQuietly(config, "ns", name);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("Loading config: ") + name + "\n"), std::string::npos) << log;
        // At least two lines: the "Loading config" line plus at least one line about the failure.
        EXPECT_GE(std::count(log.begin(), log.end(), '\n'), 2) << name << ": " << log;
        ASSERT_EQ(config.entries.size(), 1u) << name;
        EXPECT_EQ(config.entries[0]->numVal, 5) << name;
        EXPECT_FALSE(config.entries[0]->isString) << name;
    }
}

// Three targets whose writes fail: a path inside a folder that does not exist, a name that exists
// only inside the mounted archive, and /dev/full, where writes fail for lack of space. Each save
// must return false and name the file on stderr.
TEST(FacetConfig, SaveReportsFilesThatCannotBeWritten) {
    TestFolder folder;
    FacetTest::ZipWriter zip;
    zip.addFile("settings.xml", "<FacetConfig/>");
    folder.writeFile("x.pak", zip.bytes());
    FacetTest::SearchPathSession searchPath;
    ASSERT_TRUE(searchPath.mount(folder.path() + "/x.pak")) << searchPath.error();

    Config config;
    config.setNumericValue("ns", "a", 1);
    for (const char* name : {"no-folder/settings.xml", "settings.xml", "/dev/full"}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(config.saveConfig("ns", name)) << name;
        std::string log = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(name), std::string::npos) << name << ": " << log;
    }
    // The name found in the archive must not cause a real file to be written into the test folder.
    EXPECT_FALSE(folder.exists("settings.xml"));
}

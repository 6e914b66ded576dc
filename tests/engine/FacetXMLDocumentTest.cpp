/*
 * Checks Facet::XMLDocument against the behaviour the engine relies on. Loading must fold every
 * line end to a line feed, stop at the first zero byte and set the library's error fields when it
 * fails. It must also refuse nesting deeper than 1000 levels with a line on standard error. One
 * test parses the same texts with the engine and with a plain TiXmlDocument, then demands equal
 * success, error ids and printed trees in every encoding and white space mode. Saving is checked
 * for CR LF line ends, the restored UTF-8 signature and failures the disk reports. Loads go
 * through loadQuietly, which captures the line each load prints on standard output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DeepXML.h"
#include "FacetXMLDocument.h"
#include "OSBasics.h"
#include "TestFolder.h"
#include "ZipWriter.h"

using Facet::XMLDocument;
using FacetTest::TestFolder;

namespace {

// Loads a file of the test folder with standard output captured; returns what was printed.
std::string loadQuietly(XMLDocument& document, const char* name, bool& loaded) {
    // Capturing starts before the load, which prints a line naming the file on every call, whether
    // it succeeds or fails.
    testing::internal::CaptureStdout();
    loaded = document.LoadFile(name);
    // Flushing first makes sure text still buffered in stdout lands in the capture rather than
    // after it.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Comments keep their text as it is, so they show the line ends the parser was given.
std::string firstComment(XMLDocument& document) {
    // A document that failed to load has no root, so a marker string keeps the comparison readable
    // instead of following a null pointer.
    TiXmlElement* root = document.RootElement();
    if (!root) return "<no root>";
    for (TiXmlNode* node = root->FirstChild(); node; node = node->NextSibling())
        if (node->ToComment()) return node->Value();
    return "<no comment>";
}

} // namespace

TEST(FacetXMLDocument, LoadFoldsEveryLineEndToLineFeed) {
    TestFolder folder;
    struct Case {
        const char* label;
        std::string bytes;
        const char* comment;
    };
    // Worked cases: "a\r\nb\r\n\r\nc" must come back as "a\nb\n\nc", so two CR LF pairs in a row
    // give exactly two line feeds. A lone "\r\r" does the same, and in the mixed text an existing
    // "\n" stays one line feed.
    for (const Case& c : {Case{"CR LF", "<r>\r\n<!--a\r\nb\r\n\r\nc-->\r\n</r>\r\n", "a\nb\n\nc"},
                          Case{"lone CR", "<r>\r<!--a\rb\r\rc-->\r</r>\r", "a\nb\n\nc"},
                          Case{"mixed", "<r>\n<!--a\r\nb\rc\n-->\n</r>", "a\nb\nc\n"}}) {
        // The same file name is written again for each case, so each document reads only its own
        // bytes.
        folder.writeFile("doc.xml", c.bytes);
        XMLDocument document;
        bool loaded;
        loadQuietly(document, "doc.xml", loaded);
        ASSERT_TRUE(loaded) << c.label << ": " << document.ErrorDesc();
        EXPECT_EQ(firstComment(document), c.comment) << c.label;
    }
}

TEST(FacetXMLDocument, LoadStopsAtAnEmbeddedZeroByte) {
    TestFolder folder;
    // The root closes before the zero byte and the bytes after it are never parsed, so the root
    // has no sibling element.
    folder.writeFile("nul.xml", std::string("<r><a/></r>\0<b>never</b", 24));
    XMLDocument document;
    bool loaded;
    loadQuietly(document, "nul.xml", loaded);
    ASSERT_TRUE(loaded) << document.ErrorDesc();
    EXPECT_STREQ(document.RootElement()->Value(), "r");
    EXPECT_EQ(document.RootElement()->NextSiblingElement(), nullptr);

    // In UTF-8 text the parser steps over a whole sequence at once, so a lead byte right before the
    // end must not carry it past the end into what follows.
    folder.writeFile("lead-byte.xml", std::string("\xEF\xBB\xBF<r>\xF0\0ab</r>", 14));
    // The zero right after the lead byte ends the text inside <r>, so the load must fail rather
    // than step across the zero into "ab</r>" and close the element.
    loadQuietly(document, "lead-byte.xml", loaded);
    EXPECT_FALSE(loaded) << "the text ends inside <r>";
    // Here the lead byte is the very last byte of the file, with no zero byte written after it.
    folder.writeFile("lead-byte-at-end.xml", "<?xml version=\"1.0\" ?><r><a>x\xEF");
    loadQuietly(document, "lead-byte-at-end.xml", loaded);
    EXPECT_FALSE(loaded);
}

TEST(FacetXMLDocument, LoadFailuresSetTheLibraryError) {
    TestFolder folder;
    folder.writeFile("empty.xml", "");
    // A zero first byte cuts the text to nothing, so this file fails like an empty file, not like
    // broken XML.
    folder.writeFile("nul-first.xml", std::string("\0<r/>", 5));
    folder.writeFile("truncated.xml", "<r><a>text</a");
    // Created relative to the working directory, where LoadFile looks the names up; a folder
    // opened by name fails at the open, just as a missing file does.
    std::filesystem::create_directory("folder.xml");
    struct Case {
        const char* name;
        int error;
    };
    for (const Case& c : {Case{"missing.xml", TiXmlBase::TIXML_ERROR_OPENING_FILE},
                          Case{"folder.xml", TiXmlBase::TIXML_ERROR_OPENING_FILE},
                          Case{"empty.xml", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
                          Case{"nul-first.xml", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
                          Case{"truncated.xml", TiXmlBase::TIXML_ERROR_READING_END_TAG}}) {
        XMLDocument document;
        // Each document first parses "<earlier/>" successfully, so the error id checked below has
        // to come from the failed load itself.
        document.Parse("<earlier/>");
        bool loaded;
        std::string printed = loadQuietly(document, c.name, loaded);
        // The line naming the file is printed even when the open fails.
        EXPECT_EQ(printed, "Reading xml from " + std::string(c.name) + "\n");
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_EQ(document.ErrorId(), c.error) << c.name << ": " << document.ErrorDesc();
        EXPECT_STREQ(document.Value(), c.name) << "the name is remembered for SaveFile()";
    }
    XMLDocument document;
    // A null handle fails with the library's open-file message instead of being read.
    EXPECT_FALSE(document.LoadFile(static_cast<OSFILE*>(nullptr)));
    EXPECT_STREQ(document.ErrorDesc(), "Failed to open file");
}

TEST(FacetXMLDocument, LoadRefusesNestingTheParserCannotTakeWithoutTheStackOverflowing) {
    TestFolder folder;
    auto repeat = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; i++) out += piece;
        return out;
    };
    struct Case {
        const char* label;
        std::string bytes;
        bool loads;
    };
    // The 5000 "<a>" in the comment and the 5000 in the CDATA section are text, not elements, so
    // they must not count towards the limit.
    const std::string hiddenOpens =
        "<!--" + repeat("<a>", 5000) + "--><![CDATA[" + repeat("<a>", 5000) + "]]>";
    // The limit is 1000 levels: 1000 nested elements load and 1001 fail. The 20000 self-closing
    // elements sit side by side and must not add up as nesting, but an empty element one level
    // below 1000 open ones does count. In the quoted-value case the "/>" lies inside the attribute
    // value, so every tag still opens a level.
    std::vector<Case> cases = {
        Case{"1000 levels", repeat("<a>", 1000) + repeat("</a>", 1000), true},
        Case{"1001 levels", repeat("<a>", 1001) + repeat("</a>", 1001), false},
        Case{"200000 unclosed levels", repeat("<a>", 200000), false},
        Case{"self-closing tags are siblings", "<r>" + repeat("<a x='1'/>", 20000) + "</r>", true},
        Case{"\"/>\" inside a quoted value", repeat("<a x=\"/>\">", 200000), false},
        Case{"opens inside comments and CDATA", "<r>" + hiddenOpens + "</r>", true},
        Case{"an empty element below 1000 levels", repeat("<a>", 1000) + "<b/>" + repeat("</a>", 1000),
             false},
    };
    // Ways the nesting hides from a count made before parsing, each nesting far enough to exhaust
    // the stack of a recursive parse.
    for (const FacetTest::DeepXML& deep : FacetTest::deepXMLTexts(50000))
        cases.push_back({deep.label, deep.text, false});
    for (const Case& c : cases) {
        folder.writeFile("deep.xml", c.bytes);
        XMLDocument document;
        bool loaded;
        // Standard error is captured separately because a refused document is reported there,
        // while loadQuietly already takes the line on stdout.
        testing::internal::CaptureStderr();
        loadQuietly(document, "deep.xml", loaded);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, c.loads) << c.label << ": " << document.ErrorDesc();
        // Documents that load must log nothing at all.
        std::string expectedLog =
            c.loads ? "" : "XML document deep.xml nests elements deeper than 1000 levels\n";
        EXPECT_EQ(log, expectedLog) << c.label;
    }
}

TEST(FacetXMLDocument, ParseBuildsTheTreeAndErrorOfTheLibrarysOwnParse) {
    // The engine reads nested elements itself; every node and error must still come out as the
    // library's recursive parse makes them, in each encoding and white space mode (in the one-byte
    // encoding for a text that does not read as UTF-8).
    std::vector<std::string> texts = {
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r a='1' b=\"x&amp;y\">t\xE9xt<!-- c -->"
        "<![CDATA[<raw>]]><?pi x?><!DOCTYPE d><e/>  <f> g </f></r>",
        "<?xml version=\"1.0\"?><r>\xC3\xA9<a x=\"\xC3\">y\"></a>\xC3</r></r>",
        "\xEF\xBB\xBF<r>  lead  <b/>\n  trail  </r><!-- after -->",
        "<?XML version='1.0' standalone='yes' ?><r x='&lt;&#x41;&#65;' y=unquoted z=a/></r>",
        "<_a.b-c:d><\xEF\xBB\xBFr/></_a.b-c:d>",
        "<r>\t\n  </r>",
        "<r/>trailing text",
        "</x><r/>",
        "< r/>",
        "<r>< a/></r>",
        "<r a=\"1\" a=\"2\"/>",
        "<r><a></b></r>",
        "<r><a>text</a",
        "<r><a/>",
        "<r/",
        "<r ",
        "<r><name",
        "<r a=\"1'/>",
        "<r a=/>",
        "<r><!-- open",
        "<?xml version='1.0'",
        "<r>&#xZZ;&unknown;</r  >",
        "\xEF\xBB\xBF",
        "   ",
    };
    // Many attributes, which the engine links itself, and a name given again first, amid or last.
    std::string attributes;
    // Names a0 to a299 with values equal to their number. The variants add nothing, or repeat a0,
    // a150 or a299 at the end, on both the root and its child.
    for (int i = 0; i < 300; i++) attributes += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    for (const char* again : {"", " a0='x'", " a150='x'", " a299='x'"})
        texts.push_back("<r" + attributes + again + "><c" + attributes + again + "/></r>");
    // SetCondenseWhiteSpace is a global library switch, so both modes are compared and the switch
    // is set back at the end.
    for (bool condense : {true, false}) {
        TiXmlBase::SetCondenseWhiteSpace(condense);
        for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
            for (const std::string& text : texts) {
                XMLDocument engine;
                bool parsed = engine.ParseText(text, encoding);
                // A text with a broken UTF-8 sequence is read byte by byte, ahead of its signature.
                TiXmlEncoding libraryEncoding = encoding;
                std::string libraryText = text;
                // A lone lead byte followed by an ASCII quote, as in the second text, fails this
                // check, so the library side parses that text in the one-byte encoding.
                if (!XMLDocument::readsAsUTF8(text.data(), text.size())) {
                    libraryEncoding = TIXML_ENCODING_LEGACY;
                    if (libraryText.rfind("\xEF\xBB\xBF", 0) == 0) libraryText.erase(0, 3);
                }
                TiXmlDocument library;
                library.Parse((libraryText + std::string(8, '\0')).c_str(), nullptr, libraryEncoding);
                std::string where = text.substr(0, 200) + " (encoding " + std::to_string(encoding) +
                                    (condense ? ", condensed)" : ", white space kept)");
                // Equal error ids alone would not catch a differing node, so the printed trees are
                // compared as well.
                EXPECT_EQ(parsed, !library.Error()) << where;
                EXPECT_EQ(engine.ErrorId(), library.ErrorId()) << where;
                TiXmlPrinter fromEngine;
                engine.Accept(&fromEngine);
                TiXmlPrinter fromLibrary;
                library.Accept(&fromLibrary);
                EXPECT_EQ(fromEngine.Str(), fromLibrary.Str()) << where;
            }
        }
    }
    // Condensing is the library's default; leaving it off would change how every later test in the
    // process treats white space.
    TiXmlBase::SetCondenseWhiteSpace(true);
}

// The attributes the parse links behind each other form the library's own list: walked both ways,
// found by name, changed, removed and added to by the library, copied and deleted (ASan).
TEST(FacetXMLDocument, ParsedAttributesStayTheLibrarysList) {
    XMLDocument document;
    // Removing the first and last attributes and then appending one checks that the list's ends
    // were linked the way the library expects; the clone copies what is left.
    ASSERT_TRUE(document.ParseText("<r a='1' b='2' c='3' d='4'/>"));
    TiXmlElement* element = document.RootElement();
    std::string forward, backward;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) forward += a->Name();
    for (const TiXmlAttribute* a = element->LastAttribute(); a; a = a->Previous()) backward += a->Name();
    EXPECT_EQ(forward, "abcd");
    EXPECT_EQ(backward, "dcba");
    EXPECT_STREQ(element->Attribute("c"), "3");
    element->SetAttribute("c", "30");
    element->RemoveAttribute("d");
    element->RemoveAttribute("a");
    element->SetAttribute("e", "5");
    std::unique_ptr<TiXmlNode> copy(element->Clone());
    TiXmlPrinter printer;
    copy->Accept(&printer);
    // After the edits, b keeps its place, c changes in place and e is appended last.
    EXPECT_EQ(printer.Str(), "<r b=\"2\" c=\"30\" e=\"5\" />\n");
}

TEST(FacetXMLDocument, LoadFromAnOpenArchiveHandleLeavesItOpen) {
    TestFolder folder;
    FacetTest::ZipWriter zip;
    zip.addFile("doc.xml", "<r>\r\n<!--x\r\ny-->\r\n</r>", FacetTest::ZipWriter::Method::Deflated);
    folder.writeFile("data.pak", zip.bytes());
    FacetTest::SearchPathSession searchPath;
    // Mounting the archive makes "doc.xml" resolve inside it, so open returns an archive handle
    // rather than a disk file.
    ASSERT_TRUE(searchPath.mount(folder.path() + "/data.pak")) << searchPath.error();

    OSFILE* file = OSBasics::open("doc.xml", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileType, OSFILE::TYPE_ARCHIVE);
    XMLDocument document;
    // A load from a handle folds line ends the same way as a load by name: "x\r\ny" comes back as
    // "x\ny".
    EXPECT_TRUE(document.LoadFile(file)) << document.ErrorDesc();
    EXPECT_EQ(firstComment(document), "x\ny");
    // An archive close reports success as non-zero, so this shows LoadFile left the handle open
    // for the caller to close.
    EXPECT_NE(OSBasics::close(file), 0);
}

TEST(FacetXMLDocument, SaveWritesCarriageReturnLineEndsAndTheSignatureBack) {
    TestFolder folder;
    const std::string signature = "\xEF\xBB\xBF";
    folder.writeFile("in.xml",
                     signature + "<?xml version=\"1.0\" ?>\n<root a=\"1\">\n<b>text</b><c/></root>\n");
    XMLDocument document;
    bool loaded;
    loadQuietly(document, "in.xml", loaded);
    ASSERT_TRUE(loaded) << document.ErrorDesc();
    // The signature is not part of the tree; the document keeps it in hasUTF8Signature so that
    // SaveFile can write it back.
    EXPECT_TRUE(document.hasUTF8Signature);

    ASSERT_TRUE(document.SaveFile("out.xml"));
    // Saving indents children by four spaces and ends every line with CR LF, even though the input
    // used LF.
    EXPECT_EQ(folder.readFile("out.xml"), signature + "<?xml version=\"1.0\" ?>\r\n"
                                                      "<root a=\"1\">\r\n"
                                                      "    <b>text</b>\r\n"
                                                      "    <c />\r\n"
                                                      "</root>\r\n");

    folder.writeFile("plain.xml", "<r/>");
    // Loading a second file into the same document replaces the remembered name and clears the
    // signature flag.
    loadQuietly(document, "plain.xml", loaded);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(document.hasUTF8Signature);
    ASSERT_TRUE(document.SaveFile()) << "saves under the loaded name";
    EXPECT_EQ(folder.readFile("plain.xml"), "<r />\r\n");
}

TEST(FacetXMLDocument, SaveReportsFilesThatCannotBeWritten) {
    TestFolder folder;
    XMLDocument document;
    document.Parse("<r/>");
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    // A missing folder, a device whose writes fail and a null name must each make SaveFile return
    // false.
    EXPECT_FALSE(document.SaveFile("no-folder/out.xml"));
    EXPECT_FALSE(document.SaveFile("/dev/full")) << "a write the disk refused is no success";
    EXPECT_FALSE(document.SaveFile(static_cast<const char*>(nullptr)));
}

TEST(FacetXMLDocument, TheLibrarysOwnFileFunctionKeepsWorkingBesideTheEngines) {
    // Both are named TiXmlFOpen; were the engine's exported, the library would call it and take
    // the file record it returns for a C stream.
    TestFolder folder;
    folder.writeFile("plain.xml", "<r/>");
    TiXmlDocument document;
    EXPECT_TRUE(document.LoadFile("plain.xml")) << document.ErrorDesc();
}

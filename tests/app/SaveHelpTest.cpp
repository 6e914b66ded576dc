// The save record in "save.xml", help texts found by topic on the archive search path, the whole-file
// readers and the settings reader of object trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "FacetResourceManager.h"
#include "FileSizeLimit.h"
#include "SvgTestSupport.h"
#include "bridge.h"
#include "program.h"

namespace {

class SaveHelpTest : public apptest::DrawingTest {
protected:
    void mount() { core.getServices()->getResourceManager()->addArchive(folder.path()); }
    ~SaveHelpTest() override { core.getServices()->getResourceManager()->removeArchive(folder.path()); }
};

TEST_F(SaveHelpTest, SaveRecordWrittenAndReadBack) {
    save_file record;
    record.priority = 3;
    record.file = "level3.svg,<overlay & \"x\">";
    EXPECT_TRUE(record.save());
    EXPECT_NE(folder.readFile("save.xml").find("<quorbels_save priority=\"3\""), std::string::npos)
        << folder.readFile("save.xml");

    save_file loaded;
    loaded.load();
    EXPECT_EQ(loaded.priority, 3);
    EXPECT_EQ(loaded.file, record.file);

    // Only "file": the level stays as it was.
    folder.writeFile("save.xml", "<quorbels_save file=\"b.svg\" />");
    loaded.priority = 9;
    loaded.load();
    EXPECT_EQ(loaded.priority, 9);
    EXPECT_EQ(loaded.file, "b.svg");

    // Missing or unparsable: nothing changes.
    folder.writeFile("save.xml", "<quorbels_save");
    loaded.load();
    EXPECT_EQ(loaded.file, "b.svg");
}

// A save that cannot be written says so instead of passing for saved, and the last good save stays.
TEST_F(SaveHelpTest, FailedSaveIsReportedAndKeepsThePreviousFile) {
    save_file record;
    record.priority = 1;
    record.file = std::string(1000, 'a');
    ASSERT_TRUE(record.save());
    const std::string previous = folder.readFile("save.xml");

    record.priority = 2;
    record.file = std::string(2000, 'b');
    // The disk fills up part-way through the new file (the captured log is a file too, and short).
    testing::internal::CaptureStderr();
    {
        FacetTest::FileSizeLimit limit(previous.size() + 10);
        EXPECT_FALSE(record.save());
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("save.xml"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(folder.readFile("save.xml"), previous);

    std::filesystem::remove(folder.path() + "/save.xml");
    std::filesystem::create_directory(folder.path() + "/save.xml");
    EXPECT_FALSE(record.save());
}

// Junk in "save.xml" is kept beside the new save rather than written over, each time under a new name.
TEST_F(SaveHelpTest, UnreadableSaveIsKeptAsideBeforeTheNextSave) {
    const std::string junks[] = {"\x01\x02 not a save", "<quorbels_save"};
    const char* asides[] = {"save.xml.unreadable", "save.xml.unreadable-2"};
    for (int i = 0; i < 2; i++) {
        folder.writeFile("save.xml", junks[i]);
        save_file record;
        testing::internal::CaptureStderr();
        record.load();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(folder.readFile("save.xml"), junks[i]) << "loading alone changes nothing";
        record.priority = 4;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(record.save());
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(asides[i]), std::string::npos) << log;
        EXPECT_EQ(folder.readFile(asides[i]), junks[i]);
        save_file reread;
        reread.load();
        EXPECT_EQ(reread.priority, 4);
    }
    // A readable save is simply replaced.
    save_file record;
    record.load();
    record.priority = 5;
    ASSERT_TRUE(record.save());
    EXPECT_FALSE(folder.exists("save.xml.unreadable-3"));
}

TEST_F(SaveHelpTest, HelpFoundByTopic) {
    folder.writeFile("media/help/Entity/setPosition.txt", "place it");
    folder.writeFile("media/help/Screen/index.txt", "screens");
    folder.writeFile("media/help/a/b/c.txt", "abc");
    folder.writeFile("media/help/index.txt", "all topics");
    folder.writeFile("media/help/Empty.txt", "");
    folder.writeFile("media/help/Empty/index.txt", "empty's index");
    mount();
    project_bridge bridge;
    const std::pair<const char*, const char*> cases[] = {
        {"Entity.setPosition(x, y)", "place it"},
        {"Screen", "screens"},
        {"Screen.missing", "No help found."},
        {"a:b\\c", "abc"},
        {"", "all topics"},
        {"Empty", "empty's index"},
        {"Nothing", "No help found."},
    };
    for (const auto& [topic, text] : cases) EXPECT_EQ(bridge.help(topic).getSTLString(), text) << topic;
}

// A file's text ends at its first zero byte; reads of 1024 bytes are joined without loss.
TEST_F(SaveHelpTest, WholeFileReaders) {
    std::string zero(100, 'z');
    zero[10] = '\0';
    std::string big(3000, 'b');
    big[1500] = '\n';
    folder.writeFile("zero.bin", zero);
    folder.writeFile("big.txt", big);
    folder.writeFile("exact.txt", std::string(1024, 'e'));
    folder.writeFile("lines.txt", "a\r\nb\rc\r\n");
    mount();
    EXPECT_EQ(filedump("zero.bin"), zero.substr(0, 10));
    EXPECT_EQ(filedump_external("zero.bin"), zero.substr(0, 10));
    EXPECT_EQ(filedump("big.txt"), big);
    EXPECT_EQ(filedump_external("big.txt"), big);
    EXPECT_EQ(filedump("exact.txt"), std::string(1024, 'e'));
    EXPECT_EQ(filedump("missing.txt"), "");
    EXPECT_EQ(filedump_external("missing.txt"), "");
    EXPECT_EQ(filedrain(nullptr), "");
    EXPECT_EQ(filedump_external("lines.txt"), "a\nb\rc\n");

    Facet::ObjectEntry tree;
    loadFromTree(tree, "zero.bin");
    EXPECT_EQ(tree.stringVal.getSTLString().size(), 100u);
}

TEST_F(SaveHelpTest, IntCheckReadsOnlyNumbersAndBooleans) {
    Facet::Object settings;
    ASSERT_TRUE(settings.loadFromXMLString(
        "<s width=\"800\" on=\"true\" ratio=\"2.9\" name=\"x\"><list><a/><a/></list></s>"));
    Facet::ObjectEntry* root = &settings.root;
    EXPECT_EQ(intCheck(root, "width", -1), 800);
    EXPECT_EQ(intCheck(root, "on", -1), 1);
    EXPECT_EQ(intCheck(root, "ratio", -1), 2);
    EXPECT_EQ(intCheck(root, "name", -1), -1);
    EXPECT_EQ(intCheck(root, "list", -1), -1);
    EXPECT_EQ(intCheck(root, "missing", -1), -1);
    EXPECT_EQ(intCheck(nullptr, "width", -1), -1);
    EXPECT_EQ(objCheck(root, ""), root);
    settings.root.Clear();
}

} // namespace

// Damaged or hostile room content in a game folder: room lists, drawings, overlay files and overlay
// folders that cannot be used are each reported with one line naming them, on standard error and in
// "debug_log.txt", and the program runs on with what can be used; archives that inflate to gigabytes,
// declare more bytes than they hold or nest folders thousands deep are refused the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRun.h"
#include "ZipWriter.h"

using AppTest::GameRun;
using FacetTest::ZipWriter;

namespace {

// The lines of the text that hold the fragment.
std::vector<std::string> linesWith(const std::string& text, const std::string& fragment) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find(fragment) != std::string::npos) found.push_back(line);
        start = end + 1;
    }
    return found;
}

// Runs two frames and checks that the program runs on and that each fragment is on exactly one line
// of standard error and of the log.
void expectReported(GameRun& game, const std::vector<std::string>& fragments) {
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    for (const std::string& fragment : fragments) {
        EXPECT_EQ(linesWith(game.errors(), fragment).size(), 1u) << fragment << "\n" << game.errors();
        EXPECT_EQ(linesWith(game.log(), fragment).size(), 1u) << fragment << "\n" << game.log();
    }
}

TEST(RoomContent, EachUnusableItemOfARoomListIsReportedOnceAndTheRestLoads) {
    GameRun game;
    game.folder.writeFile("mod/media/rooms/empty.svg", "");
    game.folder.writeFile("mod/media/rooms/binary.svg", std::string("\x01\x89PNG\xff\xfe\x00junk", 12));
    game.folder.writeFile("mod/media/rooms/broken.svg", "<svg height=\"10\"><g></svg>");
    game.folder.writeFile("mod/media/init.txt",
                          "media/rooms/start.svg\nmedia/rooms/missing.svg\nmedia/rooms/empty.svg\n"
                          "media/rooms/binary.svg\nmedia/rooms/broken.svg\nmedia/rooms/missing.xml\n"
                          "media/rooms/nofolder\nmedia/init.txt\nmedia/rooms/start");
    game.frames(2);
    expectReported(game, {"media/rooms/missing.svg", "media/rooms/empty.svg", "media/rooms/binary.svg",
                          "media/rooms/broken.svg", "media/rooms/missing.xml", "media/rooms/nofolder",
                          "media/init.txt"});
    EXPECT_NE(game.log().find("room loaded\n"), std::string::npos) << "the usable items load: " << game.log();
}

TEST(RoomContent, AnUnusableRoomListIsReportedAndTheFirstRoomIsEmpty) {
    std::string junk;
    for (int i = 0; i < 256; i++) junk += static_cast<char>((i * 37 + 11) & 0xFF);
    std::string manyNames;
    for (int i = 0; i < 100000; i++) manyNames += "media/nowhere" + std::to_string(i) + "\n";
    struct Case {
        const char* what;
        std::string list;
        std::string line;
    };
    for (const Case& c : {Case{"empty", "", "Room list media/init.txt is empty"},
                          Case{"one zero byte", std::string(1, '\0'), "Room list item \\x00 holds a zero byte"},
                          Case{"binary junk", junk, "holds a zero byte"},
                          Case{"100000 missing names", manyNames, "99980 more items"}}) {
        GameRun game;
        game.folder.writeFile("mod/media/init.txt", c.list);
        game.frames(2);
        expectReported(game, {c.line});
        EXPECT_LE(linesWith(game.errors(), "Room list").size(), 21u) << c.what;
        EXPECT_EQ(game.log().find("room loaded"), std::string::npos) << c.what;
    }
}

// The archive's first room list names the sample's drawing and folder.
const char kSampleList[] = "media/rooms/start.svg\nmedia/rooms/start\n";

TEST(RoomContent, ArchiveEntriesThatCannotBeWhatTheyDeclareAreRefusedByName) {
    struct Case {
        const char* what;
        void (*fill)(ZipWriter&);
        std::string line;
    };
    const Case cases[] = {
        {"a room list inflating to 3 GB",
         [](ZipWriter& zip) { zip.addZeros("media/init.txt", 3000000000u); },
         "Room list media/init.txt cannot be read: 3000000000 bytes"},
        {"an overlay file inflating to 3 GB",
         [](ZipWriter& zip) {
             zip.addFile("media/init.txt", std::string(kSampleList) + "media/rooms/bomb\n");
             zip.addFile("media/rooms/bomb/onUpdate.lua", "debugPrint('bomb room')");
             zip.addZeros("media/rooms/bomb/onLoad.lua", 3000000000u);
         },
         "Overlay file media/rooms/bomb/onLoad.lua cannot be read: 3000000000 bytes"},
        {"a stored room list declaring more than it holds",
         [](ZipWriter& zip) {
             zip.addOverstatedFile("media/init.txt", kSampleList, 30);
             zip.addFile("media/rooms/other.txt", "x");
         },
         "Room list media/init.txt cannot be read: its bytes are not the ones its archive mod.zip declares"},
    };
    for (const Case& c : cases) {
        GameRun game;
        ZipWriter zip;
        c.fill(zip);
        ASSERT_TRUE(zip.writeTo(game.folder.path() + "/mod.zip")) << c.what;
        game.frames(2);
        expectReported(game, {c.line});
    }
}

// Room lists a script enters and help texts it asks for are read with the bounds of the first room
// list: one that is missing or cannot be read whole is reported by name, the room entered is empty
// and a help text that cannot be read is no help.
TEST(RoomContent, RoomListsEnteredAndHelpTextsAreReadBoundedAndReportedByName) {
    struct Case {
        const char* what;
        void (*fill)(ZipWriter&);
        std::string onLoad;
        std::string line;
    };
    const Case cases[] = {
        {"a missing room list", [](ZipWriter&) {}, "project_util.enter('media/rooms/gone.txt')",
         "Room list media/rooms/gone.txt is missing; the room is empty"},
        {"a room list inflating to 3 GB",
         [](ZipWriter& zip) { zip.addZeros("media/rooms/bomb.txt", 3000000000u); },
         "project_util.enter('media/rooms/bomb.txt')",
         "Room list media/rooms/bomb.txt cannot be read: 3000000000 bytes"},
        {"a stored room list declaring more than it holds",
         [](ZipWriter& zip) {
             zip.addOverstatedFile("media/rooms/over.txt", "media/rooms/start\n", 30);
             zip.addFile("media/rooms/other.txt", "x");
         },
         "project_util.enter('media/rooms/over.txt')",
         "Room list media/rooms/over.txt cannot be read: its bytes are not the ones its archive mod.zip "
         "declares"},
        {"a help text inflating to 3 GB",
         [](ZipWriter& zip) { zip.addZeros("media/help/bomb.txt", 3000000000u); },
         "debugPrint(Project.project_bridge_help(project_util.bridge(), 'bomb'))",
         "File media/help/bomb.txt cannot be read: 3000000000 bytes"},
    };
    for (const Case& c : cases) {
        GameRun game;
        ZipWriter zip;
        c.fill(zip);
        zip.addFile("media/init.txt", "test/enter\n");
        zip.addFile("test/enter/onLoad.lua", c.onLoad + " debugPrint('entered')");
        ASSERT_TRUE(zip.writeTo(game.folder.path() + "/mod.zip")) << c.what;
        game.frames(2);
        SCOPED_TRACE(c.what);
        expectReported(game, {c.line});
        EXPECT_NE(game.log().find("entered\n"), std::string::npos) << game.log();
        EXPECT_EQ(game.log().find("room loaded"), std::string::npos) << "nothing of the room list loads";
        if (c.onLoad.find("help") != std::string::npos) {
            EXPECT_NE(game.log().find("No help found.\n"), std::string::npos) << game.log();
        }
    }
}

TEST(RoomContent, OverlayFoldersNestedThousandsDeepLoadTheirTopAndReportTheRest) {
    GameRun game;
    ZipWriter zip;
    zip.addFile("media/init.txt", std::string(kSampleList) + "media/rooms/deep\n");
    zip.addFile("media/rooms/deep/onLoad.lua", "debugPrint('deep room loaded')");
    std::string path = "media/rooms/deep";
    for (int i = 0; i < 8000; i++) path += "/a";
    zip.addFile(path + "/onLoad.lua", "debugPrint('too deep')");
    ASSERT_TRUE(zip.writeTo(game.folder.path() + "/mod.zip"));
    game.frames(2);
    expectReported(game, {"Overlay folder media/rooms/deep holds folders nested deeper than 64 levels"});
    EXPECT_NE(game.log().find("room loaded\n"), std::string::npos) << game.log();
    EXPECT_NE(game.log().find("deep room loaded\n"), std::string::npos) << game.log();
}

} // namespace

/*
 * Tests OSBasics, the file layer that opens names through the PhysicsFS search path when PhysicsFS
 * is running and from disk otherwise. It returns an OSFILE whose fileType says which kind of
 * handle it is. Read, write, seek, tell and close act on that kind, and the tests pin down where
 * the kinds differ, such as seek's success value and counting from the end. Further tests cover
 * folder listings, whole-file reads that refuse damaged or oversized entries, OSFileEntry path
 * splitting, the char16_t width conversions and replaceFile's all-or-nothing writes. Archives are
 * built in memory with ZipWriter and mounted through the fixture's SearchPathSession.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "OSBasics.h"
#include "TestFolder.h"
#include "ZipWriter.h"

using FacetTest::TestFolder;
using FacetTest::ZipWriter;

namespace {

// A test folder with PhysicsFS running and nothing mounted yet.
class OSBasicsSearchPath : public ::testing::Test {
protected:
    // Every test of this fixture needs PhysicsFS running; a failure here stops the test before any
    // mount.
    void SetUp() override { ASSERT_TRUE(searchPath.initialised()) << searchPath.error(); }

    // Mount and unmount are given the full path under the test folder, so an unmount must use the
    // same absolute form as its mount.
    std::string absolute(const std::string& relativePath) const { return folder.path() + "/" + relativePath; }

    void mount(const std::string& relativePath) {
        ASSERT_TRUE(searchPath.mount(absolute(relativePath))) << relativePath << ": " << searchPath.error();
    }

    void writeArchive(const std::string& relativePath, const ZipWriter& zip) const {
        folder.writeFile(relativePath, zip.bytes());
    }

    // The folder is declared before the session, so members are destroyed in reverse and the
    // session ends before the folder goes away.
    TestFolder folder;
    FacetTest::SearchPathSession searchPath;
};

std::string readAll(OSFILE* file) {
    std::string bytes;
    // Seven bytes at a time forces longer files through several reads and a short last one;
    // "hello\nworld", for example, takes a 7-byte and then a 4-byte read.
    char buffer[7];
    int32_t count;
    while ((count = OSBasics::read(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, count);
    return bytes;
}

std::string readByName(const char* name) {
    OSFILE* file = OSBasics::open(name, "rb");
    // The marker string lets a missing file show up in a string comparison instead of crashing it.
    if (!file) return "<no file>";
    std::string bytes = readAll(file);
    OSBasics::close(file);
    return bytes;
}

// Bytes that deflate to about half their size, so that damage halfway through the compressed data
// lies deep inside the file.
std::string varied(size_t size) {
    std::string bytes(size, ' ');
    // The fixed seed gives the same bytes on every run. Each step multiplies and adds, and the
    // high bits pick one of 16 letters from 'a' to 'p', so each byte carries only four bits of
    // variety.
    uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>('a' + (state >> 16) % 16);
    }
    return bytes;
}

// A file of 4 GiB + 100 bytes that takes no room on the disk.
void writeSparseFile(const TestFolder& folder, const std::string& relativePath) {
    folder.writeFile(relativePath, "");
    // truncate extends the empty file to 2^32 + 100 = 4294967396 bytes, beyond what 32 bits can
    // hold; that is the number the refusal messages are expected to name.
    ASSERT_EQ(truncate((folder.path() + "/" + relativePath).c_str(), (int64_t{1} << 32) + 100), 0);
}

std::string names(const std::vector<OSFileEntry>& entries) {
    std::string out;
    for (const OSFileEntry& entry : entries)
        out += std::string(entry.name.c_str()) + (entry.type == OSFileEntry::TYPE_FOLDER ? "/" : "") + " ";
    return out;
}

} // namespace

TEST_F(OSBasicsSearchPath, MountOrderDecidesBetweenFolderAndArchiveAndBothWinOverTheDisk) {
    folder.writeFile("loose/shared.txt", "from folder");
    folder.writeFile("loose/only-folder.txt", "folder only");
    ZipWriter zip;
    zip.addFile("shared.txt", "from archive", ZipWriter::Method::Deflated);
    zip.addFile("only-archive.txt", "archive only");
    writeArchive("x.pak", zip);
    folder.writeFile("shared.txt", "from disk");

    // loose is mounted first, so it is searched first and its shared.txt wins over the archive's.
    mount("loose");
    mount("x.pak");
    EXPECT_EQ(readByName("shared.txt"), "from folder");
    EXPECT_EQ(readByName("only-folder.txt"), "folder only");
    EXPECT_EQ(readByName("only-archive.txt"), "archive only");

    ASSERT_TRUE(searchPath.unmount(absolute("loose")));
    // Mounting loose again puts it behind the archive, so the archive's copy is found now.
    mount("loose");
    EXPECT_EQ(readByName("shared.txt"), "from archive");

    ASSERT_TRUE(searchPath.unmount(absolute("x.pak")));
    ASSERT_TRUE(searchPath.unmount(absolute("loose")));
    // With nothing mounted the name falls through to the file on disk, even though PhysicsFS is
    // still running.
    EXPECT_EQ(readByName("shared.txt"), "from disk");
}

TEST_F(OSBasicsSearchPath, HandleKindFollowsWhereTheNameWasFound) {
    ZipWriter zip;
    zip.addFile("in-archive.txt", "a");
    writeArchive("x.pak", zip);
    folder.writeFile("on-disk.txt", "d");
    mount("x.pak");

    // Every read mode, "r+" included, opens the archive entry as an archive handle with the same
    // bytes.
    for (const char* mode : {"r", "rb", "r+"}) {
        OSFILE* file = OSBasics::open("in-archive.txt", mode);
        ASSERT_NE(file, nullptr) << mode;
        EXPECT_EQ(file->fileType, OSFILE::TYPE_ARCHIVE) << mode;
        EXPECT_EQ(readAll(file), "a") << mode;
        EXPECT_NE(OSBasics::close(file), 0) << "an archive close reports success as non-zero";
    }
    OSFILE* file = OSBasics::open("on-disk.txt", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileType, OSFILE::TYPE_DISK);
    // A disk close returns 0 on success, the opposite of an archive close.
    EXPECT_EQ(OSBasics::close(file), 0);
}

TEST_F(OSBasicsSearchPath, WritingANameOnTheSearchPathFailsWithAMessageAndOtherNamesGoToDisk) {
    ZipWriter zip;
    zip.addFile("save.xml", "<archived/>");
    writeArchive("x.pak", zip);
    mount("x.pak");

    // A write or append mode on a name the search path knows is refused with a line on stdout. No
    // disk file of that name is created as a fallback.
    for (const char* mode : {"w", "wb", "ab", "a+"}) {
        testing::internal::CaptureStdout();
        OSFILE* file = OSBasics::open("save.xml", mode);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file from archive (save.xml)\n")
            << mode;
        EXPECT_EQ(file, nullptr) << mode;
    }
    EXPECT_FALSE(folder.exists("save.xml"));

    OSFILE* file = OSBasics::open("other.xml", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileType, OSFILE::TYPE_DISK);
    // write counts items: three items of four bytes each write all twelve bytes and return 3.
    EXPECT_EQ(OSBasics::write("abcdefghijkl", 4, 3, file), 3);
    EXPECT_EQ(OSBasics::close(file), 0);
    EXPECT_EQ(folder.readFile("other.xml"), "abcdefghijkl");
}

TEST_F(OSBasicsSearchPath, SeekAndTellOnBothKindsCountFromTheEndDifferently) {
    ZipWriter zip;
    zip.addFile("ten.bin", "0123456789", ZipWriter::Method::Deflated);
    writeArchive("x.pak", zip);
    folder.writeFile("disk.bin", "0123456789");
    mount("x.pak");

    struct Case {
        const char* name;
        int32_t fileType;
        int32_t success;     // what seek returns when it moved
        int32_t endPlusFour; // position after seek(4, from the end)
    };
    // Archive seek reports success as 1 and disk seek as 0. From the end, the archive counts back,
    // 10 - 4 = 6, while the disk file counts forward past the end, 10 + 4 = 14.
    for (const Case& c :
         {Case{"ten.bin", OSFILE::TYPE_ARCHIVE, 1, 6}, Case{"disk.bin", OSFILE::TYPE_DISK, 0, 14}}) {
        SCOPED_TRACE(c.name);
        OSFILE* file = OSBasics::open(c.name, "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->fileType, c.fileType);
        EXPECT_EQ(OSBasics::seek(file, 0, SEEK_END), c.success);
        EXPECT_EQ(OSBasics::tell(file), 10);
        EXPECT_EQ(OSBasics::seek(file, 4, SEEK_END), c.success);
        EXPECT_EQ(OSBasics::tell(file), c.endPlusFour);
        // SEEK_SET to 3 and then SEEK_CUR by 2 gives position 5 on both kinds.
        EXPECT_EQ(OSBasics::seek(file, 3, SEEK_SET), c.success);
        EXPECT_EQ(OSBasics::seek(file, 2, SEEK_CUR), c.success);
        EXPECT_EQ(OSBasics::tell(file), 5);
        char bytes[3] = {};
        EXPECT_EQ(OSBasics::read(bytes, 3, 1, file), 1);
        EXPECT_EQ(std::string(bytes, 3), "567");
        // read counts whole items, so asking for one 3-byte item with two bytes left returns 0.
        EXPECT_EQ(OSBasics::read(bytes, 3, 1, file), 0) << "only two bytes were left";
        OSBasics::close(file);
    }
}

TEST_F(OSBasicsSearchPath, DebugDumpPrintsTheWholeFileAndKeepsThePosition) {
    ZipWriter zip;
    zip.addFile("dump.txt", "hello\nworld");
    writeArchive("x.pak", zip);
    folder.writeFile("dump-disk.txt", "hello\nworld");
    mount("x.pak");

    for (const char* name : {"dump.txt", "dump-disk.txt"}) {
        OSFILE* file = OSBasics::open(name, "rb");
        ASSERT_NE(file, nullptr) << name;
        // Moving to 3 first shows that debugDump prints from the start and then puts the position
        // back.
        OSBasics::seek(file, 3, SEEK_SET);
        testing::internal::CaptureStdout();
        file->debugDump();
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\nworld") << name;
        EXPECT_EQ(OSBasics::tell(file), 3) << name;
        OSBasics::close(file);
    }
}

TEST_F(OSBasicsSearchPath, AFolderOnTheSearchPathIsOpenedOnDiskAndFailsSilently) {
    ZipWriter zip;
    zip.addFile("media/a.png", "png");
    writeArchive("x.pak", zip);
    mount("x.pak");

    testing::internal::CaptureStdout();
    // media exists only as a folder inside the archive. Opening it gives null and, unlike a
    // refused write, prints nothing.
    OSFILE* file = OSBasics::open("media", "rb");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(file, nullptr);

    folder.writeFile("media/keep", "");
    // Even with a disk folder of that name the open still fails, because a folder is not opened as
    // a file.
    EXPECT_EQ(OSBasics::open("media", "rb"), nullptr) << "a disk folder is not a file";
}

TEST_F(OSBasicsSearchPath, FolderListingComesFromTheSearchPathOnlyForPathsUpTo127Bytes) {
    std::string longest(127, 'l');
    std::string tooLong(128, 'm');
    ZipWriter zip;
    zip.addFile("media/b.txt", "b");
    zip.addFile("media/a.png", "a", ZipWriter::Method::Deflated);
    zip.addFile("media/.hidden", "h");
    zip.addFile("media/sub/c.txt", "c");
    zip.addFile(longest + "/x", "x");
    zip.addFile(tooLong + "/y", "y");
    writeArchive("x.pak", zip);
    mount("x.pak");

    // The archive listing leaves out names starting with a dot unless asked, sorts the rest and
    // shows the subfolder as sub/; its c.txt is not listed.
    std::vector<OSFileEntry> entries = OSBasics::parseFolder("media", false);
    EXPECT_EQ(names(entries), "a.png b.txt sub/ ");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_STREQ(entries[0].fullPath.c_str(), "media/a.png");
    EXPECT_EQ(names(OSBasics::parseFolder("media", true)), ".hidden a.png b.txt sub/ ");
    // 127 bytes is the longest path parseFolder looks up on the search path. At 128 it finds
    // nothing, since no disk folder has that name either, while parsePhysFSFolder still lists y.
    EXPECT_EQ(names(OSBasics::parseFolder(longest.c_str(), false)), "x ");
    EXPECT_EQ(names(OSBasics::parseFolder(tooLong.c_str(), false)), "") << "not on disk, not looked up";
    EXPECT_EQ(names(OSBasics::parsePhysFSFolder(tooLong.c_str(), false)), "y ");
}

TEST_F(OSBasicsSearchPath, AWholeFileReadFailsWithTheNameWhenNotEveryByteCanBeRead) {
    const std::string bytes = varied(300000);
    ZipWriter zip;
    zip.addFile("whole.bin", bytes, ZipWriter::Method::Deflated);
    zip.addDamagedFile("cut.bin", bytes, ZipWriter::Damage::Cut);
    zip.addDamagedFile("bad-block.bin", bytes, ZipWriter::Damage::BadBlock);
    // Declares 40 bytes more than it stores: a read runs on into the next entry's header.
    zip.addOverstatedFile("overstated.txt", "return 1\n", 40);
    // The zeros declare 3000000000 bytes, and the read is expected to be refused with that size in
    // the message.
    zip.addZeros("bomb.bin", 3000000000u);
    zip.addFile("after.txt", std::string(100, 'a'));
    writeArchive("x.pak", zip);
    mount("x.pak");
    writeSparseFile(folder, "huge.bin");
    // A name found through a mounted folder also gets an archive-kind handle, as the expected
    // fileType below shows.
    writeSparseFile(folder, "mounted/huge-in-folder.bin");
    mount("mounted");

    int32_t size = -1;
    OSFILE* file = OSBasics::open("whole.bin", "rb");
    // The caller owns the returned buffer, and size receives the byte count.
    std::unique_ptr<char[]> read(OSBasics::readWholeFile(file, size));
    OSBasics::close(file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read.get(), static_cast<size_t>(size)), bytes);
    // The buffer holds one byte past size, a terminating zero, so its text can also be used as a C
    // string.
    EXPECT_EQ(read[static_cast<size_t>(size)], 0) << "a zero follows the last byte";

    struct Case {
        const char* name;
        int32_t fileType;
        const char* reason;
    };
    for (const Case& c : {Case{"huge.bin", OSFILE::TYPE_DISK, "4294967396 bytes"},
                          Case{"huge-in-folder.bin", OSFILE::TYPE_ARCHIVE, "4294967396 bytes"},
                          Case{"cut.bin", OSFILE::TYPE_ARCHIVE, "damaged"},
                          Case{"bad-block.bin", OSFILE::TYPE_ARCHIVE, "damaged"},
                          Case{"overstated.txt", OSFILE::TYPE_ARCHIVE, "CRC-32"},
                          Case{"bomb.bin", OSFILE::TYPE_ARCHIVE, "3000000000 bytes"}}) {
        file = OSBasics::open(c.name, "rb");
        ASSERT_NE(file, nullptr) << c.name;
        EXPECT_EQ(file->fileType, c.fileType) << c.name;
        testing::internal::CaptureStderr();
        // size is set to -1 before each call, so the check below proves a failed read writes 0
        // into it.
        size = -1;
        read.reset(OSBasics::readWholeFile(file, size));
        const std::string log = testing::internal::GetCapturedStderr();
        OSBasics::close(file);
        EXPECT_EQ(read, nullptr) << c.name;
        EXPECT_EQ(size, 0) << c.name;
        // The log names the file and a reason: the byte count for the oversized files, "damaged"
        // for broken compressed data and "CRC-32" where the checksum does not match.
        EXPECT_NE(log.find(std::string("Could not read ") + c.name), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;

        // The string form gives the reason to the caller instead of logging it.
        file = OSBasics::open(c.name, "rb");
        // Starting from "old" shows that a failed read empties the output string instead of
        // leaving earlier contents.
        std::string text = "old";
        std::string refusal;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(OSBasics::readWholeFile(file, text, &refusal)) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        OSBasics::close(file);
        EXPECT_EQ(text, "") << c.name;
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.name << ": " << refusal;
    }

    // after.txt follows the damaged, overstated and oversized entries, so reading it whole shows
    // those failures left nothing behind that spoils later reads.
    file = OSBasics::openFromSearchPath("after.txt");
    std::string text;
    EXPECT_TRUE(OSBasics::readWholeFile(file, text)) << "an entry after a damaged one reads whole";
    OSBasics::close(file);
    EXPECT_EQ(text, std::string(100, 'a'));
}

TEST(OSBasics, DiskListingIsSortedFiltersHiddenNamesAndKeepsTheWorkingDirectory) {
    TestFolder folder;
    folder.writeFile("assets/b.png", "");
    folder.writeFile("assets/a.png", "");
    folder.writeFile("assets/.cache/x", "");
    folder.writeFile("assets/Sub/y", "");
    std::string before = std::filesystem::current_path().string();

    // Disk listings sort by byte value, so the uppercase "Sub" comes before "a.png", and hidden
    // names are left out by default.
    EXPECT_EQ(names(OSBasics::parseFolder("assets", false)), "Sub/ a.png b.png ");
    std::vector<OSFileEntry> all = OSBasics::parseFolder("assets", true);
    // With hidden names included, the listing also has "./" for the folder itself and shows .cache
    // as a folder.
    EXPECT_EQ(names(all), "./ .cache/ Sub/ a.png b.png ");
    EXPECT_STREQ(all.back().basePath.c_str(), "assets");
    EXPECT_STREQ(all.back().fullPath.c_str(), "assets/b.png");
    // A missing path and a path that names a file both give an empty list rather than an error.
    EXPECT_EQ(names(OSBasics::parseFolder("missing", true)), "");
    EXPECT_EQ(names(OSBasics::parseFolder("assets/a.png", true)), "") << "a file is no folder";
    EXPECT_EQ(std::filesystem::current_path().string(), before);
}

TEST(OSBasics, OpenWithoutSearchPathUsesTheDiskAndMissingFilesGiveNull) {
    TestFolder folder;
    // No PhysicsFS session may still be running here, so open goes straight to the disk.
    ASSERT_EQ(PHYSFS_isInit(), 0);
    folder.writeFile("a.txt", "disk");
    EXPECT_EQ(readByName("a.txt"), "disk");
    testing::internal::CaptureStdout();
    EXPECT_EQ(OSBasics::open("missing.txt", "rb"), nullptr);
    EXPECT_EQ(OSBasics::open("no-folder/new.txt", "wb"), nullptr);
    // Failing to find a file or a folder to write in prints nothing, unlike the message for a name
    // refused from an archive.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "disk failures print nothing";
}

TEST(OSBasics, ARecordOfNoKnownKindDoesNothing) {
    OSFILE* file = new OSFILE();
    // 7 is neither kind, so every operation below returns 0 and moves no bytes.
    file->fileType = 7;
    char byte = 'x';
    EXPECT_EQ(OSBasics::read(&byte, 1, 1, file), 0);
    EXPECT_EQ(OSBasics::write(&byte, 1, 1, file), 0);
    EXPECT_EQ(OSBasics::seek(file, 0, SEEK_SET), 0);
    EXPECT_EQ(OSBasics::tell(file), 0);
    EXPECT_EQ(OSBasics::close(file), 0);
}

TEST(OSFileEntry, InitSplitsNameAndExtensionAtTheLastDot) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* withoutExtension;
        const char* fullPath;
    };
    for (const Case& c :
         {Case{"media", "a.b.png", "png", "a.b", "media/a.b.png"},
          Case{"media", ".hidden", "hidden", "", "media/.hidden"},
          Case{"media", "README", "", "README", "media/README"}, Case{"", "x", "", "x", "/x"}}) {
        // Worked cases: "a.b.png" splits at the last dot into "a.b" and "png". ".hidden" has only
        // a leading dot, so the rest is the extension and the name part is empty. An empty base
        // path still gets the slash, giving "/x".
        OSFileEntry entry(c.path, c.name, OSFileEntry::TYPE_FOLDER);
        EXPECT_STREQ(entry.extension.c_str(), c.extension) << c.name;
        EXPECT_STREQ(entry.nameWithoutExtension.c_str(), c.withoutExtension) << c.name;
        EXPECT_STREQ(entry.fullPath.c_str(), c.fullPath) << c.name;
        EXPECT_STREQ(entry.basePath.c_str(), c.path) << c.name;
        EXPECT_EQ(entry.type, OSFileEntry::TYPE_FOLDER) << c.name;
    }
}

TEST(OSFileEntry, FullPathConstructorSplitsAtTheLastSlash) {
    struct Case {
        const char* fullPath;
        const char* basePath;
        const char* name;
    };
    for (const Case& c : {Case{"a/b/c.txt", "a/b", "c.txt"}, Case{"/x/y", "/x", "y"}, Case{"dir/", "dir", ""},
                          Case{"plain", "", ""}}) {
        // "dir/" splits into "dir" and an empty name, while "plain", having no slash, leaves both
        // the base path and the name empty.
        OSFileEntry entry(c.fullPath, OSFileEntry::TYPE_FILE);
        EXPECT_STREQ(entry.basePath.c_str(), c.basePath) << c.fullPath;
        EXPECT_STREQ(entry.name.c_str(), c.name) << c.fullPath;
    }
}

TEST(OSBasics, WidthConversionsCopyUnitsWithoutTerminator) {
    char16_t wide[8] = {};
    // The expected 0xFF80 and 0xFFFF are what 0x80 and 0xFF give when read as a signed char (-128
    // and -1) and widened. The zero at wide[3] comes from the zeroed array, not from ctow.
    ctow(wide, "a\x80\xff");
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], 0xFF80);
    EXPECT_EQ(wide[2], 0xFFFF);
    EXPECT_EQ(wide[3], 0);

    char narrow[8];
    std::memset(narrow, '#', sizeof(narrow));
    const char16_t text[] = {u'h', 0x0169, 0x20AC, 0};
    // wtoc keeps the low byte of each unit, so 0x0169 becomes 0x69 and 0x20AC becomes 0xAC.
    // narrow[3] keeps its '#' because no terminator is written.
    wtoc(narrow, text);
    EXPECT_EQ(std::string(narrow, 4), std::string("h\x69\xAC#", 4));
}

namespace {

// The names in the working directory, sorted.
std::vector<std::string> namesHere() {
    // Lists the working directory, where these tests create files by relative name, so any
    // leftover temporary file shows up in the result.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(OSBasics, ReplaceFileWritesTheWholeNewTextOrLeavesTheOldFileWhole) {
    TestFolder folder;
    const std::string old(3000, 'o');
    folder.writeFile("save.xml", old);
    folder.writeFile("real.xml", old);
    // link.xml is a relative symlink to real.xml, used below to check that replacing through a
    // link writes to its target.
    std::filesystem::create_symlink("real.xml", "link.xml");
    const std::string longer(5000, 'n');

    // A write that stops part-way, as on a full disk: nothing changes and the reason is given.
    {
        // FileSizeLimit caps the size a file may reach at 4096 bytes while in scope, so the
        // 5000-byte text can only be written in part.
        FacetTest::FileSizeLimit limit(4096);
        std::string why;
        EXPECT_FALSE(OSBasics::replaceFile("save.xml", longer.data(), longer.size(), &why));
        EXPECT_NE(why.find("could not write"), std::string::npos) << why;
    }
    EXPECT_EQ(folder.readFile("save.xml"), old);
    EXPECT_EQ(namesHere(), (std::vector<std::string>{"link.xml", "real.xml", "save.xml"}))
        << "the part-written new file is removed";

    struct Case {
        const char* name;
        const char* written;
    };
    // A link is followed: the file it names is replaced and the link stays a link.
    const Case cases[] = {{"save.xml", "save.xml"}, {"new.xml", "new.xml"}, {"link.xml", "real.xml"}};
    // Replacement works for an existing name and a new name; for the link it is real.xml, the
    // target, that receives the text.
    for (const Case& c : cases) {
        EXPECT_TRUE(OSBasics::replaceFile(c.name, longer.data(), longer.size())) << c.name;
        EXPECT_EQ(folder.readFile(c.written), longer) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink("link.xml"));
    // The replaced file keeps its permissions.
    std::filesystem::permissions("save.xml",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The file was set to owner read and write only, and replacing it must leave exactly those
    // permissions on the new file.
    EXPECT_TRUE(OSBasics::replaceFile("save.xml", old.data(), old.size()));
    EXPECT_EQ(std::filesystem::status("save.xml").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // No temporary file is left behind by any of the successful replacements.
    EXPECT_EQ(namesHere(), (std::vector<std::string>{"link.xml", "new.xml", "real.xml", "save.xml"}));

    // Names that cannot be replaced: a folder, a folder that is missing, a device that refuses.
    std::filesystem::create_directory("taken");
    // Each refusal, the empty name included, must still give a reason through why.
    for (const char* name : {"taken", "no-folder/x.xml", "/dev/full", ""}) {
        std::string why;
        EXPECT_FALSE(OSBasics::replaceFile(name, longer.data(), longer.size(), &why)) << name;
        EXPECT_FALSE(why.empty()) << name;
    }
}

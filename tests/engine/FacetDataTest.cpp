/*
 * Tests the whole-buffer file holder: byte-exact loading and saving, loading through a mounted
 * archive, failure logs that name the file, and the conversion to and from strings. A failed load
 * must keep whatever the buffer held before.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "FacetData.h"
#include "OSBasics.h"
#include "TestFolder.h"
#include "ZipWriter.h"

using Facet::Data;
using Facet::String;
using FacetTest::TestFolder;

namespace {

std::string contents(const Data& data) {
    // Builds the string with an explicit length so that zero bytes in the buffer are kept.
    return std::string(data.getData(), static_cast<size_t>(data.dataSize));
}

} // namespace

TEST(FacetData, LoadsAndSavesWholeFilesByteForByte) {
    TestFolder folder;
    // The bytes include a zero, CR LF and 0xff, so any text-mode or zero-terminated handling would
    // change them.
    const std::string bytes("bin\0\r\n\xff tail", 12);
    folder.writeFile("in.bin", bytes);
    Data data;
    EXPECT_EQ(data.getData(), nullptr);
    ASSERT_TRUE(data.loadFromFile("in.bin"));
    EXPECT_EQ(contents(data), bytes);
    ASSERT_TRUE(data.saveToFile("out.bin"));
    EXPECT_EQ(folder.readFile("out.bin"), bytes);
    EXPECT_EQ(contents(data), bytes) << "saving keeps the buffer";

    // An empty file loads as size 0, and saving that buffer still creates the file.
    folder.writeFile("empty.bin", "");
    ASSERT_TRUE(data.loadFromFile("empty.bin"));
    EXPECT_EQ(data.dataSize, 0);
    ASSERT_TRUE(data.saveToFile("empty-out.bin"));
    EXPECT_TRUE(folder.exists("empty-out.bin"));
    EXPECT_EQ(folder.readFile("empty-out.bin"), "");
}

TEST(FacetData, LoadsFromAnArchiveOnTheSearchPath) {
    TestFolder folder;
    FacetTest::ZipWriter zip;
    const std::string bytes(3000, 'z');
    // A compressed entry of 3000 bytes must come back in full after decompression.
    zip.addFile("packed.bin", bytes, FacetTest::ZipWriter::Method::Deflated);
    folder.writeFile("x.pak", zip.bytes());
    FacetTest::SearchPathSession searchPath;
    ASSERT_TRUE(searchPath.mount(folder.path() + "/x.pak")) << searchPath.error();
    Data data;
    EXPECT_TRUE(data.loadFromFile("packed.bin"));
    EXPECT_EQ(contents(data), bytes);
}

TEST(FacetData, FailuresAreReportedAndKeepTheBuffer) {
    TestFolder folder;
    folder.writeFile("folder/keep", "");
    Data data;
    data.setFromString("old", 0);
    // A directory name fails to load just as a missing file does.
    for (const char* name : {"missing.bin", "folder"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(data.loadFromFile(name)) << name;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(name), std::string::npos) << log;
        EXPECT_EQ(contents(data), "old") << name;
    }
    // Saving fails for a missing parent folder, for a directory, and for /dev/full, where writes
    // fail for lack of space.
    for (const char* name : {"no-folder/out.bin", "folder", "/dev/full"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(data.saveToFile(name)) << name;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(name), std::string::npos) << log;
    }
}

// A file of 4 GiB + 100 bytes once read back as its last 100 bytes, and a damaged archive entry as
// the part before the damage, both as success.
TEST(FacetData, AFileThatCannotBeReadWholeFailsWithItsName) {
    TestFolder folder;
    folder.writeFile("huge.bin", "");
    // truncate extends the empty file to 2^32 + 100 bytes without writing any data; the 64-bit
    // shift keeps the size from overflowing an int.
    ASSERT_EQ(truncate((folder.path() + "/huge.bin").c_str(), (int64_t{1} << 32) + 100), 0);
    FacetTest::ZipWriter zip;
    zip.addDamagedFile("cut.bin", std::string(200000, 'c') + std::string(200000, 'd'),
                       FacetTest::ZipWriter::Damage::Cut);
    folder.writeFile("x.pak", zip.bytes());
    FacetTest::SearchPathSession searchPath;
    ASSERT_TRUE(searchPath.mount(folder.path() + "/x.pak")) << searchPath.error();

    Data data;
    data.setFromString("old", 0);
    for (const char* name : {"huge.bin", "cut.bin"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(data.loadFromFile(name)) << name;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("Could not read ") + name + ": "), std::string::npos) << log;
        // Each failure logs two lines: one starting "Could not read" with the name and a reason,
        // and one naming the data file.
        EXPECT_NE(log.find(std::string("Could not read data file ") + name), std::string::npos) << log;
        EXPECT_TRUE(contents(data) == "old") << name << ": " << data.dataSize << " bytes";
    }
}

TEST(FacetData, StringConversionsCopyBytesAndStopAtZeroOnTheWayBack) {
    Data data;
    // Encoding 0 copies the three bytes, zero included. getAsString stops at the first zero, so it
    // returns only "a".
    data.setFromString(String("a\0b", 3), 0);
    EXPECT_EQ(contents(data), std::string("a\0b", 3));
    EXPECT_STREQ(data.getAsString(0).c_str(), "a");
    EXPECT_EQ(data.getAsString(0).size(), 1u);
    EXPECT_EQ(data.getAsString(1).size(), 0u) << "only encoding 0 is known";

    // With the unknown encoding 1, the buffer is emptied rather than filled.
    data.setFromString("ignored", 1);
    EXPECT_EQ(data.dataSize, 0);
    EXPECT_EQ(data.getAsString(0).size(), 0u);

    Data empty;
    EXPECT_EQ(empty.getAsString(0).size(), 0u);
}

/*
 * Tests for Facet::Image, covering how it loads PNG files of every colour type into its
 * bottom-row-first RGBA layout, saves them upright, rejects bad or oversized files, draws,
 * filters, blurs, builds kernels, fills with noise and constructs images. Each fixture is encoded
 * in memory with libpng by encode, written into a TestFolder under a relative name, and loaded
 * through Image. The loaded bytes are compared with the expected top-down rows after reversing
 * them. Saved output is read back with decode, which applies no libpng transformations, and
 * malformed files are assembled by hand from chunk and be32.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FacetImage.h"
#include "TestFolder.h"
#include "ZipWriter.h"

using Facet::Color;
using Facet::Image;
using FacetTest::TestFolder;

namespace {

using Bytes = std::vector<unsigned char>;

// A PNG as a test writes it with libpng: rows top-down in the file's own sample layout.
struct TestPng {
    int width;
    int height;
    int colorType;
    int bitDepth;
    // Rows are already packed in the file's sample layout: a 2-bit grey row holds four samples per
    // byte, and a 16-bit row holds two big-endian bytes per sample.
    std::vector<Bytes> rows;
    // Written as a PLTE chunk only when non-empty, so only palette cases fill it.
    std::vector<png_color> palette;
    // Per-palette-entry alpha written as tRNS; entries past its end stay opaque, as the "palette
    // with transparency" case expects for its third colour.
    Bytes transparency;
    // Selects Adam7 interlacing in the IHDR written by encode.
    bool interlaced = false;
    // The grey level or RGB colour that a tRNS chunk marks transparent, for grey and RGB files.
    bool keyed = false;
    // With keyed set, encode passes this as the tRNS colour; grey files use gray, RGB files use
    // red, green and blue.
    png_color_16 key{};
};

// libpng write callback that appends each block to the std::string registered as the io pointer;
// encode registers no flush callback.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Builds a whole PNG in memory; the calls follow libpng's order: header, then palette and tRNS,
// then png_write_info, the rows and the end.
std::string encode(const TestPng& picture) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any write error; the test is then marked failed and an empty
    // string is returned, which the caller writes as an empty file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return "";
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    if (!picture.transparency.empty())
        png_set_tRNS(png, info, picture.transparency.data(), static_cast<int>(picture.transparency.size()),
                     nullptr);
    // A colour key passes no alpha array and a count of 0, only the key colour; the palette branch
    // above is used instead for palette files.
    if (picture.keyed) png_set_tRNS(png, info, nullptr, 0, &picture.key);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // png_write_image takes non-const row pointers, hence the const_cast over the fixture's rows.
    for (const Bytes& row : picture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A file as libpng reads it without transformations.
struct DecodedPng {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // The -1 defaults survive a failed decode, so a comparison with a PNG colour type or bit depth
    // then fails visibly.
    int colorType = -1;
    int bitDepth = -1;
    std::vector<Bytes> rows;
};

// Holds a reference to the file bytes, so the string must outlive the decode call that uses the
// cursor.
struct ReadCursor {
    const std::string& bytes;
    size_t at;
};

void readBytes(png_structp png, png_bytep data, png_size_t length) {
    ReadCursor* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    // at never exceeds size, so the subtraction cannot wrap; running short calls png_error, which
    // jumps to decode's setjmp and yields an empty DecodedPng.
    if (cursor->bytes.size() - cursor->at < length) png_error(png, "end of file");
    std::memcpy(data, cursor->bytes.data() + cursor->at, length);
    cursor->at += length;
}

// Reads a file without transformations, so rows hold the raw samples; an 8-bit RGBA row of width 2
// is 8 bytes.
DecodedPng decode(const std::string& bytes) {
    DecodedPng result;
    ReadCursor cursor{bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Reached from png_error in readBytes or from libpng's own errors; the partly filled result is
    // dropped in favour of the defaults.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodedPng();
    }
    png_set_read_fn(png, &cursor, readBytes);
    png_read_info(png, info);
    result.width = png_get_image_width(png, info);
    result.height = png_get_image_height(png, info);
    result.colorType = png_get_color_type(png, info);
    result.bitDepth = png_get_bit_depth(png, info);
    // Sizes every row from png_get_rowbytes before png_read_image fills them through the pointer
    // array below.
    result.rows.assign(result.height, Bytes(png_get_rowbytes(png, info)));
    std::vector<png_bytep> rows;
    for (Bytes& row : result.rows) rows.push_back(row.data());
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

// The image's pixel bytes from its first (bottom) row on.
Bytes pixelBytes(Image& image, size_t pixelSize = 4) {
    // pixelSize is 4 for the RGBA byte layout; the RGB layout (type 0) passes 3.
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(image.getPixels());
    if (!begin) return Bytes();
    // The count is computed in size_t so width times height times pixelSize cannot overflow int; a
    // null pixel pointer gives an empty vector instead.
    return Bytes(begin, begin + size_t{image.getWidth()} * image.getHeight() * pixelSize);
}

Bytes concat(const std::vector<Bytes>& rows) {
    Bytes all;
    for (const Bytes& row : rows) all.insert(all.end(), row.begin(), row.end());
    return all;
}

// Turns top-down file rows into the bottom-first order Image keeps: {top, bottom} becomes {bottom,
// top}.
std::vector<Bytes> reversed(std::vector<Bytes> rows) {
    return std::vector<Bytes>(rows.rbegin(), rows.rend());
}

std::string rgba(const Color& c) {
    // The tests' expected strings read red from the lowest byte of getUint, then green, blue and
    // alpha upward, e.g. "255,0,0,255" for opaque red.
    const uint32_t word = c.getUint();
    return std::to_string(word & 0xFF) + "," + std::to_string((word >> 8) & 0xFF) + "," +
           std::to_string((word >> 16) & 0xFF) + "," + std::to_string(word >> 24);
}

// An RGBA image whose pixel (x, y) holds the given bytes.
std::unique_ptr<Image> rgbaImage(unsigned int width, unsigned int height, const Bytes& bytes) {
    // Type 1 is the 4-byte RGBA layout; bytes must hold width times height times 4 values from row
    // 0 on, and the constructor's char* parameter forces the const_cast.
    auto image = std::make_unique<Image>(reinterpret_cast<char*>(const_cast<unsigned char*>(bytes.data())),
                                         static_cast<int>(width), static_cast<int>(height), 1);
    return image;
}

// Which pixels of the image are not transparent black, one text row per image row from row 0.
std::vector<std::string> coverage(Image& image) {
    std::vector<std::string> rows;
    for (unsigned int y = 0; y < image.getHeight(); y++) {
        std::string row;
        for (unsigned int x = 0; x < image.getWidth(); x++)
            row += image.getPixel(static_cast<int>(x), static_cast<int>(y)).getUint() ? 'X' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Lays out a PNG chunk: a big-endian 4-byte length of the body, the type and body, then a zlib
// CRC-32 over type and body only, so a hand-made chunk passes a decoder's CRC check.
std::string chunk(const std::string& type, const std::string& body) {
    std::string out;
    const uint32_t length = static_cast<uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xFF);
    const std::string typed = type + body;
    out += typed;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((crc >> shift) & 0xFF);
    return out;
}

// Big-endian order, as PNG stores lengths and header sizes.
std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A PNG header claiming the size, followed by the start of an image data chunk.
std::string headerClaiming(uint32_t width, uint32_t height) {
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // The IHDR has a correct CRC and claims the given size, but the image data chunk holds only
    // two bytes, so a loader has to reject large claims from the header alone or run out of data.
    return signature + chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5)) +
           chunk("IDAT", std::string("\x78\x9c", 2));
}

} // namespace

TEST(FacetImage, LoadsEveryColourTypeAsRgbaBottomRowFirstAndSavesItUpright) {
    struct Case {
        const char* name;
        TestPng file;
        std::vector<Bytes> expected; // top-down RGBA
    };
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 128, 255}, {9, 8, 7}};
    // Worked values: the 2-bit byte 0x6C is 01 10 11 00, so the two pixels take samples 1 and 2,
    // scaled to 85 and 170; the 16-bit case keeps each sample's high byte, 0x1234 to 0x12; tRNS
    // {0, 100} makes palette entry 0 transparent and entry 1 alpha 100.
    const std::vector<Case> cases = {
        {"grey",
         {3, 2, PNG_COLOR_TYPE_GRAY, 8, {{10, 20, 30}, {40, 50, 60}}, {}, {}},
         {{10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255},
          {40, 40, 40, 255, 50, 50, 50, 255, 60, 60, 60, 255}}},
        {"grey 2-bit",
         {2, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x6C}}, {}, {}},
         {{85, 85, 85, 255, 170, 170, 170, 255}}},
        {"grey+alpha",
         {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{1, 2, 3, 4}, {5, 6, 7, 8}}, {}, {}},
         {{1, 1, 1, 2, 3, 3, 3, 4}, {5, 5, 5, 6, 7, 7, 7, 8}}},
        {"palette",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{2, 0, 1}}, palette, {}},
         {{9, 8, 7, 255, 255, 0, 0, 255, 0, 128, 255, 255}}},
        {"palette with transparency",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{2, 0, 1}}, palette, {0, 100}},
         {{9, 8, 7, 255, 255, 0, 0, 0, 0, 128, 255, 100}}},
        {"rgb",
         {1, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}, {4, 5, 6}}, {}, {}},
         {{1, 2, 3, 255}, {4, 5, 6, 255}}},
        {"rgba 16-bit",
         {2,
          1,
          PNG_COLOR_TYPE_RGB_ALPHA,
          16,
          {{0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0xFF, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}},
          {},
          {}},
         {{0x12, 0xAB, 0x00, 0xFF, 1, 3, 5, 7}}},
        {"rgba",
         {2,
          2,
          PNG_COLOR_TYPE_RGB_ALPHA,
          8,
          {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}},
          {},
          {}},
         {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}},
    };
    // 9 x 9 reaches every Adam7 pass; the samples x*20, y*20 and x*y stay under 256 (at most 160,
    // 160 and 64).
    TestPng interlaced{9, 9, PNG_COLOR_TYPE_RGB, 8, {}, {}, {}, true};
    std::vector<Bytes> interlacedExpected;
    for (int y = 0; y < 9; y++) {
        Bytes fileRow, expectedRow;
        for (int x = 0; x < 9; x++) {
            const unsigned char v[3] = {static_cast<unsigned char>(x * 20),
                                        static_cast<unsigned char>(y * 20),
                                        static_cast<unsigned char>(x * y)};
            fileRow.insert(fileRow.end(), v, v + 3);
            expectedRow.insert(expectedRow.end(), v, v + 3);
            expectedRow.push_back(255);
        }
        interlaced.rows.push_back(fileRow);
        interlacedExpected.push_back(expectedRow);
    }
    // The interlaced case is appended after the table because its rows are built in the loop
    // above.
    std::vector<Case> all = cases;
    all.push_back({"rgb interlaced", interlaced, interlacedExpected});

    TestFolder folder;
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same in.png; the relative names resolve inside the folder, as
        // folder.readFile of out.png below shows.
        folder.writeFile("in.png", encode(c.file));
        Image image(Facet::String("in.png"));
        ASSERT_TRUE(image.isLoaded());
        // Loaded files of every colour type become type 1, the RGBA layout that rgbaImage also
        // builds.
        EXPECT_EQ(image.getType(), 1);
        ASSERT_EQ(image.getWidth(), static_cast<unsigned int>(c.file.width));
        ASSERT_EQ(image.getHeight(), static_cast<unsigned int>(c.file.height));
        // The expected rows are top-down, so reversing them checks that row 0 in memory is the
        // file's bottom row.
        EXPECT_EQ(pixelBytes(image), concat(reversed(c.expected)));

        // saveImage must print exactly one "Saving WxH image" line to stdout, whatever the file's
        // colour type.
        testing::internal::CaptureStdout();
        const bool saved = image.saveImage("out.png");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saving " + std::to_string(c.file.width) + "x" +
                                                              std::to_string(c.file.height) + " image\n");
        ASSERT_TRUE(saved);
        const DecodedPng written = decode(folder.readFile("out.png"));
        EXPECT_EQ(written.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
        EXPECT_EQ(written.bitDepth, 8);
        // Written rows compare with the top-down expectation, so saving flips the rows back into
        // file order as 8-bit RGBA.
        EXPECT_EQ(written.rows, c.expected);

        // loadImage reports success without setting isLoaded, unlike the file-name constructor;
        // the reloaded pixels must still match byte for byte.
        Image again;
        ASSERT_TRUE(again.loadImage("out.png"));
        EXPECT_FALSE(again.isLoaded()) << "only the file-name constructor marks an image loaded";
        EXPECT_EQ(pixelBytes(again), pixelBytes(image));
    }
}

// Each case is drawn in plain and interlaced form, and only a sample equal to the whole key, not
// just its top 8 bits, may load with alpha 0.
TEST(FacetImage, TransparentKeyColourOfGreyAndRgbFilesLoadsAsAlphaZero) {
    // Each case lists sample values, the first being the key. The others come close to it: one
    // step off in a single channel, or the same high byte of a 16-bit sample, which must stay
    // opaque although the loaded picture keeps only 8 bits.
    struct Case {
        const char* name;
        int colorType;
        int bitDepth;
        std::vector<std::vector<uint16_t>> samples;
    };
    const std::vector<Case> cases = {
        {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, {{1}, {0}}},
        {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, {{2}, {0}, {1}, {3}}},
        {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, {{9}, {8}, {10}, {15}, {0}}},
        {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, {{128}, {127}, {129}, {0}, {255}}},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, {{0x8040}, {0x8041}, {0x4080}, {0x0040}, {0xFFFF}}},
        {"rgb 8-bit",
         PNG_COLOR_TYPE_RGB,
         8,
         {{10, 20, 30}, {10, 20, 31}, {10, 21, 30}, {11, 20, 30}, {30, 20, 10}}},
        {"rgb 16-bit",
         PNG_COLOR_TYPE_RGB,
         16,
         {{0x1234, 0x5678, 0x9ABC},
          {0x1234, 0x5678, 0x9ABD},
          {0x1235, 0x5678, 0x9ABC},
          {0x9ABC, 0x5678, 0x1234}}},
    };
    // 9 x 9 pixels reach every pass of an interlaced file.
    const int side = 9;
    TestFolder folder;
    for (const Case& c : cases) {
        // For 1, 2 and 4 bits this is 1, 3 and 15; for 16 bits it is 65535 and unused, since to8
        // takes the high byte then.
        const int max = (1 << c.bitDepth) - 1;
        const auto to8 = [&](uint16_t v) {
            // Integer scaling truncates: a 4-bit 9 becomes 9*255/15 = 153, and a 16-bit 0x8041
            // becomes 0x80 just as the key 0x8040 does.
            return static_cast<unsigned char>(c.bitDepth == 16 ? v >> 8 : v * 255 / max);
        };
        TestPng file{side, side, c.colorType, c.bitDepth, {}, {}, {}};
        file.keyed = true;
        const std::vector<uint16_t>& key = c.samples[0];
        // Grey files read gray and RGB files read red, so both are set from the first sample;
        // green and blue only exist for three-sample keys.
        file.key.gray = file.key.red = key[0];
        if (key.size() == 3) {
            file.key.green = key[1];
            file.key.blue = key[2];
        }
        std::vector<Bytes> expected;
        for (int y = 0; y < side; y++) {
            Bytes row, expectedRow;
            unsigned int bits = 0, used = 0;
            for (int x = 0; x < side; x++) {
                // Offsetting by 2*y shifts the sample pattern on every row, so each sample, the
                // key included, lands at varied columns and interlace passes.
                const std::vector<uint16_t>& sample = c.samples[(x + 2 * y) % c.samples.size()];
                for (uint16_t v : sample) {
                    if (c.bitDepth == 16) {
                        row.push_back(static_cast<unsigned char>(v >> 8));
                        row.push_back(static_cast<unsigned char>(v));
                    } else {
                        // Sub-byte samples are packed most significant bit first; since 1, 2 and 4
                        // divide 8, used reaches exactly 8 before each byte is pushed.
                        bits = (bits << c.bitDepth) | v;
                        used += c.bitDepth;
                        if (used == 8) {
                            row.push_back(static_cast<unsigned char>(bits));
                            bits = used = 0;
                        }
                    }
                }
                for (int channel = 0; channel < 3; channel++)
                    expectedRow.push_back(to8(sample[sample.size() == 3 ? channel : 0]));
                expectedRow.push_back(sample == key ? 0 : 255);
            }
            // Nine samples rarely fill whole bytes: at 2 bits, 18 bits give two bytes and 2
            // leftover bits, shifted left by 6 to the top of the last byte.
            if (used) row.push_back(static_cast<unsigned char>(bits << (8 - used)));
            file.rows.push_back(row);
            expected.push_back(expectedRow);
        }
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (interlaced ? " interlaced" : ""));
            file.interlaced = interlaced;
            folder.writeFile("keyed.png", encode(file));
            Image image;
            // loadPNG is called directly on a default-constructed image; the dimensions are
            // checked before comparing bytes so a size mismatch stops the case.
            ASSERT_TRUE(image.loadPNG("keyed.png"));
            ASSERT_EQ(image.getWidth(), static_cast<unsigned int>(side));
            ASSERT_EQ(image.getHeight(), static_cast<unsigned int>(side));
            EXPECT_EQ(pixelBytes(image), concat(reversed(expected)));
        }
    }
}

// A deflated archive entry must load through the file-name constructor once the archive is
// mounted; the mount has to happen before the Image is built.
TEST(FacetImage, LoadsThroughTheArchiveSearchPath) {
    TestFolder folder;
    FacetTest::ZipWriter zip;
    zip.addFile("art/dot.png", encode({1, 1, PNG_COLOR_TYPE_RGB, 8, {{7, 8, 9}}, {}, {}}),
                FacetTest::ZipWriter::Method::Deflated);
    folder.writeFile("art.pak", zip.bytes());
    FacetTest::SearchPathSession searchPath;
    ASSERT_TRUE(searchPath.mount(folder.path() + "/art.pak")) << searchPath.error();
    Image image(Facet::String("art/dot.png"));
    ASSERT_TRUE(image.isLoaded());
    EXPECT_EQ(pixelBytes(image), (Bytes{7, 8, 9, 255}));
}

// Every failure must return false, log the file name and a reason on stderr, and leave the image
// with zero size and no pixels, even after a good load.
TEST(FacetImage, BadFilesFailWithTheFileAndReasonLoggedAndLeaveTheImageEmpty) {
    TestFolder folder;
    TestPng picture{16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}};
    for (int y = 0; y < 16; y++) {
        Bytes row;
        // Varied bytes per row (i*7 + y*13, wrapping at 256) keep the compressed image data from
        // collapsing to a few bytes.
        for (int i = 0; i < 64; i++) row.push_back(static_cast<unsigned char>(i * 7 + y * 13));
        picture.rows.push_back(row);
    }
    const std::string good = encode(picture);
    folder.writeFile("good.png", good);
    const size_t idat = good.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // Reads only the low two bytes of the big-endian IDAT length, enough while the compressed data
    // stays under 65536 bytes; 16 x 16 RGBA is about 1 KB raw.
    const size_t idatLength =
        static_cast<unsigned char>(good[idat - 2]) * 256u + static_cast<unsigned char>(good[idat - 1]);
    std::string badCrc = good;
    // The CRC follows the 4-byte type and idatLength data bytes; flipping one bit of its last byte
    // leaves the file well-formed apart from the checksum.
    badCrc[idat + 4 + idatLength + 3] ^= 0x01;

    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
    };
    // missing.png is never written, so opening fails; 33 bytes are the 8-byte signature plus the
    // 25-byte IHDR chunk; truncated.png ends 20 bytes into the image data chunk.
    const std::vector<Case> cases = {
        {"missing.png", "", "Error opening png file"},
        {"text.png", "this is not a picture", "Error reading png signature"},
        {"empty.png", "", "Error reading png signature"},
        {"truncated.png", good.substr(0, idat + 20), "Error setting jump thingie"},
        {"header-only.png", good.substr(0, 33), "Error setting jump thingie"},
        {"bad-crc.png", badCrc, "CRC error"},
        // Refused by its header before anything is allocated: without a renderer the fixed limit holds.
        {"huge.png", headerClaiming(1000000, 1000000), "1000000 x 1000000 pixels, more than the largest"},
        {"inflates.png", headerClaiming(23000, 23000), "Image too large for a texture"},
        {"tall.png", headerClaiming(1, 16385), "1 x 16385 pixels, more than the largest texture side 16384"},
        {"wide.png", headerClaiming(0x7FFFFFFF, 1), "Error setting jump thingie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Skipping missing.png keeps the open failure distinct from a read failure on an empty
        // file.
        if (std::string(c.file) != "missing.png") folder.writeFile(c.file, c.bytes);
        Image image;
        // Loading a good file first makes each failed load clear an image that already holds
        // pixels, not just leave an empty one empty.
        ASSERT_TRUE(image.loadPNG("good.png"));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(image.loadPNG(c.file));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_NE(log.find(c.file), std::string::npos) << log;
        EXPECT_EQ(image.getWidth(), 0u);
        EXPECT_EQ(image.getHeight(), 0u);
        EXPECT_EQ(image.getPixels(), nullptr);

        testing::internal::CaptureStderr();
        Image constructed{Facet::String(c.file)};
        const std::string constructorLog = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(constructed.isLoaded());
        EXPECT_EQ(constructed.getPixels(), nullptr);
        EXPECT_NE(constructorLog.find("Error loading " + std::string(c.file) + "\n"), std::string::npos)
            << constructorLog;
    }
}

// Both a write into a missing folder and a save of a type 0 image must fail with a log line naming
// the file, after the usual "Saving" line on stdout.
TEST(FacetImage, SaveFailuresReturnFalseWithALogLine) {
    TestFolder folder;
    Image rgba(2, 2, 1);
    Image rgb(2, 2, 0);
    struct Case {
        Image* image;
        const char* file;
    };
    for (const Case& c : {Case{&rgba, "no-such-folder/out.png"}, Case{&rgb, "rgb.png"}}) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.image->savePNG(c.file));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saving 2x2 image\n");
        EXPECT_NE(log.find(c.file), std::string::npos) << log;
    }
    // The RGB image is refused without creating its output file.
    EXPECT_FALSE(folder.exists("rgb.png"));
}

// Coordinates just outside each edge and the far corner must read as transparent black, and
// setPixel there must leave every byte unchanged.
TEST(FacetImage, PixelsOutsideTheImageReadAsTransparentBlackAndAreNeverWritten) {
    Image image(3, 2, 1);
    image.fill(0.2, 0.4, 0.6, 0.8);
    const Bytes before = pixelBytes(image);
    for (const auto& at : std::vector<std::pair<int, int>>{{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {3, 2}}) {
        SCOPED_TRACE(std::to_string(at.first) + "," + std::to_string(at.second));
        EXPECT_EQ(rgba(image.getPixel(at.first, at.second)), "0,0,0,0");
        image.setPixel(at.first, at.second, 1.0, 1.0, 1.0, 1.0);
    }
    EXPECT_EQ(pixelBytes(image), before);
    // fill scales each channel by 255 and truncates: 0.2, 0.4, 0.6 and 0.8 become 51, 102, 153 and
    // 204.
    EXPECT_EQ(rgba(image.getPixel(2, 1)), "51,102,153,204");
    image.setPixel(2, 1, Color(1.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(rgba(image.getPixel(2, 1)), "255,0,0,255");
}

// Lines cover the pixels from one end up to but excluding the other, so a single point draws
// nothing, and extreme coordinates must clip without drawing outside or hanging.
TEST(FacetImage, LinesAndRectanglesCoverTheirPixelsClippedToTheImage) {
    const Color ink(1.0, 1.0, 1.0, 1.0);
    struct Case {
        const char* name;
        std::function<void(Image&)> draw;
        std::vector<std::string> expected; // one string per row, row 0 first
    };
    const std::vector<Case> cases = {
        {"horizontal, end not drawn",
         [&](Image& i) { i.line(0, 0, 3, 0, ink); },
         {"XXX.", "....", "....", "...."}},
        {"reversed, start not drawn",
         [&](Image& i) { i.line(3, 0, 0, 0, ink); },
         {"XXX.", "....", "....", "...."}},
        {"single point", [&](Image& i) { i.line(2, 2, 2, 2, ink); }, {"....", "....", "....", "...."}},
        {"steep", [&](Image& i) { i.line(0, 0, 1, 3, ink); }, {"X...", "X...", ".X..", "...."}},
        {"shallow diagonal", [&](Image& i) { i.line(0, 3, 4, 1, ink); }, {"....", "...X", ".XX.", "X..."}},
        {"clipped", [&](Image& i) { i.line(-5, 1, 100, 1, ink); }, {"....", "XXXX", "....", "...."}},
        {"outside",
         [&](Image& i) { i.line(-100000, -5, 100000, -5, ink); },
         {"....", "....", "....", "...."}},
        {"to the far corner of the number range",
         [&](Image& i) { i.line(0, 0, 2147483647, -2147483647, ink); },
         {"X...", "....", "....", "...."}},
        {"relative to the brush",
         [&](Image& i) {
             // The brush ends at (1, 1); lineTo takes offsets from it, so the first line runs to
             // (3, 1) covering (1, 1) and (2, 1), and the second runs to (1, 3) covering (1, 1)
             // and (1, 2).
             i.moveTo(3, 2);
             i.move(-2, -1);
             i.lineTo(2, 0, ink);
             i.lineTo(0, 2, ink);
         },
         {"....", ".XX.", ".X..", "...."}},
        {"rectangle clipped at the origin",
         [&](Image& i) { i.drawRect(-1, -1, 3, 3, ink); },
         {"XX..", "XX..", "....", "...."}},
        {"rectangle clipped at the far corner",
         [&](Image& i) { i.drawRect(3, 3, 5, 5, ink); },
         {"....", "....", "....", "...X"}},
        {"rectangle of negative size",
         [&](Image& i) { i.drawRect(2, 2, -2, 1, ink); },
         {"....", "....", "....", "...."}},
        {"huge rectangle",
         [&](Image& i) { i.drawRect(-2147483647, 1, 2147483647, 1, ink); },
         {"....", "....", "....", "...."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(4, 4, 1);
        c.draw(image);
        EXPECT_EQ(coverage(image), c.expected);
    }
    // lineTo draws but leaves the brush where moveTo put it.
    Image image(4, 4, 1);
    image.moveTo(1, 1);
    image.lineTo(2, 0, ink);
    EXPECT_EQ(image.getBrushX(), 1);
    EXPECT_EQ(image.getBrushY(), 1);
}

// Each filter adds, subtracts or multiplies by amount, clamps to 0..255 and touches colour and
// alpha only as the two flags select.
TEST(FacetImage, ChannelFiltersClampEveryChannel) {
    struct Case {
        const char* name;
        void (Image::*filter)(double, bool, bool);
        double amount;
        bool color;
        bool alpha;
        Bytes before;
        Bytes after;
    };
    // Worked values: lighten 0.5 adds 127 (0.5*255 truncated), so 100 becomes 227 and 200
    // saturates at 255; multiply 0.5 truncates 201 to 100 and 3 to 1; alpha-only lighten 0.1 adds
    // 25, taking 40 to 65.
    const std::vector<Case> cases = {
        {"lighten saturates", &Image::lighten, 0.5, true, false, {100, 200, 0, 100}, {227, 255, 127, 100}},
        {"darken stops at 0", &Image::darken, 0.5, true, false, {100, 200, 127, 100}, {0, 73, 0, 100}},
        {"darken by a step past one byte", &Image::darken, 2.0, true, true, {255, 1, 254, 255}, {1, 0, 0, 1}},
        {"multiply up", &Image::multiply, 2.0, true, true, {200, 100, 0, 127}, {255, 200, 0, 254}},
        {"multiply down truncates",
         &Image::multiply,
         0.5,
         true,
         false,
         {201, 3, 255, 201},
         {100, 1, 127, 201}},
        {"multiply below 0", &Image::multiply, -1.0, true, true, {201, 3, 255, 201}, {0, 0, 0, 0}},
        {"alpha only", &Image::lighten, 0.1, false, true, {10, 20, 30, 40}, {10, 20, 30, 65}},
        {"no channel", &Image::multiply, 0.0, false, false, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pixel is repeated on a 1 x 2 image so the filter must reach the second row as well
        // as the first.
        Bytes twoPixels = c.before;
        twoPixels.insert(twoPixels.end(), c.before.begin(), c.before.end());
        auto image = rgbaImage(1, 2, twoPixels);
        (image.get()->*c.filter)(c.amount, c.color, c.alpha);
        Bytes expected = c.after;
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(pixelBytes(*image), expected);
    }
}

TEST(FacetImage, PremultiplyAlphaScalesColourByAlpha) {
    // Expected colours are about alpha/255 of the originals with truncation: 200 at alpha 128
    // becomes 100, 50 becomes 25, and alpha 0 zeroes the colour.
    auto image = rgbaImage(2, 1, {200, 100, 50, 128, 255, 255, 255, 0});
    image->premultiplyAlpha();
    EXPECT_EQ(pixelBytes(*image), (Bytes{100, 50, 25, 128, 0, 0, 0, 0}));
}

TEST(FacetImage, PastingBlendsTheOverlapOnly) {
    // Source pixels from row 0: red, green, then blue and a half-transparent white on row 1.
    auto source = rgbaImage(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128});
    struct Case {
        const char* name;
        int x, y, mode;
        double amount;
        std::vector<std::string> expected; // pixels row 0 first, "" for untouched black
    };
    // Expected entry i is target pixel (i % 3, i / 3); offsets of -1 or 2 leave only one source
    // pixel inside the 3 x 3 target, and mode 1 draws only source row 0 at y 2.
    const std::vector<Case> cases = {
        {"inside",
         1,
         1,
         0,
         1.0,
         {"", "", "", "", "255,0,0,255", "0,255,0,255", "", "0,0,255,255", "128,128,128,128"}},
        {"clipped at the origin", -1, -1, 0, 1.0, {"128,128,128,128", "", "", "", "", "", "", "", ""}},
        {"clipped at the far edge", 2, 2, 0, 1.0, {"", "", "", "", "", "", "", "", "255,0,0,255"}},
        {"toward the blend colour",
         0,
         2,
         1,
         0.5,
         {"", "", "", "", "", "", "127,127,127,127", "127,127,127,127", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image target(3, 3, 1);
        target.pasteImage(source.get(), c.x, c.y, c.mode, c.amount, Color(1.0, 1.0, 1.0, 1.0));
        for (int i = 0; i < 9; i++) {
            const std::string want = c.expected[i].empty() ? "0,0,0,0" : c.expected[i];
            EXPECT_EQ(rgba(target.getPixel(i % 3, i / 3)), want) << "pixel " << i % 3 << "," << i / 3;
        }
    }
}

// Copies come back in a buffer of w*h pixels freed with std::free; copied pixels are packed at the
// clipped width and the rest is zero.
TEST(FacetImage, RectangleCopiesAreZeroFilledAndPackedAtTheClippedWidth) {
    Bytes bytes;
    // Pixel i holds {i, i, i, 1}, so expected entry s names source pixel x + 3*y from row 0.
    for (unsigned char i = 0; i < 9; i++) bytes.insert(bytes.end(), {i, i, i, 1});
    auto image = rgbaImage(3, 3, bytes);
    struct Case {
        unsigned int x, y, w, h;
        std::vector<int> expected; // the source pixel of every result pixel, -1 where nothing was copied
    };
    // For x 1, y 0, 3 x 2 only two columns fit, so the rows 1,2 and 4,5 are packed together and
    // the last two pixels stay zero; x 4000000000 copies nothing.
    const std::vector<Case> cases = {
        {0, 0, 2, 2, {0, 1, 3, 4}}, {1, 1, 3, 1, {4, 5, -1}}, {1, 0, 3, 2, {1, 2, 4, 5, -1, -1}},
        {2, 0, 1, 1, {-1}},         {0, 2, 2, 1, {-1, -1}},   {4000000000u, 0, 1, 1, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        char* copy = image->getPixelsInRect(c.x, c.y, c.w, c.h);
        ASSERT_NE(copy, nullptr);
        Bytes expected;
        for (int source : c.expected)
            if (source < 0)
                expected.insert(expected.end(), 4, 0);
            else
                expected.insert(expected.end(), bytes.begin() + source * 4, bytes.begin() + source * 4 + 4);
        EXPECT_EQ(Bytes(copy, copy + expected.size()), expected);
        std::free(copy);
    }
    // An image without pixels still returns a zeroed buffer of w*h*4 bytes.
    Image empty;
    char* copy = empty.getPixelsInRect(0, 0, 2, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(copy, copy + 8), Bytes(8, 0));
    std::free(copy);
}

TEST(FacetImage, BoxBlurAveragesItsWindowAndNeverSamplesTheFirstRowOrColumn) {
    // Worked values: pixel 0 takes pixel 1's value and pixels 1 and 2 take the mean of pixels 1
    // and 2, e.g. (20+31)/2 = 25; pixel 0 is never read.
    auto row = rgbaImage(3, 1, {10, 0, 255, 40, 20, 1, 200, 40, 31, 2, 100, 40});
    row->fastBlurHor(1);
    EXPECT_EQ(pixelBytes(*row), (Bytes{20, 1, 200, 40, 25, 1, 150, 40, 25, 1, 150, 40}));

    auto column = rgbaImage(1, 3, {10, 0, 255, 40, 20, 1, 200, 40, 31, 2, 100, 40});
    column->fastBlurVert(1);
    EXPECT_EQ(pixelBytes(*column), (Bytes{20, 1, 200, 40, 25, 1, 150, 40, 25, 1, 150, 40}));
    column->fastBlurHor(3);
    EXPECT_EQ(pixelBytes(*column), (Bytes{20, 1, 200, 40, 25, 1, 150, 40, 25, 1, 150, 40}))
        << "a one-pixel-wide image has nothing to sample across and keeps its pixels";

    // changed flips column 0 of every row (pixel index i*4) and row 0 of every column (pixel i);
    // blurring both must give equal results, so no output depends on them.
    Bytes base;
    for (int i = 0; i < 4 * 4 * 4; i++) base.push_back(static_cast<unsigned char>(i * 37));
    Bytes changed = base;
    for (int i = 0; i < 4; i++) {
        changed[i * 4 * 4] ^= 0xFF; // column 0 of row i
        changed[i * 4 + 1] ^= 0xFF; // row 0, column i
    }
    auto a = rgbaImage(4, 4, base);
    auto b = rgbaImage(4, 4, changed);
    a->fastBlur(0);
    EXPECT_EQ(pixelBytes(*a), base) << "a blur size of 0 changes nothing";
    a->fastBlur(1);
    b->fastBlur(1);
    EXPECT_EQ(pixelBytes(*a), pixelBytes(*b));
}

// kernel[0] holds the tap count as a float and the weights follow it, summing to 1; with deviation
// 0 the sigma is derived from the radius as each case spells out.
TEST(FacetImage, GaussianKernelHoldsItsTapCountAndNormalisedWeights) {
    struct Case {
        float radius, deviation;
        std::vector<float> positions;
        float sigma;
    };
    // A radius of 2.5 puts taps at half positions; a negative radius leaves one tap of weight 1.
    const std::vector<Case> cases = {
        {1.0f, 0.0f, {-1, 0, 1}, 2.0f / std::sqrt(11.082527f)},
        {2.5f, 0.0f, {-2.5f, -1.5f, -0.5f, 0.5f, 1.5f}, 3.5f / std::sqrt(11.082527f)},
        {2.0f, 0.7f, {-2, -1, 0, 1, 2}, 0.7f},
        {-3.0f, 0.0f, {0}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.radius) + " / " + std::to_string(c.deviation));
        Image image;
        float* kernel = image.createKernel(c.radius, c.deviation);
        ASSERT_NE(kernel, nullptr);
        const size_t taps = c.positions.size();
        EXPECT_EQ(kernel[0], static_cast<float>(taps));
        float sum = 0.0f;
        for (size_t i = 0; i < taps; i++) {
            sum += kernel[i + 1];
            // Relative to the first tap, each weight follows the gaussian of its own position.
            const float p = c.positions[i], p0 = c.positions[0];
            const float expected = std::exp((p0 * p0 - p * p) / (2 * c.sigma * c.sigma));
            EXPECT_NEAR(kernel[i + 1] / kernel[1], expected, 1e-5 * expected) << "tap " << i;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6);
        std::free(kernel);
    }
    Image image;
    testing::internal::CaptureStderr();
    // A radius too large to allocate returns null and logs "too large" instead of allocating.
    EXPECT_EQ(image.createKernel(1e9f, 0.0f), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too large"), std::string::npos);
}

TEST(FacetImage, GaussianBlurSpreadsAnImpulseThroughBothPassesForEveryPixelType) {
    Image probe;
    float* kernel = probe.createKernel(1.0f, 1.0f);
    ASSERT_NE(kernel, nullptr);
    // With radius 1 there are three taps: side weights at -1 and 1, centre at 0.
    const float side = kernel[1], centre = kernel[2];
    std::free(kernel);

    // Bytes: each pass truncates, so the second pass works on whole values.
    Bytes bytes(5 * 5 * 4, 0);
    for (int c = 0; c < 4; c++) bytes[(2 * 5 + 2) * 4 + c] = 255;
    auto image = rgbaImage(5, 5, bytes);
    image->gaussianBlur(1.0f, 1.0f);
    // Mirrors the two byte passes: the horizontal product truncates to int before the vertical
    // weight, and the result truncates again.
    const auto blurred = [](int value, float across, float down) {
        return static_cast<unsigned>(static_cast<float>(static_cast<int>(value * across)) * down);
    };
    EXPECT_EQ(image->getPixel(2, 2).getUint() & 0xFF, blurred(255, centre, centre));
    EXPECT_EQ(image->getPixel(1, 2).getUint() & 0xFF, blurred(255, side, centre));
    EXPECT_EQ(image->getPixel(3, 3).getUint() & 0xFF, blurred(255, side, side));
    // Pixels two steps from the impulse lie outside both passes' reach and stay 0.
    EXPECT_EQ(image->getPixel(0, 2).getUint(), 0u);
    EXPECT_EQ(image->getPixel(4, 4).getUint(), 0u);

    // Floats keep the products themselves; the RGB layout blurs its three bytes.
    std::vector<float> floats(3 * 3 * 4, 0.0f);
    floats[(1 * 3 + 1) * 4 + 2] = 1.0f;
    Image floatImage(reinterpret_cast<char*>(floats.data()), 3, 3, 2);
    floatImage.gaussianBlur(1.0f, 1.0f);
    const float* out = reinterpret_cast<const float*>(floatImage.getPixels());
    // Type 2 holds four floats per pixel; out index (y*3 + x)*4 + 2 is channel 2, so pixel (1, 0)
    // is one step down from the impulse and gets side times centre.
    EXPECT_FLOAT_EQ(out[(1 * 3 + 1) * 4 + 2], centre * centre);
    EXPECT_FLOAT_EQ(out[(0 * 3 + 1) * 4 + 2], side * centre);
    EXPECT_FLOAT_EQ(out[(0 * 3 + 0) * 4 + 2], side * side);
    EXPECT_EQ(out[(1 * 3 + 1) * 4 + 0], 0.0f);

    Bytes rgb(3 * 1 * 3, 0);
    rgb[3] = 200, rgb[4] = 100, rgb[5] = 50;
    Image rgbImage(reinterpret_cast<char*>(rgb.data()), 3, 1, 0);
    rgbImage.gaussianBlur(1.0f, 1.0f);
    const Bytes rgbOut = pixelBytes(rgbImage, 3);
    // One row: the vertical pass weighs it by the centre tap alone.
    EXPECT_EQ(rgbOut[0], blurred(200, side, centre));
    EXPECT_EQ(rgbOut[4], blurred(100, centre, centre));
    EXPECT_EQ(rgbOut[8], blurred(50, side, centre));
}

// Equal seeds must give equal bytes; without alpha the fill is grey and opaque, with alpha the
// alpha equals the red value.
TEST(FacetImage, NoiseFillDependsOnTheSeedAndFillsAlphaOnlyWhenAsked) {
    Image a(16, 8, 1), b(16, 8, 1), c(16, 8, 1);
    a.perlinNoise(7, false);
    b.perlinNoise(7, false);
    c.perlinNoise(8, true);
    EXPECT_EQ(pixelBytes(a), pixelBytes(b));
    EXPECT_NE(pixelBytes(a), pixelBytes(c));
    bool varied = false;
    const Bytes pa = pixelBytes(a), pc = pixelBytes(c);
    for (int i = 0; i < 16 * 8; i++) {
        EXPECT_EQ(pa[i * 4 + 3], 255) << "pixel " << i;
        EXPECT_EQ(pa[i * 4], pa[i * 4 + 1]);
        EXPECT_EQ(pc[i * 4 + 3], pc[i * 4]) << "pixel " << i;
        // Guards against a constant fill passing the equality checks.
        varied = varied || pa[i * 4] != pa[0];
    }
    EXPECT_TRUE(varied);
}

TEST(FacetImage, ConstructorsCopyAndClearPixelsOfEveryType) {
    std::vector<float> floats = {0.5f, 1.5f, -2.0f, 1.0f, 3.0f, 0.0f, 0.25f, 0.75f};
    Image floatImage(reinterpret_cast<char*>(floats.data()), 2, 1, 2);
    // The pointer constructor keeps type 2 and all 32 bytes: two pixels of four 4-byte floats.
    Image copy(&floatImage);
    EXPECT_EQ(copy.getType(), 2);
    ASSERT_EQ(copy.getWidth(), 2u);
    EXPECT_EQ(std::memcmp(copy.getPixels(), floats.data(), 32), 0);

    Image cleared(3, 2, 0);
    EXPECT_EQ(pixelBytes(cleared, 3), Bytes(18, 0));
    // createEmpty keeps type 0, so a 1 x 1 result is 3 zero bytes.
    cleared.createEmpty(1, 1);
    EXPECT_EQ(pixelBytes(cleared, 3), Bytes(3, 0));

    testing::internal::CaptureStderr();
    Image negative(-1, 5, 1);
    // Both a negative width and a float image of 70000 x 70000 must end with no pixels and zero
    // size; the oversized one names its size in the log.
    Image tooLarge(70000, 70000, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(negative.getPixels(), nullptr);
    EXPECT_EQ(negative.getWidth() + negative.getHeight(), 0u);
    EXPECT_EQ(tooLarge.getPixels(), nullptr);
    EXPECT_EQ(tooLarge.getWidth() + tooLarge.getHeight(), 0u);
    EXPECT_NE(log.find("70000 x 70000"), std::string::npos) << log;
}

TEST(FacetImage, RgbaOperationsLeaveOtherPixelLayoutsUntouched) {
    Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Image image(reinterpret_cast<char*>(rgb.data()), 2, 2, 0);
    auto source = rgbaImage(1, 1, {255, 255, 255, 255});
    const Color ink(1.0, 1.0, 1.0, 1.0);
    // Every RGBA operation runs on a type 0 image and must leave its 12 bytes unchanged.
    image.fill(1, 1, 1, 1);
    image.setPixel(0, 0, ink);
    image.line(0, 0, 2, 2, ink);
    image.drawRect(0, 0, 2, 2, ink);
    image.pasteImage(source.get(), 0, 0);
    image.multiply(2, true, true);
    image.darken(0.5, true, true);
    image.lighten(0.5, true, true);
    image.premultiplyAlpha();
    image.fastBlur(1);
    image.perlinNoise(1, true);
    // Pasting the RGB image into an RGBA one must leave the target as it was.
    source->pasteImage(&image, 0, 0);
    EXPECT_EQ(pixelBytes(image, 3), rgb);
    EXPECT_EQ(rgba(image.getPixel(0, 0)), "0,0,0,0");
    EXPECT_EQ(pixelBytes(*source), (Bytes{255, 255, 255, 255}));

    // Switching to a type whose pixels differ in size drops the pixels and the size.
    image.setPixelType(5);
    EXPECT_EQ(image.getPixels(), nullptr) << "3-byte pixels do not fit a 4-byte layout";
    EXPECT_EQ(image.getWidth(), 0u);
    source->setPixelType(7);
    EXPECT_EQ(pixelBytes(*source), (Bytes{255, 255, 255, 255})) << "same pixel size, pixels kept";
}

namespace {

// The peak resident memory of the process so far, in MB.
long peakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

std::string zlibCompressed(const std::string& text) {
    // compressBound gives the worst-case size; the resize below trims to what compress reports.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(text.data()),
             static_cast<uLong>(text.size()));
    out.resize(size);
    return out;
}

} // namespace

// Chunks the decoder has no use for (text, suggested palettes, scales, calibrations) must cost nothing:
// a file of a few dozen bytes whose one such chunk claims 2 GB fails at once, and the same chunks
// with real data leave the picture as it is.
TEST(FacetImage, TextAndCalibrationChunksClaimingGigabytesAreRefusedAtOnceAndRealOnesIgnored) {
    TestFolder folder;
    const std::string dot = encode({1, 1, PNG_COLOR_TYPE_RGB, 8, {{7, 8, 9}}, {}, {}});
    // The 8-byte signature plus the 25-byte IHDR chunk; the assertion below makes sure image data
    // starts right after, so a chunk spliced here comes before it.
    const size_t headerEnd = 8 + 25;
    ASSERT_EQ(dot.compare(headerEnd + 4, 4, "IDAT"), 0);
    const std::string signatureAndHeader = dot.substr(0, headerEnd);

    struct Case {
        const char* type;
        std::string body;
    };
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {"tEXt", "Title\0A dot"s},
        {"zTXt", "Comment\0\0"s + zlibCompressed("one pixel")},
        {"iTXt", "Author\0\0\0en\0\0Someone"s},
        {"sPLT", "shades\0\x08"s + "\x07\x08\x09\xFF\x00\x01"s},
        {"sCAL", "\x01" "1.5\0" "2"s},
        {"pCAL", "depth\0"s + be32(0) + be32(255) + "\x00\x02" "m\0" "0\0" "1"s},
    };
    for (const Case& c : cases) {
        const std::string file = std::string("huge_") + c.type + ".png";
        SCOPED_TRACE(file);
        // The chunk's length and type, then the file ends a few bytes into its data.
        folder.writeFile(file, signatureAndHeader + be32(0x7FFFFFFF) + c.type + std::string(12, 'x'));
        const long peakBefore = peakResidentMB();
        const auto start = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        Image image;
        EXPECT_FALSE(image.loadPNG(file));
        const std::string log = testing::internal::GetCapturedStderr();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 1.0);
        // Peak memory may grow by less than 256 MB and the failure must come within a second, so
        // the claimed body is never allocated or read.
        EXPECT_LT(peakResidentMB() - peakBefore, 256) << "MB taken for a file of a few bytes";
        // Exactly one stderr line, naming the file.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(file), std::string::npos) << log;
        EXPECT_EQ(image.getPixels(), nullptr);

        const std::string withChunk = "real_" + std::string(c.type) + ".png";
        // The same chunk with a correct length and CRC between the header and the image data must
        // not change the loaded pixel.
        folder.writeFile(withChunk, signatureAndHeader + chunk(c.type, c.body) + dot.substr(headerEnd));
        Image real;
        ASSERT_TRUE(real.loadPNG(withChunk));
        EXPECT_EQ(pixelBytes(real), (Bytes{7, 8, 9, 255}));
    }
}

// The sample game's physics rooms end to end, each loading its physics library as a Lua C module
// through `require`: in the 2D room boxes fall onto the ground and a click pushes one; in the 3D room a
// box lit through the sample's material falls onto a floor and a ray finds it. Also the sample's
// default texture: an image that does not load shows the checker.
#include <gtest/gtest.h>

#include <cstdint>

#include "GameRun.h"

using AppTest::GameRun;
using AppTest::hasLine;

namespace {

// The surface is 1280 by 800 and the first room's drawing 640 by 400 at twice its size: its "2D
// physics" box is drawn at (40, 250) to (200, 310), its "3D physics" box at (240, 250) to (400, 310).
constexpr int k2DRoomX = 240, k2DRoomY = 560;
constexpr int k3DRoomX = 640, k3DRoomY = 560;
// Each physics room's box that leads back, drawn at (570, 350) to (630, 390).
constexpr int kBackX = 1200, kBackY = 740;

int red(uint32_t rgba) {
    return static_cast<int>(rgba >> 24);
}
int green(uint32_t rgba) {
    return static_cast<int>((rgba >> 16) & 0xFF);
}
int blue(uint32_t rgba) {
    return static_cast<int>((rgba >> 8) & 0xFF);
}

// Three boxes, 80 pixels wide, come to rest on the ground (its top at y 680) with their centres at
// x 440, 640 and 840, y 640, each in its own colour; a click on the middle one pushes it away.
TEST(SamplePhysics, BoxesFallOntoTheGroundAndAClickPushesOne) {
    GameRun game;
    game.frames(2).click(k2DRoomX, k2DRoomY).frames(150);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), "room loaded\nroom closed\n2d physics room loaded\nthe boxes rest on the ground\n");
    EXPECT_EQ(game.pixelAt(440, 640), 0xE68033FFu);
    EXPECT_EQ(game.pixelAt(640, 640), 0x4C99E6FFu);
    EXPECT_EQ(game.pixelAt(840, 640), 0xE6CC4CFFu);
    EXPECT_EQ(game.pixelAt(640, 700), 0x59804CFFu) << "the ground";

    game.restart().frames(2).click(k2DRoomX, k2DRoomY).frames(150).click(640, 640).frames(10);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_TRUE(hasLine(game.log(), "pushed box 2")) << game.log();
    EXPECT_NE(game.pixelAt(640, 640), 0x4C99E6FFu) << "the pushed box has left its place";
    EXPECT_EQ(game.pixelAt(440, 640), 0xE68033FFu) << "the others stay";

    // Leaving the room deletes its physics screen with the boxes.
    game.restart().frames(2).click(k2DRoomX, k2DRoomY).frames(20).click(kBackX, kBackY).frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), "room loaded\nroom closed\n2d physics room loaded\n2d physics room closed\nroom loaded\n");
}

// The box (1.5 units, orange) falls from 5 units up onto a floor whose top is at 0.25; the ray finds
// its top at 1.75. The light is up and to the right: the box's right face is bright, its left face
// dim, both the box's colour; a material without shaders would draw both alike.
TEST(SamplePhysics, ALitBoxFallsOntoTheFloorAndARayFindsIt) {
    GameRun game;
    game.frames(2).click(k3DRoomX, k3DRoomY).frames(120);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), "room loaded\nroom closed\n3d physics room loaded\n"
                          "the ray finds the box, its top at 1.75\n");
    uint32_t bright = game.pixelAt(660, 330);
    uint32_t dim = game.pixelAt(564, 380);
    for (uint32_t face : {bright, dim}) {
        EXPECT_GT(red(face), green(face)) << std::hex << face;
        EXPECT_GT(green(face), blue(face)) << std::hex << face;
    }
    EXPECT_GT(red(bright), 3 * red(dim)) << std::hex << bright << " " << dim;
    uint32_t floor = game.pixelAt(700, 600);
    EXPECT_EQ(red(floor), green(floor));
    EXPECT_GT(red(floor), 100) << "the lit floor";

    // Leaving the room, while the box still falls, deletes its scene and light; the first room makes
    // a new character display.
    game.restart().frames(2).click(k3DRoomX, k3DRoomY).frames(5).click(kBackX, kBackY).frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), "room loaded\nroom closed\n3d physics room loaded\n3d physics room closed\nroom loaded\n");
}

// A room shows an image whose file is missing: the sample's default texture stands in, a 64-pixel
// checker of 8-pixel squares, magenta and dark grey.
TEST(SamplePhysics, AMissingImageShowsTheChecker) {
    GameRun game;
    game.folder.writeFile("mod/media/init.txt", "media/rooms/missing\n");
    game.folder.writeFile("mod/media/rooms/missing/onLoad.lua", R"(
        local F = Facetcore
        local screen = F.Screen()
        local image = F.ScreenImage("media/nothing.png")
        F.ScreenEntity_setPosition(image, 200, 200)
        F.Screen_addChild(screen, image)
    )");
    game.frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.pixelAt(204, 204), 0xFF00FFFFu);
    EXPECT_EQ(game.pixelAt(212, 204), 0x303030FFu);
    EXPECT_EQ(game.pixelAt(212, 212), 0xFF00FFFFu);
    EXPECT_EQ(game.pixelAt(260, 252), 0x303030FFu);
}

} // namespace

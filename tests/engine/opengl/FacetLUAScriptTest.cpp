// A script that builds a screen and a scene only through the Facetcore library, drawn by the core's
// frames on a real GL context (SDL's offscreen driver with Mesa's software rasteriser), with a Lua
// event handler on the screen's shape receiving the click that the window gets.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <iterator>
#include <string>

#include <lua.hpp>

#include "FacetCoreServices.h"
#include "FacetEventDispatcher.h"
#include "FacetFontManager.h"
#include "FacetImage.h"
#include "FacetInputEvent.h"
#include "FacetMaterialManager.h"
#include "FacetScreenImage.h"
#include "FacetScreenShape.h"
#include "GLDrawing.h"
#include "TestFolder.h"
#include "Win32CoreHarness.h"
#include "opengl/FacetGLRenderer.h"

extern "C" int luaopen_Facet(lua_State* L);

namespace {

using FacetTest::pixelAt;
using FacetTest::Rgba;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

const char* kScript = R"(
local F = Facetcore

screen = F.Screen()
shape = F.ScreenShape(1, 40, 20)
F.ScreenEntity_setPosition(shape, 30, 20)
F.Entity_setColor(shape, 1, 0, 0, 1)
F.ScreenEntity_set_processInputEvents(shape, true)
F.Screen_addChild(screen, shape)
image = F.ScreenImage("picture.png")
F.ScreenEntity_setPosition(image, 100, 10)
F.Screen_addChild(screen, image)
label = F.ScreenLabel("HI", 64, "sans")
F.Entity_setColor(label, 1, 1, 0, 1)
F.ScreenEntity_setPosition(label, 200, 20)
F.Screen_addChild(screen, label)

scene = F.Scene()
light = F.SceneLight(0, scene, 1)
F.Scene_addLight(scene, light)
box = F.ScenePrimitive(0, 2, 2, 2)
F.Entity_setPosition(box, 0, 0, -10)
F.Entity_setColor(box, 0, 1, 0, 1)
F.Scene_addEntity(scene, box)

received = {}
EventHandler = { __handleEvent = function(object, event)
    received[#received + 1] = object .. ":" .. F.Event_getEventCode(event)
    if object == "failing" then error("the handler failed") end
end }
failing = F.EventHandler("failing")
handler = F.EventHandler("shape")
)";

const char* kCleanUp = R"(
local F = Facetcore
F.EventDispatcher_removeAllHandlersForListener(shapeDispatcher, failing)
F.EventDispatcher_removeAllHandlersForListener(shapeDispatcher, handler)
F.delete_EventHandler(failing)
F.delete_EventHandler(handler)
F.delete_Screen(screen)
F.delete_ScreenShape(shape)
F.delete_ScreenImage(image)
F.delete_ScreenLabel(label)
F.delete_Scene(scene)
F.delete_ScenePrimitive(box)
F.delete_SceneLight(light)
)";

class FacetLUAScriptTest : public testing::Test {
protected:
    FacetLUAScriptTest() : harness(FacetTest::CoreOptions{kWidth, kHeight}) {
        harness.renderer()->setClearColor(0, 0, 0);
        harness.renderer()->setTextureFilteringMode(0);
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_Facet(L);
        lua_pop(L, 1);
    }
    ~FacetLUAScriptTest() override { lua_close(L); }

    std::string run(const char* code) {
        if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            return message;
        }
        return "";
    }
    void* global(const char* name) {
        lua_getglobal(L, name);
        void* value = const_cast<void*>(lua_topointer(L, -1));
        lua_pop(L, 1);
        return value;
    }
    // The pixel at (x, y) counted from the top-left corner, as the screens place things.
    static Rgba at(int x, int y) { return pixelAt(x, kHeight - 1 - y); }

    FacetTest::TestFolder folder;
    FacetTest::Win32CoreHarness harness;
    lua_State* L;
};

} // namespace

TEST_F(FacetLUAScriptTest, ScreenAndSceneBuiltFromLuaAreDrawnAndTheShapeReachesItsHandler) {
    {
        Facet::Image picture(8, 8, 1);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) picture.setPixel(x, y, 0, 0, 1, 1);
        ASSERT_TRUE(picture.savePNG("picture.png"));
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        folder.writeFile("sans.ttf", std::string(std::istreambuf_iterator<char>(font), {}));
    }
    Facet::CoreServices* services = harness.core->getServices();
    services->getFontManager()->registerFont("sans", "sans.ttf");

    ASSERT_EQ("", run(kScript)) << "script";
    // The shape's dispatcher part does not lie at the shape's own address, and no library function
    // hands it out: the test gives the script that address.
    auto* shape = static_cast<Facet::ScreenShape*>(global("shape"));
    ASSERT_NE(shape, nullptr);
    lua_pushlightuserdata(L, static_cast<Facet::EventDispatcher*>(shape));
    lua_setglobal(L, "shapeDispatcher");
    ASSERT_EQ("", run("Facetcore.EventDispatcher_addEventListener(shapeDispatcher, failing, 0) "
                      "Facetcore.EventDispatcher_addEventListener(shapeDispatcher, handler, 0)"));

    harness.runUntilIdle();
    harness.pass();
    EXPECT_EQ(at(30, 20), (Rgba{255, 0, 0, 255})) << "the shape";
    EXPECT_EQ(at(104, 14), (Rgba{0, 0, 255, 255})) << "the image";
    EXPECT_EQ(at(kWidth / 2, kHeight / 2), (Rgba{0, 255, 0, 255})) << "the scene's box";
    EXPECT_EQ(at(5, 200), (Rgba{0, 0, 0, 255})) << "the background";
    int yellow = 0;
    for (int y = 20; y < 90; y++)
        for (int x = 200; x < 300; x++) yellow += at(x, y) == Rgba{255, 255, 0, 255};
    EXPECT_GT(yellow, 100) << "the label";

    // A click on the shape: both handlers run, the failing one's error is dropped, and the Lua stack
    // is as it was.
    const int top = lua_gettop(L);
    // Buttons are reported at the pointer's last position: a move comes first.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = harness.sdlWindowId();
    move.motion.x = 30;
    move.motion.y = 20;
    ASSERT_EQ(SDL_PushEvent(&move), 1) << SDL_GetError();
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = harness.sdlWindowId();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = 30;
        event.button.y = 20;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    harness.runUntilIdle();
    EXPECT_EQ(top, lua_gettop(L));
    ASSERT_EQ("", run("result = table.concat(received, ',')"));
    lua_getglobal(L, "result");
    EXPECT_STREQ("failing:0,shape:0", lua_tostring(L, -1));
    lua_pop(L, 1);

    auto* image = static_cast<Facet::ScreenImage*>(global("image"));
    Facet::Texture* texture = image->getTexture();
    ASSERT_EQ("", run(kCleanUp));
    services->getMaterialManager()->deleteTexture(texture);
}

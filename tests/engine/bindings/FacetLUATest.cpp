// The Facetcore library as scripts see it: its keys against the declaration table's manifest, the
// argument checks of every function, field setters and getters on live objects, and the script event
// handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <lua.hpp>

#include "FacetColor.h"
#include "FacetCoreServices.h"
#include "FacetEventDispatcher.h"
#include "FacetImage.h"
#include "FacetLUAManifest.h"
#include "FacetLuaEventHandler.h"
#include "FacetParticle.h"
#include "FacetScreenMesh.h"
#include "FacetShader.h"
#include "FacetTexture.h"
#include "FacetTween.h"
#include "FacetTweenManager.h"
#include "FacetVector3.h"
#include "FacetVertexBuffer.h"
#include "LuaLibraryTest.h"

namespace {

using Facet::FacetcoreManifest;
using Facet::FacetcoreManifestEntry;

using FacetTest::splitKinds;

class FacetLUATest : public FacetTest::LuaLibraryTest<> {
protected:
    FacetLUATest() : LuaLibraryTest("Facetcore") {}
};

TEST_F(FacetLUATest, LibraryHoldsExactlyTheTableKeysEachAFunction) {
    EXPECT_EQ(1380u, std::size(FacetcoreManifest));

    FacetTest::expectExactlyTheManifestKeys(L, "Facetcore", FacetcoreManifest);
}

TEST_F(FacetLUATest, OpeningTwiceReusesTheTable) {
    ASSERT_EQ("", run("first = Facetcore; Facetcore.extra = 1"));
    luaopen_Facet(L);
    EXPECT_EQ(1, lua_gettop(L));
    lua_pop(L, 1);
    EXPECT_EQ(1, number("(first == Facetcore and Facetcore.extra == 1 and 1 or 0)"));
    EXPECT_EQ(1, number("(type(Facetcore.Vector3) == 'function' and 1 or 0)"));
}

// For every function and every required argument position: earlier arguments get values of the right
// type (addresses that must never be read), the position itself a value of the wrong type; the call
// must fail with the interpreter's argument error naming the key and the position, before anything is
// read or called.
TEST_F(FacetLUATest, EveryRequiredArgumentIsCheckedByPositionAndKind) {
    EXPECT_GT(FacetTest::expectEveryRequiredArgumentChecked(L, "Facetcore", FacetcoreManifest), 1000);
}

TEST_F(FacetLUATest, NullAddressesAreRefusedNamingTheFunction) {
    std::string message = callWith("Vector3_set", [&] {
        lua_pushlightuserdata(L, nullptr);
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        lua_pushnumber(L, 3);
    });
    EXPECT_NE(std::string::npos, message.find("bad argument #1 to 'Vector3_set' (null address)")) << message;
    Facet::Vector3 vector;
    message = callWith("Vector3_dot", [&] {
        lua_pushlightuserdata(L, &vector);
        lua_pushlightuserdata(L, nullptr);
    });
    EXPECT_NE(std::string::npos, message.find("bad argument #2 to 'Vector3_dot'")) << message;
    // delete_ of a null address does nothing; of nil it raises the argument error.
    EXPECT_EQ("", callWith("delete_Vector3", [&] { lua_pushlightuserdata(L, nullptr); }));
    EXPECT_NE(std::string::npos, callWith("delete_Vector3", [&] {
                                     lua_pushnil(L);
                                 }).find("bad argument #1 to 'delete_Vector3'"));
}

TEST_F(FacetLUATest, ArgumentAndResultConversions) {
    ASSERT_EQ("", run("c = Facetcore.Color(); config = Facetcore.Config()"));
    struct Case {
        const char* expression;
        double expected;
    } cases[] = {
        // Unsigned and packed results arrive as 32-bit signed values.
        {"Facetcore.Color_getUint(c)", -1},
        // Integers round to nearest, halves to even, and keep their low 32 bits.
        {"(function() Facetcore.Color_setColorRGB(c, 2.5, 0, 0) return Facetcore.Color_get_r(c) * 255 end)()",
         2},
        {"(function() Facetcore.Color_setColorRGB(c, 3.5, 0, 0) return Facetcore.Color_get_r(c) * 255 end)()",
         4},
        {"(function() Facetcore.Color_setColorRGB(c, 4294967297, 0, 0) "
         "return Facetcore.Color_get_r(c) * 255 end)()",
         1},
        // A string result is a Lua string; a String copy result is an address the script releases.
        {"#Facetcore.String_IntToString(-42)", 3},
        {"(function() local s = Facetcore.Config_getStringValue(config, 'a', 'b') local t = type(s) "
         "Facetcore.delete_String(s) return t == 'userdata' and 1 or 0 end)()",
         1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.expected, number(c.expression)) << c.expression;
    ASSERT_EQ("", run("Facetcore.delete_Color(c); Facetcore.delete_Config(config)"));
}

TEST_F(FacetLUATest, OptionalArgumentsTakeTheirDefaultForOtherTypes) {
    // A required number refuses a numeric string; an optional one reads it.
    EXPECT_NE("", run("Facetcore.Vector3('2', 0, 0)"));
    ASSERT_EQ("", run("a = Facetcore.Quaternion(1, 0, 0, 0); b = Facetcore.Quaternion(1, 0, 0, 0); "
                      "q = Facetcore.Quaternion_Slerp(0.5, a, b, 'yes')"));
    EXPECT_DOUBLE_EQ(1, number("Facetcore.Quaternion_get_w(q)"));
    ASSERT_EQ("", run("Facetcore.delete_Quaternion(a); Facetcore.delete_Quaternion(b); "
                      "Facetcore.delete_Quaternion(q)"));
    // Optional booleans given a number or a string keep their default (false).
    ASSERT_EQ("", run("x = Facetcore.Vector3(0, 0, 0); t = Facetcore.Tween(x, 0, 0, 1, 1, 1, 'yes')"));
    EXPECT_EQ(0, number("(Facetcore.Tween_get_repeat(t) and 1 or 0)"));
    EXPECT_EQ(0, number("(Facetcore.Tween_get_deleteOnComplete(t) and 1 or 0)"));
    ASSERT_EQ("", run("Facetcore.TweenManager_removeTween(Facetcore.CoreServices_getTweenManager("
                      "Facetcore.CoreServices_getInstance()), t); Facetcore.delete_Tween(t)"));
    // Setters convert what they are given: "abc" and nothing give 0.
    EXPECT_EQ(0, number("(function() Facetcore.Vector3_set(x, 5, 5, 5) Facetcore.Vector3_set_x(x, 'abc') "
                        "Facetcore.Vector3_set_y(x) return Facetcore.Vector3_get_x(x) + "
                        "Facetcore.Vector3_get_y(x) end)()"));
    ASSERT_EQ("", run("Facetcore.delete_Vector3(x)"));
}

TEST_F(FacetLUATest, StringArgumentsStopAtTheirFirstZeroByteAndSubstrStaysInside) {
    ASSERT_EQ("", run("e = Facetcore.ObjectEntry(); Facetcore.ObjectEntry_set_name(e, 'ab\\0cd'); "
                      "name = Facetcore.ObjectEntry_get_name(e); Facetcore.delete_ObjectEntry(e)"));
    lua_getglobal(L, "name");
    EXPECT_STREQ("ab", lua_tostring(L, -1));
    lua_pop(L, 1);

    // Positions are read from 32-bit cells; a start past the end gives the empty string.
    Facet::String text("hello");
    struct Case {
        uint32_t start, count;
        const char* expected;
    } cases[] = {{1, 2, "el"}, {3, 100, "lo"}, {5, 1, ""}, {10, 2, ""}};
    for (Case c : cases) {
        lua_getglobal(L, "Facetcore");
        lua_getfield(L, -1, "String_substr");
        lua_pushlightuserdata(L, &text);
        lua_pushlightuserdata(L, &c.start);
        lua_pushlightuserdata(L, &c.count);
        ASSERT_EQ(0, lua_pcall(L, 3, 1, 0)) << lua_tostring(L, -1);
        EXPECT_STREQ(c.expected, lua_tostring(L, -1)) << c.start;
        lua_pop(L, 2);
    }
}

// Objects the setters can be tried on, made as a script would or taken from the running services.
void* makeInstance(lua_State* L, const std::string& className, std::vector<std::function<void()>>& cleanup) {
    using namespace Facet;
    static double tweened = 0;
    CoreServices* services = CoreServices::getInstance();
    if (className == "CoreServices") return services;
    if (className == "Renderer") return services->getRenderer();
    if (className == "Shader") {
        auto* shader = new FixedShader();
        cleanup.push_back([shader] { delete shader; });
        return shader;
    }
    if (className == "Texture") {
        char pixel[4] = {};
        Texture* texture = services->getRenderer()->createTexture(1, 1, pixel, false, false, 0);
        cleanup.push_back([texture] { delete texture; });
        return texture;
    }
    if (className == "VertexBuffer") {
        // Scripts get one only from the renderer, which the recording renderer does not make.
        auto* buffer = new VertexBuffer();
        cleanup.push_back([buffer] { delete buffer; });
        return buffer;
    }
    if (className == "ScreenMesh") {
        // Its script constructor takes over the mesh it is given; this one makes its own.
        auto* mesh = new ScreenMesh(0);
        cleanup.push_back([mesh] { delete mesh; });
        return mesh;
    }
    if (className == "Tween") {
        lua_getglobal(L, "Facetcore");
        lua_getfield(L, -1, "Tween");
        lua_pushlightuserdata(L, &tweened);
        lua_pushnumber(L, 0);
        lua_pushnumber(L, 0);
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 1);
        lua_call(L, 5, 1);
        auto* tween = static_cast<Tween*>(const_cast<void*>(lua_topointer(L, -1)));
        lua_pop(L, 2);
        cleanup.push_back([tween] {
            tween->deleteOnComplete = false;
            CoreServices::getInstance()->getTweenManager()->removeTween(tween);
            delete tween;
        });
        return tween;
    }
    // Everything else through its constructor, with harmless arguments.
    for (const FacetcoreManifestEntry& entry : FacetcoreManifest) {
        if (std::string(entry.family) != "constructor" || className != entry.className) continue;
        // Objects the constructor needs are made first, the same way.
        std::vector<std::string> kinds;
        for (const std::string& kind : splitKinds(entry.args))
            if (kind.back() != '?') kinds.push_back(kind);
        std::vector<void*> parts;
        for (const std::string& kind : kinds) {
            size_t space = kind.find(' ');
            bool isObject = kind.rfind("object", 0) == 0 || kind.rfind("value", 0) == 0;
            parts.push_back(isObject && space != std::string::npos
                                ? makeInstance(L, kind.substr(space + 1), cleanup)
                                : nullptr);
        }
        lua_getglobal(L, "Facetcore");
        lua_getfield(L, -1, entry.key);
        int count = 0;
        for (size_t i = 0; i < kinds.size(); i++) {
            if (parts[i])
                lua_pushlightuserdata(L, parts[i]);
            else if (kinds[i] == "string")
                lua_pushstring(L, "missing-file");
            else if (kinds[i] == "boolean")
                lua_pushboolean(L, 0);
            else
                lua_pushnumber(L, 1);
            count++;
        }
        lua_call(L, count, 1);
        void* object = const_cast<void*>(lua_topointer(L, -1));
        lua_pop(L, 2);
        std::string deleteKey = std::string("delete_") + entry.className;
        cleanup.push_back([L, object, deleteKey] {
            lua_getglobal(L, "Facetcore");
            lua_getfield(L, -1, deleteKey.c_str());
            lua_pushlightuserdata(L, object);
            lua_call(L, 1, 0);
            lua_pop(L, 1);
        });
        // A particle's body belongs to whoever it is given to; here nobody took it.
        if (className == "Particle") {
            Entity* body = static_cast<Particle*>(object)->getBody();
            cleanup.push_back([body] { delete body; });
        }
        return object;
    }
    return nullptr;
}

TEST_F(FacetLUATest, EveryFieldSetterRoundTripsThroughItsGetter) {
    std::vector<std::function<void()>> cleanup;
    std::map<std::string, void*> instances;
    int tried = 0;
    for (const FacetcoreManifestEntry& entry : FacetcoreManifest) {
        if (std::string(entry.family) != "setter") continue;
        std::string cls = entry.className;
        if (!instances.count(cls)) instances[cls] = makeInstance(L, cls, cleanup);
        void* object = instances[cls];
        ASSERT_NE(nullptr, object) << "no instance for " << cls;
        std::string setKey = entry.key;
        std::string getKey = cls + "_get_" + setKey.substr(cls.size() + 5);
        std::string kind = splitKinds(entry.args).at(1);
        for (int round = 0; round < 2; round++) {
            lua_getglobal(L, "Facetcore");
            lua_getfield(L, -1, setKey.c_str());
            lua_pushlightuserdata(L, object);
            if (kind == "number")
                lua_pushnumber(L, round ? -2.25 : 0.5);
            else if (kind == "integer")
                lua_pushnumber(L, round ? -7 : 7);
            else if (kind == "boolean")
                lua_pushboolean(L, round);
            else
                lua_pushstring(L, round ? "" : "text");
            ASSERT_EQ(0, lua_pcall(L, 2, 0, 0)) << setKey << ": " << lua_tostring(L, -1);
            lua_getfield(L, -1, getKey.c_str());
            lua_pushlightuserdata(L, object);
            ASSERT_EQ(0, lua_pcall(L, 1, 1, 0)) << getKey << ": " << lua_tostring(L, -1);
            if (kind == "number")
                EXPECT_DOUBLE_EQ(round ? -2.25 : 0.5, lua_tonumber(L, -1)) << getKey;
            else if (kind == "integer")
                EXPECT_EQ(round ? -7 : 7, lua_tonumber(L, -1)) << getKey;
            else if (kind == "boolean")
                EXPECT_EQ(round, lua_toboolean(L, -1)) << getKey;
            else
                EXPECT_STREQ(round ? "" : "text", lua_tostring(L, -1)) << getKey;
            lua_pop(L, 2);
        }
        tried++;
    }
    for (auto it = cleanup.rbegin(); it != cleanup.rend(); ++it) (*it)();
    EXPECT_GT(tried, 50);
}

// Objects the engine takes for ones of a derived class that only it makes: the library makes the
// engine's own, or refuses a plain one with an error naming the class needed. Each script does the
// allowed thing first, then what is refused (error is what the refusal says; "" when none is).
TEST_F(FacetLUATest, PlainObjectsWhereTheEngineNeedsItsOwnClassAreMadeRightOrRefused) {
    ASSERT_EQ("", run(R"(F = Facetcore
        materials = F.CoreServices_getMaterialManager(F.CoreServices_getInstance())
        face = F.MaterialManager_createNewTexture(materials, 1, 1)
        fixed = F.FixedShader(); material = F.Material("m"))"));
    auto madeByRenderer = [&](const char* name) {
        return std::count_if(renderer.calls.begin(), renderer.calls.end(),
                             [&](const FacetTest::RendererCall& call) { return call.name == name; });
    };
    struct Case {
        const char* name;
        const char* script;
        const char* error;
        std::function<bool()> check;
    } cases[] = {
        {"a cube map, made by the renderer",
         "F.delete_Cubemap(F.Cubemap(face, face, face, face, face, face))", "",
         [&] { return madeByRenderer("createCubemap") == 1; }},
        {"a vertex buffer, made by the renderer only",
         "F.Renderer_drawVertexBuffer(F.CoreServices_getRenderer(F.CoreServices_getInstance()), F.VertexBuffer(), false)",
         "VertexBuffer: only the renderer makes a VertexBuffer", [&] { return madeByRenderer("drawVertexBuffer") == 0; }},
        {"a resource of a type no class has, and of a material's",
         "F.delete_Resource(F.Resource(4)); F.Resource(1)", "Resource: type 1 is that of a Material", nullptr},
        {"an event viewed as an input event",
         "local e = F.InputEvent(); assert(F.CoreInput_createEvent(e) == e); F.delete_InputEvent(e)\n"
         "plain = F.Event(); F.CoreInput_createEvent(plain)",
         "CoreInput_createEvent: the event is not an InputEvent", nullptr},
        {"a fixed shader's binding",
         "F.Material_addShader(material, fixed, F.Shader_createBinding(fixed))\n"
         "plainBinding = F.ShaderBinding(fixed); F.Material_addShader(material, fixed, plainBinding)",
         "Material_addShader: a fixed shader needs a FixedShaderBinding",
         [&] { return number("F.Material_getNumShaders(material)") == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.clearCalls();
        const std::string message = run(c.script);
        if (*c.error) {
            EXPECT_NE(std::string::npos, message.find(c.error)) << message;
        } else {
            EXPECT_EQ("", message);
        }
        if (c.check) {
            EXPECT_TRUE(c.check());
        }
    }
    EXPECT_EQ("", run("F.delete_Event(plain); F.delete_ShaderBinding(plainBinding); F.delete_Material(material)\n"
                      "F.delete_FixedShader(fixed); F.MaterialManager_deleteTexture(materials, face)"));
}

// Renderer_createTexture takes the pixels as a required address: its page says that nil is refused,
// and promises no texture made from nil.
TEST_F(FacetLUATest, CreateTextureRefusesNilDataAsItsPageSays) {
    std::ifstream page(FACET_API_DOCS_DIR "/Facetcore.md");
    ASSERT_TRUE(page) << FACET_API_DOCS_DIR "/Facetcore.md";
    std::string line, found;
    while (std::getline(page, line))
        if (line.rfind("- `Renderer_createTexture(", 0) == 0) found = line;
    EXPECT_NE(std::string::npos, found.find("nil is refused with an error")) << found;
    EXPECT_EQ(std::string::npos, found.find("transparent black")) << found;
    const std::string message =
        run("local F = Facetcore\n"
            "F.Renderer_createTexture(F.CoreServices_getRenderer(F.CoreServices_getInstance()), 1, 1, nil, false, "
            "false)");
    EXPECT_NE(std::string::npos, message.find("bad argument #4 to 'Renderer_createTexture'")) << message;
}

// The script event handler: deliveries reach EventHandler.__handleEvent with the script object;
// errors, a missing function and a missing global are dropped and the stack stays as it was.
TEST_F(FacetLUATest, ScriptEventHandlerDeliversAndSwallowsErrors) {
    ASSERT_EQ("", run(R"(
        received = {}
        EventHandler = { __handleEvent = function(object, event)
            received[#received + 1] = object
            if object == 'bad' then error('handler failed') end
        end }
        d = Facetcore.EventDispatcher()
        bad = Facetcore.EventHandler('bad')
        good = Facetcore.EventHandler('good')
        Facetcore.EventDispatcher_addEventListener(d, bad, 7)
        Facetcore.EventDispatcher_addEventListener(d, good, 7)
    )"));
    lua_getglobal(L, "d");
    auto* dispatcher = static_cast<Facet::EventDispatcher*>(const_cast<void*>(lua_topointer(L, -1)));
    lua_pop(L, 1);
    int top = lua_gettop(L);
    for (int i = 0; i < 1000; i++) dispatcher->dispatchEvent(new Facet::Event(), 7);
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_EQ(2000, number("#received"));
    EXPECT_EQ(1, number("(received[1] == 'bad' and received[2] == 'good' and 1 or 0)"));

    // Without the function or the global table, deliveries are dropped, not fatal.
    ASSERT_EQ("", run("EventHandler = {}"));
    dispatcher->dispatchEvent(new Facet::Event(), 7);
    ASSERT_EQ("", run("EventHandler = nil"));
    dispatcher->dispatchEvent(new Facet::Event(), 7);
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_EQ("", run("Facetcore.EventDispatcher_removeAllHandlers(d); Facetcore.delete_EventHandler(bad); "
                      "Facetcore.delete_EventHandler(good); Facetcore.delete_EventDispatcher(d)"));
}

// A handler made inside a coroutine delivers on the interpreter's main state: after the coroutine is
// collected, and while another coroutine runs the dispatch.
TEST_F(FacetLUATest, ScriptEventHandlerMadeInACoroutineOutlivesIt) {
    ASSERT_EQ("", run(R"(
        received = {}
        EventHandler = { __handleEvent = function(object, event)
            received[#received + 1] = object .. (coroutine.running() and ' in a coroutine' or '')
        end }
        d = Facetcore.EventDispatcher()
        local maker = coroutine.create(function() h = Facetcore.EventHandler('made') end)
        assert(coroutine.resume(maker))
        Facetcore.EventDispatcher_addEventListener(d, h, 3)
    )"));
    ASSERT_EQ("", run("collectgarbage('collect'); collectgarbage('collect')"));
    lua_getglobal(L, "h");
    auto* handler = static_cast<Facet::LuaEventHandler*>(const_cast<void*>(lua_topointer(L, -1)));
    lua_pop(L, 1);
    EXPECT_EQ(L, handler->luaState);
    int top = lua_gettop(L);
    ASSERT_EQ("", run("Facetcore.EventDispatcher_dispatchEvent(d, Facetcore.Event(), 3)"));
    ASSERT_EQ("", run(R"(assert(coroutine.resume(coroutine.create(function()
        Facetcore.EventDispatcher_dispatchEvent(d, Facetcore.Event(), 3)
        ran = true
    end))))"));
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_EQ(1, number("((ran and #received == 2 and received[1] == 'made' and received[2] == 'made') and 1 or 0)"));
    EXPECT_EQ("", run("Facetcore.delete_EventHandler(h); Facetcore.delete_EventDispatcher(d)"));
}

// A host that opens the library on a coroutine leaves the main thread unknown: a handler made in a
// coroutine is refused with an error instead of keeping a thread that may be collected.
TEST(FacetLUAOpening, HandlerInACoroutineNeedsTheLibraryOpenedOnTheMainThread) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_State* opener = lua_newthread(L);
    luaopen_Facet(opener);
    lua_settop(L, 0);
    EXPECT_EQ("", FacetTest::runLua(L, "main = Facetcore.EventHandler(1)"));
    EXPECT_EQ("", FacetTest::runLua(L, "ok, message = coroutine.wrap(function() "
                                       "return pcall(Facetcore.EventHandler, 2) end)() "
                                       "assert(not ok and message:find('main thread'))"));
    EXPECT_EQ("", FacetTest::runLua(L, "Facetcore.delete_EventHandler(main)"));
    lua_close(L);
}

// A script handler deleted while dispatchers still list it leaves them; deleting a dispatcher first
// leaves its handlers to be deleted later.
TEST_F(FacetLUATest, DeletedScriptEventHandlerLeavesItsDispatchers) {
    ASSERT_EQ("", run(R"(
        count = 0
        EventHandler = { __handleEvent = function() count = count + 1 end }
        timer = Facetcore.Timer(false, 1000)
        d = Facetcore.EventDispatcher()
        h = Facetcore.EventHandler({})
        Facetcore.EventDispatcher_addEventListener(timer, h, 0)
        Facetcore.EventDispatcher_addEventListener(d, h, 0)
        Facetcore.delete_EventHandler(h)
        Facetcore.EventDispatcher_dispatchEvent(timer, Facetcore.Event(), 0)
        Facetcore.EventDispatcher_dispatchEvent(d, Facetcore.Event(), 0)
        kept = Facetcore.EventHandler({})
        Facetcore.EventDispatcher_addEventListener(d, kept, 0)
        Facetcore.delete_EventDispatcher(d)
        Facetcore.delete_EventHandler(kept)
        Facetcore.delete_Timer(timer)
    )"));
    EXPECT_EQ(0, number("count"));
}

TEST_F(FacetLUATest, LoggerWritesScriptTextAsItStands) {
    Facet::String text("100%d %s %n\n");
    testing::internal::CaptureStderr();
    lua_getglobal(L, "Facetcore");
    lua_getfield(L, -1, "Logger_log");
    lua_pushlightuserdata(L, const_cast<char*>(text.c_str()));
    ASSERT_EQ(0, lua_pcall(L, 1, 0, 0));
    lua_pop(L, 1);
    EXPECT_EQ("100%d %s %n\n", testing::internal::GetCapturedStderr());
}

} // namespace

namespace {

// Index getters give nil for an index outside their list instead of reading past it.
TEST_F(FacetLUATest, IndexGettersOutsideTheirListGiveNil) {
    ASSERT_EQ("", run(R"(
        local F = Facetcore
        screen = F.Screen(); scene = F.Scene(); mesh = F.Mesh(0); polygon = F.Polygon()
        material = F.Material("m"); shader = F.FixedShader(); binding = F.FixedShaderBinding(shader)
        entity = F.Entity(); vertex = F.Vertex(); text = F.String()
    )"));
    const char* calls[] = {
        "Screen_getChild(screen, 99)",
        "Screen_getChild(screen, -1)",
        "Scene_getEntity(scene, 3)",
        "Scene_getLight(scene, -1)",
        "Mesh_getPolygon(mesh, 0)",
        "Polygon_getVertex(polygon, 1)",
        "Material_getShader(material, 2)",
        "Material_getShaderBinding(material, 0)",
        "Material_getShaderRenderTarget(material, 0)",
        "ShaderBinding_getLocalParam(binding, 0)",
        "ShaderBinding_getRenderTargetBinding(binding, 5)",
        "ShaderBinding_getInTargetBinding(binding, 0)",
        "ShaderBinding_getOutTargetBinding(binding, 0)",
        "Entity_getChildAtIndex(entity, 1)",
        "Vertex_getBoneAssignment(vertex, 0)",
    };
    for (const char* call : calls)
        EXPECT_EQ(1, number(std::string("(Facetcore.") + call + " == nil and 1 or 0)")) << call;
    // A key code beyond the key table reads as not pressed.
    uint32_t farKey = 100000;
    lua_pushlightuserdata(L, &farKey);
    lua_setglobal(L, "farKey");
    EXPECT_EQ(
        0, number("(Facetcore.CoreInput_getKeyState(Facetcore.Core_getInput(Facetcore.CoreServices_getCore("
                  "Facetcore.CoreServices_getInstance())), farKey) and 1 or 0)"));
    // Replacing the empty text changes nothing.
    EXPECT_EQ(0, number("#Facetcore.String_replace(text, '', 'xyz')"));
    ASSERT_EQ("", run(R"(
        local F = Facetcore
        F.delete_FixedShaderBinding(binding); F.delete_FixedShader(shader); F.delete_Material(material)
        F.delete_Polygon(polygon); F.delete_Mesh(mesh); F.delete_Scene(scene); F.delete_Screen(screen)
        F.delete_Entity(entity); F.delete_Vertex(vertex); F.delete_String(text)
    )"));
}

} // namespace

namespace {

// Tweens a script makes on the addresses that field getters hand out.
class TweenTargetTest : public FacetLUATest {
protected:
    void frames(int count) {
        for (int i = 0; i < count; i++) {
            core->ticks += 100;
            core->updateCore();
        }
    }
};

// A tween on a field of an object stops writing when the object is deleted, and writes nothing into
// the next object made, which takes the freed place in the normal build: neither the tween made on
// the first object, nor one made on the newcomer once it is deleted in turn and a third takes its
// place (a deleted object's note says nothing of the one that lives there now). The fields of a placed
// particle emitter come from its emitter part, a second base that is no entity.
TEST_F(TweenTargetTest, ATweenWritesNothingIntoTheObjectThatTakesTheFieldOfADeletedOne) {
    ASSERT_EQ("", run("screen = Facetcore.Screen(); scene = Facetcore.Scene()"));
    struct Row {
        const char* name;
        const char* make;
        const char* field;
        const char* remove;
    };
    const Row rows[] = {
        {"shape position", "F.ScreenShape(1, 10, 10)", "F.Entity_get_position(o)", "F.delete_ScreenShape"},
        {"screen emitter gravity",
         "F.ScreenParticleEmitter('missing.png', screen, 0, 0, 1, 3, v, v, v, v)",
         "F.ParticleEmitter_get_gravVector(F.ScreenParticleEmitter_getEmitter(o))",
         "F.delete_ScreenParticleEmitter"},
        {"scene emitter direction",
         "F.SceneParticleEmitter('', scene, 0, 0, 1, 3, v, v, v, v)",
         "F.ParticleEmitter_get_dirVector(F.SceneParticleEmitter_getEmitter(o))",
         "F.delete_SceneParticleEmitter"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ("", run(std::string("F = Facetcore v = F.Vector3(0, 0, 0) ") +
                          "function make() return " + row.make + " end " +
                          "function field(o) return " + row.field + " end " +
                          "remove = " + row.remove + R"(
            first = make()
            early = F.Tween(field(first), 0, 0, 500, 0.5)
            remove(first)
            second = make()
            F.Vector3_set(field(second), 7, 7, 7)
            late = F.Tween(field(second), 0, 0, 500, 0.5)
            remove(second)
            third = make()
            F.Vector3_set(field(third), 9, 9, 9)
            reused = second == first and third == second
        )"));
        frames(10);
        EXPECT_EQ(9, number("F.Vector3_get_x(field(third))"));
        EXPECT_EQ(1, number("(F.Tween_isComplete(early) and F.Tween_isComplete(late)) and 1 or 0"));
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizer keeps freed memory from reuse for a while; a write into it is its report.
        EXPECT_EQ(1, number("reused and 1 or 0")) << "the test needs the place taken again";
#endif
        ASSERT_EQ("", run("F.delete_Tween(early) F.delete_Tween(late) remove(third) F.delete_Vector3(v)"));
    }
    ASSERT_EQ("", run("Facetcore.delete_Scene(scene) Facetcore.delete_Screen(screen)"));
}

// A colour's address, from any getter or the script's own, is tweened at its r, the first number of
// the colour, never over the header in front of it; a path tween moves r, g and b. A Bezier curve has
// no number to tween: its address is refused with an error that names the class.
TEST_F(TweenTargetTest, ATweenOnAColourMovesItsRedAndACurveIsRefused) {
    ASSERT_EQ("", run(R"(
        F = Facetcore
        shape = F.ScreenShape(1, 10, 10); scene = F.Scene(); light = F.SceneLight(0, scene, 1)
        own = F.Color(0.5, 0.5, 0.5, 0.5)
        path = F.BezierCurve(); F.BezierCurve_addControlPoint2d(path, 0.25, 0.75)
        F.BezierCurve_addControlPoint2d(path, 0.25, 0.75)
        screen = F.Screen(); v = F.Vector3(0, 0, 0)
        emitter = F.ScreenParticleEmitter('missing.png', screen, 0, 0, 1, 3, v, v, v, v)
    )"));
    const char* colours[] = {
        "F.Entity_get_color(shape)", "F.ScreenShape_get_strokeColor(shape)", "F.Scene_get_clearColor(scene)",
        "F.SceneLight_get_lightColor(light)", "own",
    };
    for (const char* colour : colours) {
        SCOPED_TRACE(colour);
        ASSERT_EQ("", run(std::string("c = ") + colour + " F.Color_setColor(c, 0.5, 0.5, 0.5, 0.5) " +
                          "t = F.Tween(c, 0, 0.2, 1, 0.3)"));
        EXPECT_DOUBLE_EQ(0.2, number("F.Color_get_r(c)")) << "the start is written at once";
        frames(5);
        EXPECT_DOUBLE_EQ(1, number("F.Color_get_r(c)"));
        EXPECT_DOUBLE_EQ(0.5, number("F.Color_get_g(c)"));
        ASSERT_EQ("", run("F.delete_Tween(t) "
                          "t = F.BezierPathTween(c, path, 0, 0.3)"));
        frames(5);
        EXPECT_DOUBLE_EQ(0.25, number("F.Color_get_r(c)"));
        EXPECT_DOUBLE_EQ(0.75, number("F.Color_get_g(c)"));
        EXPECT_DOUBLE_EQ(0.5, number("F.Color_get_a(c)"));
        ASSERT_EQ("", run("F.delete_BezierPathTween(t)"));
    }
    const char* curves[] = {
        "F.Tween(F.ParticleEmitter_get_scaleCurve(F.ScreenParticleEmitter_getEmitter(emitter)), 0, 0, 1, 1)",
        "F.Tween(path, 0, 0, 1, 1)",
        "F.BezierPathTween(F.ParticleEmitter_get_colorCurveR(F.ScreenParticleEmitter_getEmitter(emitter)), "
        "path, 0, 1)",
    };
    for (const char* call : curves) {
        std::string message = run(call);
        EXPECT_NE(std::string::npos, message.find("Tween: the target is a BezierCurve"))
            << call << ": " << message;
    }
    frames(2);
    ASSERT_EQ("", run(R"(
        F.delete_ScreenParticleEmitter(emitter); F.delete_Screen(screen)
        F.delete_SceneLight(light); F.delete_Scene(scene); F.delete_ScreenShape(shape)
        F.delete_Color(own); F.delete_BezierCurve(path); F.delete_Vector3(v)
    )"));
}

// A tween on an object the script deletes with its delete_ function, whatever its class, writes
// nothing more, into it or into the object made next in its place (in the normal build the allocator
// hands the freed place to one of the next objects of its size); nor does a path tween whose curve is
// deleted, by the script or with its owner, read the curve or move its target. A rotation tween read
// its curves when it was made, and turns on as one whose curves live.
TEST_F(TweenTargetTest, ATweenTouchesNothingOfAnObjectTheScriptDeleted) {
    ASSERT_EQ("", run(R"(
        F = Facetcore
        v = F.Vector3(0, 0, 0)
        function curve(from, to)
            local c = F.BezierCurve()
            F.BezierCurve_addControlPoint2d(c, 0, from)
            F.BezierCurve_addControlPoint2d(c, 1, to)
            return c
        end
        path = curve(1, 2)
        w, x, y, z = curve(1, 0), curve(0, 1), curve(0, 0), curve(0, 0)
        -- make(...) until it gives the place of gone, or the last try; the others are kept in spares,
        -- which is made at its full size so that keeping them takes no room of the interpreter's.
        spares = {}
        for i = 1, 32 do spares[i] = false end
        function takePlace(make, ...)
            for i = 1, #spares - 1 do
                local o = make(...)
                if o == gone then return o end
                spares[i] = o
            end
            return make(...)
        end
        function dropSpares(remove)
            for i = 1, #spares do if spares[i] then remove(spares[i]) spares[i] = false end end
        end
        function position(o) local p = F.Entity_get_position(o) return F.Vector3_get_x(p), F.Vector3_get_y(p) end
        function sevens(...) for _, n in ipairs({...}) do if n ~= 7 then return false end end return true end
        function vector(p) return F.Vector3_get_x(p), F.Vector3_get_y(p), F.Vector3_get_z(p) end
        function quaternion(q) return F.Quaternion_get_w(q), F.Quaternion_get_x(q), F.Quaternion_get_y(q),
                                      F.Quaternion_get_z(q) end
        function same(p, q) for i = 1, 4 do if p[i] ~= q[i] then return false end end return true end
    )"));
    struct Row {
        const char* name;
        // Sets gone to what drop deletes; drop may set reused to an object made in its place.
        const char* make;
        const char* drop;
        const char* holds;
        const char* done;
    };
    const Row rows[] = {
        {"a number tween on a vector", "gone = F.Vector3(1, 2, 3); tween = F.Tween(gone, 0, 0, 500, 0.5)",
         "F.delete_Vector3(gone); reused = takePlace(F.Vector3, 7, 7, 7)", "sevens(vector(reused))",
         "F.delete_Tween(tween); F.delete_Vector3(reused); dropSpares(F.delete_Vector3)"},
        {"a path tween on a vector", "gone = F.Vector3(1, 2, 3); tween = F.BezierPathTween(gone, path, 0, 0.5)",
         "F.delete_Vector3(gone); reused = takePlace(F.Vector3, 7, 7, 7)", "sevens(vector(reused))",
         "F.delete_BezierPathTween(tween); F.delete_Vector3(reused); dropSpares(F.delete_Vector3)"},
        {"a rotation tween on a quaternion",
         "gone = F.Quaternion(1, 0, 0, 0); tween = F.QuaternionTween(gone, w, x, y, z, 0, 0.5)",
         "F.delete_Quaternion(gone); reused = takePlace(F.Quaternion, 7, 7, 7, 7)", "sevens(quaternion(reused))",
         "F.delete_QuaternionTween(tween); F.delete_Quaternion(reused); dropSpares(F.delete_Quaternion)"},
        {"a number tween on a colour", "gone = F.Color(); tween = F.Tween(gone, 0, 0, 500, 0.5)",
         "F.delete_Color(gone); reused = takePlace(F.Color); F.Color_setColor(reused, 7, 7, 7, 7)",
         "F.Color_get_r(reused) == 7", "F.delete_Tween(tween); F.delete_Color(reused); dropSpares(F.delete_Color)"},
        {"a path tween, its curve deleted",
         "shape = F.ScreenShape(1, 10, 10); gone = curve(1, 2) "
         "tween = F.BezierPathTween(F.Entity_get_position(shape), gone, 0, 0.5)",
         "F.delete_BezierCurve(gone); reused = curve(50, 60); F.ScreenEntity_setPosition(shape, 7, 7)",
         "sevens(position(shape))",
         "F.delete_BezierPathTween(tween); F.delete_BezierCurve(reused); F.delete_ScreenShape(shape)"},
        {"a path tween along a particle emitter's curve, the emitter deleted with its parent",
         "shape = F.ScreenShape(1, 10, 10); screen = F.Screen() "
         "holder = F.ScreenEntity(); F.Entity_set_ownsChildren(holder, true) "
         "emitter = F.ScreenParticleEmitter('missing.png', screen, 0, 0, 1, 3, v, v, v, v) "
         "F.Entity_addChild(holder, emitter) "
         "gone = F.ParticleEmitter_get_scaleCurve(F.ScreenParticleEmitter_getEmitter(emitter)) "
         "F.BezierCurve_addControlPoint2d(gone, 0, 1); F.BezierCurve_addControlPoint2d(gone, 1, 2) "
         "tween = F.BezierPathTween(F.Entity_get_position(shape), gone, 0, 0.5)",
         "F.delete_ScreenEntity(holder); F.ScreenEntity_setPosition(shape, 7, 7)", "sevens(position(shape))",
         "F.delete_BezierPathTween(tween); F.delete_ScreenShape(shape); F.delete_Screen(screen)"},
        {"a rotation tween, its curves deleted",
         "a, b, c, d = curve(1, 0), curve(0, 1), curve(0, 0), curve(0, 0); gone = d "
         "turned, control = F.Quaternion(1, 0, 0, 0), F.Quaternion(1, 0, 0, 0) "
         "tween = F.QuaternionTween(turned, a, b, c, d, 0, 0.5) "
         "other = F.QuaternionTween(control, w, x, y, z, 0, 0.5)",
         "for _, k in ipairs({a, b, c, d}) do F.delete_BezierCurve(k) end "
         "reused, a, b, c = curve(7, 7), curve(7, 7), curve(7, 7), curve(7, 7)",
         "F.Quaternion_get_w(turned) < 1 and same({quaternion(turned)}, {quaternion(control)})",
         "F.delete_QuaternionTween(tween); F.delete_QuaternionTween(other) "
         "for _, k in ipairs({reused, a, b, c}) do F.delete_BezierCurve(k) end "
         "F.delete_Quaternion(turned); F.delete_Quaternion(control)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // reused is a global already, so that setting it takes no room of the interpreter's.
        ASSERT_EQ("", run("gone, reused = nil, false"));
        ASSERT_EQ("", run(row.make));
        frames(2);
        ASSERT_EQ("", run(row.drop));
        frames(10);
        EXPECT_EQ(1, number(std::string("(") + row.holds + ") and 1 or 0"));
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizer keeps freed memory from reuse for a while; a touch of it is its report.
        EXPECT_EQ(1, number("(not reused or reused == gone) and 1 or 0")) << "the test needs the place taken again";
#endif
        ASSERT_EQ("", run(row.done));
    }
    ASSERT_EQ("", run("for _, k in ipairs({path, w, x, y, z}) do F.delete_BezierCurve(k) end F.delete_Vector3(v)"));
}

} // namespace

namespace {

class EntityLinkTest : public FacetLUATest {
protected:
    void frames(int count) {
        for (int i = 0; i < count; i++) {
            core->ticks += 100;
            core->updateCore();
        }
    }
};

// Every way a script links entities refuses a link that would close a cycle, with an error naming the
// function, and makes no link: drawing the screen and the scene, the combined getters and a later
// addChild then end. Each case starts from free screen shapes a, b, c on a screen and scene primitives
// p, q, r in a scene, makes the links of its first script, then tries the refused one.
TEST_F(EntityLinkTest, ALinkThatWouldCloseACycleIsRefusedWithAnError) {
    const struct {
        const char* name;
        const char* links;
        const char* refused;
        const char* error;
    } cases[] = {
        {"a screen entity as its own parent", "", "F.Entity_setParentEntity(a, a)",
         "Entity_setParentEntity: the parent is the entity itself"},
        {"two screen entities, each the other's parent", "F.Entity_setParentEntity(a, b)",
         "F.Entity_setParentEntity(b, a)", "Entity_setParentEntity: the parent is the entity itself or below"},
        {"the parent of a chain's top its bottom", "F.Entity_addChild(a, b); F.Entity_addChild(b, c)",
         "F.Entity_setParentEntity(a, c)", "Entity_setParentEntity: the parent is the entity itself or below"},
        {"a scene entity's parent its grandchild", "F.Entity_setParentEntity(q, p); F.Entity_setParentEntity(r, q)",
         "F.Entity_setParentEntity(p, r)", "Entity_setParentEntity: the parent is the entity itself or below"},
        {"a screen entity as its own child", "", "F.Entity_addChild(a, a)",
         "Entity_addChild: the child is the entity itself"},
        {"a child that is the parent by setParentEntity", "F.Entity_setParentEntity(b, a)",
         "F.Entity_addChild(b, a)", "Entity_addChild: the child is above the entity through a parent link that no"},
        {"a child that is the parent by the link removeChild kept", "F.Entity_addChild(a, b); F.Entity_removeChild(a, b)",
         "F.Entity_addChild(b, a)", "Entity_addChild: the child is above the entity through a parent link that no"},
        {"a child whose child list leads to the entity, the link moved by another list",
         "F.Entity_addChild(a, b); F.Entity_addChild(c, b)", "F.Entity_addChild(b, a)",
         "Entity_addChild: the child's child lists lead down to the entity"},
        {"a screen entity's ancestor through addEntity", "F.Entity_addChild(a, b)", "F.ScreenEntity_addEntity(b, a)",
         "ScreenEntity_addEntity: the child is above the entity in the tree"},
        {"a scene entity's ancestor through addEntity", "F.Entity_addEntity(p, q); F.Entity_addEntity(q, r)",
         "F.Entity_addEntity(r, p)", "Entity_addEntity: the child is above the entity in the tree"},
    };
    ASSERT_EQ("", run(R"(F = Facetcore
        function walked(e)
            F.delete_Vector3(F.Entity_getCombinedPosition(e))
            F.delete_Color(F.Entity_getCombinedColor(e))
            F.Entity_getCombinedRoll(e)
            F.delete_Matrix4(F.Entity_getConcatenatedMatrix(e))
        end)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ("", run(R"(screen, scene = F.Screen(), F.Scene()
            a, b, c = F.ScreenShape(1, 10, 10), F.ScreenShape(1, 10, 10), F.ScreenShape(1, 10, 10)
            p, q, r = F.ScenePrimitive(0), F.ScenePrimitive(0), F.ScenePrimitive(0)
            for _, e in ipairs({a, b, c}) do F.Screen_addChild(screen, e) end
            for _, e in ipairs({p, q, r}) do F.Scene_addEntity(scene, e) end
            parents = {})"));
        ASSERT_EQ("", run(c.links));
        ASSERT_EQ("", run("for i, e in ipairs({a, b, c, p, q, r}) do parents[i] = F.Entity_getParentEntity(e) end"));
        const std::string message = run(c.refused);
        ASSERT_NE(std::string::npos, message.find(c.error)) << message;
        EXPECT_EQ(1, number("(function() for i, e in ipairs({a, b, c, p, q, r}) do "
                            "if F.Entity_getParentEntity(e) ~= parents[i] then return 0 end end return 1 end)()"))
            << "a parent link changed";
        frames(2);
        EXPECT_EQ("", run("for _, e in ipairs({a, b, c, p, q, r}) do walked(e) end\n"
                          "extra, other = F.ScreenShape(1, 10, 10), F.ScenePrimitive(0)\n"
                          "F.Entity_addChild(a, extra); F.Entity_addChild(p, other)"));
        EXPECT_EQ("", run("for _, e in ipairs({a, b, c, extra}) do F.delete_ScreenShape(e) end\n"
                          "for _, e in ipairs({p, q, r, other}) do F.delete_ScenePrimitive(e) end\n"
                          "F.delete_Screen(screen); F.delete_Scene(scene)"));
    }
}

// A child taken off with removeChild keeps its parent link, so its old parent cannot become its child:
// the refusal names that link, and setParentEntity with nil clears it, after which the move works.
TEST_F(EntityLinkTest, TheRefusalNamesALinkNoListHoldsAndNilClearsIt) {
    ASSERT_EQ("", run(R"(F = Facetcore
        a, b = F.ScreenShape(1, 10, 10), F.ScreenShape(1, 10, 10)
        F.Entity_addChild(a, b)
        F.Entity_removeChild(a, b)
        local address = function(e) return (tostring(e):gsub("^userdata: ", "")) end
        local ok, message = pcall(F.Entity_addChild, b, a)
        assert(not ok)
        local named = "entity " .. address(b) .. " names " .. address(a) .. " as its parent"
        assert(message:find(named, 1, true), message)
        assert(message:find("Entity_setParentEntity(" .. address(b) .. ", nil) clears the link", 1, true), message)
        F.Entity_setParentEntity(b, nil)
        assert(F.Entity_getParentEntity(b) == nil)
        F.Entity_addChild(b, a)
        assert(F.Entity_getParentEntity(a) == b and F.Entity_getNumChildren(b) == 1)
        F.Entity_setParentEntity(a)
        assert(F.Entity_getParentEntity(a) == nil)
        assert(not pcall(F.Entity_setParentEntity, a, 5))
        F.delete_ScreenShape(a)
        F.delete_ScreenShape(b))"));
}

} // namespace

// The fixture of the tests of a generated Lua library: a Lua state with the standard libraries and
// Facetcore over a test core with the recording renderer. A library that stands on Facetcore is opened
// by its test's SetUp after this one's.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <lua.hpp>

#include "LuaLibraryChecks.h"
#include "StubRenderer.h"
#include "TestCore.h"

extern "C" int luaopen_Facet(lua_State* L);

namespace FacetTest {

template <class Core = TestCore> class LuaLibraryTest : public ::testing::Test {
protected:
    // The global table of the library that callWith calls into.
    explicit LuaLibraryTest(const char* library) : library(library) {}

    void SetUp() override {
        core = std::make_unique<Core>();
        core->useRenderer(&renderer);
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_Facet(L);
        lua_pop(L, 1);
    }
    void TearDown() override {
        lua_close(L);
        core.reset();
    }

    // Runs a chunk; returns its error message, or "" when it ran.
    std::string run(const std::string& code) { return runLua(L, code); }
    double number(const std::string& expression) { return luaNumber(L, expression); }
    std::string callWith(const char* key, const std::function<void()>& pushArguments) {
        return callLibrary(L, library, key, pushArguments);
    }

    const char* library;
    StubRenderer renderer;
    std::unique_ptr<Core> core;
    lua_State* L = nullptr;
};

} // namespace FacetTest

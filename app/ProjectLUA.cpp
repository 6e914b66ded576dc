// The "Project" library as far as the game shell has it so far: the bridge handle and quitting. The
// library's other classes join it as they are built.
#include "ProjectLUA.h"

#include <lua.hpp>

#include "FacetCoreServices.h"
#include "FacetTemplateApp.h"

namespace Facet {
namespace {

// The bridge handle is stateless: every handle is the address of this one object, and freeing one
// frees nothing.
char bridgeHandle;

int Project_project_bridge(lua_State* L) {
    lua_pushlightuserdata(L, &bridgeHandle);
    return 1;
}

int Project_delete_project_bridge(lua_State* L) {
    luaL_checktype(L, 1, LUA_TLIGHTUSERDATA);
    return 0;
}

int Project_project_bridge_Quit(lua_State* L) {
    luaL_checktype(L, 1, LUA_TLIGHTUSERDATA);
    app::Quit();
    return 0;
}

const luaL_Reg projectLib[] = {
    {"project_bridge_Quit", Project_project_bridge_Quit},
    {"project_bridge", Project_project_bridge},
    {"delete_project_bridge", Project_delete_project_bridge},
    {nullptr, nullptr},
};

} // namespace
} // namespace Facet

int luaopen_Project(lua_State* L) {
    Facet::CoreServices::setInstance(static_cast<Facet::CoreServices*>(lua_touserdata(L, 1)));
    luaL_register(L, "Project", Facet::projectLib);
    return 1;
}

// The opener of the Lua library "Project", the game shell's functions for scripts. Its source is
// generated at build time from app/Project.bindings. It records its table as the loaded module
// "Project", so the start-up's require finds it without a file.
#pragma once

struct lua_State;

// Takes the core services object from stack slot 1 (a non-null light userdata; anything else leaves
// the services as they are), registers the library and leaves its table on the stack; returns 1.
extern "C" int luaopen_Project(lua_State* L);

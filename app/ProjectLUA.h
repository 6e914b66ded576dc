// The opener of the Lua library "Project", the game shell's functions for scripts. It records its
// table as the loaded module "Project", so the start-up's require finds it without a file.
#pragma once

struct lua_State;

// Takes the core services object from stack slot 1 (light userdata) and installs it as the services
// instance; leaves the library table on the stack and returns 1.
int luaopen_Project(lua_State* L);

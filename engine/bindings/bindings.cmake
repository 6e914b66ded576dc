# The Lua libraries' sources are written at build time by bindgen.py from their declaration tables,
# each with a manifest header that the tests read; nothing generated is committed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(FACET_BINDINGS_DIR ${CMAKE_SOURCE_DIR}/engine/bindings)
set(FACET_BINDINGS_OUT ${CMAKE_BINARY_DIR}/engine/bindings)
set(FACET_BINDGEN ${FACET_BINDINGS_DIR}/bindgen.py)
target_include_directories(facet_bindings PUBLIC ${FACET_BINDINGS_DIR} ${FACET_BINDINGS_OUT})

# facet_lua_library(<target> <source base name> <table> <hand-written bodies>): generates
# <base>.cpp and <base>Manifest.h and adds them to the target. Relative table and custom paths are
# in engine/bindings; a library of another layer names its files by absolute path.
function(facet_lua_library target base table custom)
  set(source ${FACET_BINDINGS_OUT}/${base}.cpp)
  set(manifest ${FACET_BINDINGS_OUT}/${base}Manifest.h)
  get_filename_component(table_path ${table} ABSOLUTE BASE_DIR ${FACET_BINDINGS_DIR})
  get_filename_component(custom_path ${custom} ABSOLUTE BASE_DIR ${FACET_BINDINGS_DIR})
  get_filename_component(table_name ${table} NAME)
  add_custom_command(
    OUTPUT ${source} ${manifest}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FACET_BINDINGS_OUT}
    COMMAND Python3::Interpreter ${FACET_BINDGEN} ${table_path} ${source} ${manifest}
    DEPENDS ${FACET_BINDGEN} ${table_path} ${custom_path}
    COMMENT "Generating ${base} from ${table_name}")
  target_sources(${target} PRIVATE ${source} ${manifest})
endfunction()

facet_lua_library(facet_bindings FacetLUA Facetcore.bindings FacetLUACustom.inl)

# The physics libraries are Lua C modules, Physics2D.so and Physics3D.so, that a script loads with
# `require`. A module holds only its library's source: it leaves the engine, Lua, Box2D and Bullet
# undefined, to be resolved from the program that loads it (a facet_module_host). Its source is
# compiled once, position-independent, for the module and for `facet_physics_lua`, the same openers
# linked into the tests that call them directly.
set(FACET_LUA_MODULES Physics2D Physics3D)
add_library(facet_physics_lua STATIC)
foreach(module ${FACET_LUA_MODULES})
  add_library(${module}_objects OBJECT)
  facet_lua_library(${module}_objects ${module}LUA ${module}.bindings ${module}LUACustom.inl)
  set_target_properties(${module}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # Usage requirements only: an object library's objects carry none of its link dependencies.
  target_link_libraries(${module}_objects PRIVATE facet_bindings facet_physics)
  target_include_directories(${module}_objects BEFORE PRIVATE ${FACET_FENCE_DIR}/SDL2 ${FACET_FENCE_DIR}/OPENGL)
  add_library(${module} MODULE $<TARGET_OBJECTS:${module}_objects>)
  set_target_properties(${module} PROPERTIES PREFIX "" SUFFIX ".so")
  target_sources(facet_physics_lua PRIVATE $<TARGET_OBJECTS:${module}_objects>)
endforeach()
target_link_libraries(facet_physics_lua PUBLIC facet_bindings facet_physics)
target_link_libraries(facet INTERFACE facet_physics_lua)

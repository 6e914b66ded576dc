# The Lua libraries' sources are written at build time by bindgen.py from their declaration tables,
# each with a manifest header that the tests read. The same tables, with the classes' headers, give the
# sample's class tree (built) and the reference pages docs/api/<Library>.md (committed, and checked
# against the tables by a test).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(FACET_BINDINGS_DIR ${CMAKE_SOURCE_DIR}/engine/bindings)
set(FACET_BINDINGS_OUT ${CMAKE_BINARY_DIR}/engine/bindings)
set(FACET_BINDGEN ${FACET_BINDINGS_DIR}/bindgen.py)
target_include_directories(facet_bindings PUBLIC ${FACET_BINDINGS_DIR} ${FACET_BINDINGS_OUT})
# The folders the tables' header names are relative to; bindgen reads base classes, argument names and
# comments there.
set(FACET_BINDINGS_HEADERS --headers ${CMAKE_SOURCE_DIR}/engine --headers ${CMAKE_SOURCE_DIR}/app)
file(GLOB_RECURSE FACET_BINDINGS_HEADER_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/*.h ${CMAKE_SOURCE_DIR}/app/*.h)

# facet_lua_sources(<target> <source base name> <table> <hand-written bodies>): generates
# <base>.cpp and <base>Manifest.h and adds them to the target. Relative table and custom paths are
# in engine/bindings; a library of another layer names its files by absolute path.
function(facet_lua_sources target base table custom)
  set(source ${FACET_BINDINGS_OUT}/${base}.cpp)
  set(manifest ${FACET_BINDINGS_OUT}/${base}Manifest.h)
  get_filename_component(table_path ${table} ABSOLUTE BASE_DIR ${FACET_BINDINGS_DIR})
  get_filename_component(custom_path ${custom} ABSOLUTE BASE_DIR ${FACET_BINDINGS_DIR})
  get_filename_component(table_name ${table} NAME)
  get_filename_component(table_dir ${table_path} DIRECTORY)
  # The headers give the class tree: a base class's delete_ asks what a derived class's keeper
  # (LuaHolders.h) keeps.
  add_custom_command(
    OUTPUT ${source} ${manifest}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FACET_BINDINGS_OUT}
    COMMAND Python3::Interpreter ${FACET_BINDGEN} ${FACET_BINDINGS_HEADERS} --headers ${table_dir}
            ${table_path} ${source} ${manifest}
    DEPENDS ${FACET_BINDGEN} ${table_path} ${custom_path} ${FACET_BINDINGS_HEADER_FILES}
            ${FACET_BINDINGS_DIR}/LuaHolders.cpp
    COMMENT "Generating ${base} from ${table_name}")
  target_sources(${target} PRIVATE ${source} ${manifest})
endfunction()

# facet_lua_library(<target> <source base name> <table> <hand-written bodies>): a library of the
# game, generated as facet_lua_sources does; its table also enters the class tree and docs/api.
function(facet_lua_library target base table custom)
  facet_lua_sources(${target} ${base} ${table} ${custom})
  get_filename_component(table_path ${table} ABSOLUTE BASE_DIR ${FACET_BINDINGS_DIR})
  set_property(GLOBAL APPEND PROPERTY FACET_LUA_TABLES ${table_path})
endfunction()

# facet_lua_class_tree(<output>): writes the class tree of every library declared so far, a Lua file
# for the sample's class layer (Facet.lua).
function(facet_lua_class_tree output)
  get_property(tables GLOBAL PROPERTY FACET_LUA_TABLES)
  add_custom_command(
    OUTPUT ${output}
    COMMAND Python3::Interpreter ${FACET_BINDGEN} --classes ${output} ${FACET_BINDINGS_HEADERS} ${tables}
    DEPENDS ${FACET_BINDGEN} ${tables} ${FACET_BINDINGS_HEADER_FILES}
    COMMENT "Generating the class tree of the Lua libraries")
endfunction()

# The reference pages, one per library, once every library is declared: the target api_docs rewrites
# docs/api/<Library>.md, and the test api_docs_match_tables fails when a page no longer matches its
# table or headers.
function(facet_lua_reference)
  get_property(tables GLOBAL PROPERTY FACET_LUA_TABLES)
  set(commands)
  foreach(table ${tables})
    file(STRINGS ${table} library_line REGEX "^library ")
    string(REGEX REPLACE "^library ([A-Za-z0-9_]+).*" "\\1" name "${library_line}")
    set(page ${CMAKE_SOURCE_DIR}/docs/api/${name}.md)
    # The other tables tell the page which classes have a delete_ function.
    set(others ${tables})
    list(REMOVE_ITEM others ${table})
    list(APPEND commands
      COMMAND Python3::Interpreter ${FACET_BINDGEN} --docs ${page} ${FACET_BINDINGS_HEADERS} ${table} ${others})
    if(FACET_TESTS)
      add_test(NAME api_docs_match_tables.${name}
        COMMAND Python3::Interpreter ${FACET_BINDGEN} --docs ${page} --check ${FACET_BINDINGS_HEADERS} ${table}
                ${others}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    endif()
  endforeach()
  add_custom_target(api_docs ${commands}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Writing the reference pages docs/api/*.md")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL facet_lua_reference)

facet_lua_library(facet_bindings FacetLUA Facetcore.bindings FacetLUACustom.inl)

# The physics libraries are Lua C modules, Physics2D.so and Physics3D.so, that a script loads with
# `require`. A module holds only its library's source: it leaves the engine, Lua, Box2D and Bullet
# undefined, to be resolved from the program that loads it (a facet_module_host). Its source is
# compiled once, position-independent, for the module and for `facet_physics_lua`, the same openers
# linked into the tests that call them directly.
set(FACET_LUA_MODULES Physics2D Physics3D)

# The modules' build stamp (engine/physics/FacetModuleStamp.h): the physics layer defines the stamp's
# symbol, which the hosts export, and each module's opener needs it. It changes with any engine or
# platform header and with the settings below, which change class layouts or the code's ABI.
set(FACET_STAMP_DIR ${CMAKE_BINARY_DIR}/module-stamp)
set(FACET_STAMP_HEADER ${FACET_STAMP_DIR}/FacetModuleStampName.h)
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
file(CONFIGURE OUTPUT ${FACET_STAMP_DIR}/settings.txt CONTENT "${CMAKE_CXX_COMPILER_ID} \
${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_SYSTEM_PROCESSOR} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} \
sanitize=${FACET_SANITIZE} fuzz=${FACET_FUZZ} lua=${LUA_VERSION} box2d=${BOX2D_VERSION} \
bullet=${BULLET_VERSION}\n")
file(GLOB_RECURSE FACET_STAMP_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/*.h ${CMAKE_SOURCE_DIR}/platform/*.h)
add_custom_command(
  OUTPUT ${FACET_STAMP_HEADER}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSETTINGS=${FACET_STAMP_DIR}/settings.txt
          -DOUTPUT=${FACET_STAMP_HEADER} -P ${FACET_BINDINGS_DIR}/ModuleStamp.cmake
  DEPENDS ${FACET_BINDINGS_DIR}/ModuleStamp.cmake ${FACET_STAMP_DIR}/settings.txt ${FACET_STAMP_INPUTS}
  COMMENT "Stamping the physics modules' build")
target_sources(facet_physics PRIVATE ${FACET_STAMP_HEADER})
target_include_directories(facet_physics PUBLIC ${FACET_STAMP_DIR})

add_library(facet_physics_lua STATIC)
foreach(module ${FACET_LUA_MODULES})
  add_library(${module}_objects OBJECT ${FACET_STAMP_HEADER})
  facet_lua_library(${module}_objects ${module}LUA ${module}.bindings ${module}LUACustom.inl)
  set_target_properties(${module}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # Usage requirements only: an object library's objects carry none of its link dependencies.
  target_link_libraries(${module}_objects PRIVATE facet_bindings facet_physics)
  facet_fences(${module}_objects SDL2 OPENGL)
  add_library(${module} MODULE $<TARGET_OBJECTS:${module}_objects>)
  set_target_properties(${module} PROPERTIES PREFIX "" SUFFIX ".so")
  target_sources(facet_physics_lua PRIVATE $<TARGET_OBJECTS:${module}_objects>)
endforeach()
target_link_libraries(facet_physics_lua PUBLIC facet_bindings facet_physics)
target_link_libraries(facet INTERFACE facet_physics_lua)

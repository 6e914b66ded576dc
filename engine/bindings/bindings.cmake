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
facet_lua_library(facet_bindings Physics2DLUA Physics2D.bindings Physics2DLUACustom.inl)
facet_lua_library(facet_bindings Physics3DLUA Physics3D.bindings Physics3DLUACustom.inl)

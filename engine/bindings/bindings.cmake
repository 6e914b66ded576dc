# The Lua libraries' sources are written at build time by bindgen.py from their declaration tables,
# each with a manifest header that the tests read; nothing generated is committed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(FACET_BINDINGS_DIR ${CMAKE_SOURCE_DIR}/engine/bindings)
set(FACET_BINDINGS_OUT ${CMAKE_BINARY_DIR}/engine/bindings)
set(FACET_BINDGEN ${FACET_BINDINGS_DIR}/bindgen.py)
target_include_directories(facet_bindings PUBLIC ${FACET_BINDINGS_DIR} ${FACET_BINDINGS_OUT})

# facet_lua_library(<target> <source base name> <table> <hand-written bodies>): generates
# <base>.cpp and <base>Manifest.h and adds them to the target.
function(facet_lua_library target base table custom)
  set(source ${FACET_BINDINGS_OUT}/${base}.cpp)
  set(manifest ${FACET_BINDINGS_OUT}/${base}Manifest.h)
  add_custom_command(
    OUTPUT ${source} ${manifest}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FACET_BINDINGS_OUT}
    COMMAND Python3::Interpreter ${FACET_BINDGEN} ${FACET_BINDINGS_DIR}/${table} ${source} ${manifest}
    DEPENDS ${FACET_BINDGEN} ${FACET_BINDINGS_DIR}/${table} ${FACET_BINDINGS_DIR}/${custom}
    COMMENT "Generating ${base} from ${table}")
  target_sources(${target} PRIVATE ${source} ${manifest})
endfunction()

facet_lua_library(facet_bindings FacetLUA Facetcore.bindings FacetLUACustom.inl)
facet_lua_library(facet_bindings Physics2DLUA Physics2D.bindings Physics2DLUACustom.inl)
facet_lua_library(facet_bindings Physics3DLUA Physics3D.bindings Physics3DLUACustom.inl)

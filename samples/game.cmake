# Assembles the runnable sample game in the build tree, ${CMAKE_BINARY_DIR}/game: the committed files of
# samples/ plus what the build makes. Start it from that folder (the program works in its working
# directory): cd build/game && ../brindlewick
#   settings.xml, debug.xml      read from the working directory at start-up
#   default/mono.ttf, sans.ttf   the fonts, registered by their file names (Debian's DejaVu fonts)
#   default/default.png         the checker that a texture whose image does not load shows
#   Internal/api.pak             the start-up Lua modules, under API/ (samples/api), and the class
#                                layer's generated class tree API/FacetClasses.lua
#   Internal/media.pak           media/: the first room list, rooms, help texts, the materials and
#                                their shaders (media/material/) and the glyph atlas media/english.png,
#                                which tools/make_atlas draws from the mono font
#   Physics2D.so, Physics3D.so   the physics modules, found by `require` through Lua's default
#                                package.cpath ("./?.so": the working directory)
set(BRINDLEWICK_GAME_DIR ${CMAKE_BINARY_DIR}/game)
set(game_stage ${CMAKE_BINARY_DIR}/game-stage)
set(samples ${CMAKE_SOURCE_DIR}/samples)
file(MAKE_DIRECTORY ${game_stage})

set(dejavu_dir /usr/share/fonts/truetype/dejavu)
set(dejavu_licence /usr/share/doc/fonts-dejavu-core/copyright)
foreach(file ${dejavu_dir}/DejaVuSansMono.ttf ${dejavu_dir}/DejaVuSans.ttf ${dejavu_licence})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: the sample game's fonts come from the package fonts-dejavu-core")
  endif()
endforeach()

add_executable(make_atlas ${CMAKE_SOURCE_DIR}/tools/make_atlas.cpp)
target_link_libraries(make_atlas PRIVATE facet)

file(GLOB_RECURSE media_sources CONFIGURE_DEPENDS ${samples}/media/*)
file(GLOB_RECURSE api_sources CONFIGURE_DEPENDS ${samples}/api/*)

add_custom_command(
  OUTPUT ${BRINDLEWICK_GAME_DIR}/Internal/media.pak
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${game_stage}/media
  COMMAND ${CMAKE_COMMAND} -E make_directory ${game_stage} ${BRINDLEWICK_GAME_DIR}/Internal
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${samples}/media ${game_stage}/media
  COMMAND make_atlas ${dejavu_dir}/DejaVuSansMono.ttf ${game_stage}/media/english.png
  COMMAND ${CMAKE_COMMAND} -E tar cf ${BRINDLEWICK_GAME_DIR}/Internal/media.pak --format=zip -- media
  WORKING_DIRECTORY ${game_stage}
  DEPENDS ${media_sources} make_atlas
  COMMENT "Packing the sample game's media")
# The class layer's tree (API/FacetClasses.lua) is generated from the libraries' declaration tables.
set(class_tree ${CMAKE_BINARY_DIR}/engine/bindings/FacetClasses.lua)
facet_lua_class_tree(${class_tree})
# Its own target too: the tests of the bindings read it.
add_custom_target(facet_class_tree DEPENDS ${class_tree})
file(MAKE_DIRECTORY ${game_stage}/api)
add_custom_command(
  OUTPUT ${BRINDLEWICK_GAME_DIR}/Internal/api.pak
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${game_stage}/api/API
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BRINDLEWICK_GAME_DIR}/Internal
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${samples}/api/API ${game_stage}/api/API
  COMMAND ${CMAKE_COMMAND} -E copy ${class_tree} ${game_stage}/api/API/FacetClasses.lua
  COMMAND ${CMAKE_COMMAND} -E tar cf ${BRINDLEWICK_GAME_DIR}/Internal/api.pak --format=zip -- API
  WORKING_DIRECTORY ${game_stage}/api
  DEPENDS ${api_sources} ${class_tree}
  COMMENT "Packing the sample game's Lua modules")

set(game_files)
foreach(pair "settings.xml:${samples}/settings.xml" "debug.xml:${samples}/debug.xml"
             "default/mono.ttf:${dejavu_dir}/DejaVuSansMono.ttf" "default/sans.ttf:${dejavu_dir}/DejaVuSans.ttf"
             "default/DejaVu-copyright.txt:${dejavu_licence}" "default/default.png:${samples}/default/default.png")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 target_name)
  list(GET pair 1 source)
  add_custom_command(
    OUTPUT ${BRINDLEWICK_GAME_DIR}/${target_name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${BRINDLEWICK_GAME_DIR}/${target_name}
    DEPENDS ${source})
  list(APPEND game_files ${BRINDLEWICK_GAME_DIR}/${target_name})
endforeach()

set_target_properties(${FACET_LUA_MODULES} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${BRINDLEWICK_GAME_DIR})

add_custom_target(brindlewick_game ALL
  DEPENDS ${game_files} ${BRINDLEWICK_GAME_DIR}/Internal/media.pak ${BRINDLEWICK_GAME_DIR}/Internal/api.pak)
add_dependencies(brindlewick_game ${FACET_LUA_MODULES})
add_dependencies(brindlewick brindlewick_game)

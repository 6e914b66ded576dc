// Feeds arbitrary bytes to the room loading of a game archive: the input is written to a file,
// mounted on the archive search path as the game's archives are, and its "media/init.txt" is read
// and every item of that room list loaded into a room as start-up loads the first room (drawings,
// overlay files and overlay folders, through the file layer's checked whole-file reads). The room's
// code is compiled, never run. The room is deleted and the archive unmounted again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <physfs.h>

#include "FacetCoreServices.h"
#include "FacetObject.h"
#include "FacetTemplateApp.h"
#include "FuzzScratch.h"
#include "StubRenderer.h"
#include "program.h"
#include "terminal.h"

namespace {

// The services with a stub renderer, the archive layer and a Lua host whose start-up modules are
// empty files in the scratch folder (the interpreter finds them in the working directory).
bool setUp() {
    Facet::CoreServices* services = Facet::CoreServices::getInstance();
    auto* renderer = new FacetTest::StubRenderer();
    renderer->Resize(640, 480);
    services->setRenderer(renderer);
    app::surface_width = 640;
    app::surface_height = 480;
    if (!PHYSFS_isInit() && !PHYSFS_init(nullptr)) return false;
    char previous[4096];
    if (!getcwd(previous, sizeof previous)) return false;
    if (chdir(FacetFuzz::scratchFolder().c_str()) != 0) return false;
    for (const char* module : {"class", "Facet", "defaults", "project_util"}) {
        FILE* file = std::fopen((std::string(module) + ".lua").c_str(), "w");
        if (file) std::fclose(file);
    }
    auto* lua = new terminal_auto();
    lua->init_interpreter();
    return chdir(previous) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    static const std::string archive = FacetFuzz::scratchPath("mod.zip");
    if (!ready || !FacetFuzz::writeScratchFile(archive, data, size)) return 0;
    if (!PHYSFS_mount(archive.c_str(), nullptr, 1)) return 0;
    std::string list;
    std::string refusal;
    read_search_path_file("media/init.txt", list, refusal);
    auto* room = new room_auto("", true);
    Facet::Object overlay;
    for (const std::string& item : room_list_items(list)) room->loadFromFile(overlay, item);
    app::Clear(overlay);
    delete room;
    PHYSFS_unmount(archive.c_str());
    return 0;
}

// Feeds arbitrary text to the room loader as an SVG drawing: the drawing is loaded onto a room's
// screen on a renderer that draws nothing, with a Lua host that compiles (never runs) the room code
// and handlers the drawing carries. The room, its screen, entities and handlers are deleted again.
// No font is registered, so texts stop before their labels are rasterised.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FacetCoreServices.h"
#include "FacetObject.h"
#include "FacetTemplateApp.h"
#include "FuzzScratch.h"
#include "StubRenderer.h"
#include "program.h"
#include "terminal.h"

namespace {

// The services with a stub renderer and a Lua host whose start-up modules are empty files in the
// scratch folder (the interpreter finds them in the working directory).
bool setUp() {
    Facet::CoreServices* services = Facet::CoreServices::getInstance();
    auto* renderer = new FacetTest::StubRenderer();
    renderer->Resize(640, 480);
    services->setRenderer(renderer);
    app::surface_width = 640;
    app::surface_height = 480;
    // The host writes its log and finds the modules in the working directory: the scratch folder
    // while it starts, then the previous one again (inputs are read by names relative to it).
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
    if (!ready) return 0;
    auto* room = new room_auto("", true);
    room->screen_has_class("Screen");
    Facet::Object overlay;
    roomloader loader(room, &overlay, room->screen);
    loader.loadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.svg");
    app::Clear(overlay);
    delete room;
    return 0;
}

// What the targets that load rooms share: the core services with the tests' renderer that draws
// nothing, a 640 by 480 surface and a Lua host whose start-up modules are empty files in the scratch
// folder (the interpreter finds them in the working directory), so room code compiles but the host
// runs no game code of its own.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

#include "FacetCoreServices.h"
#include "FacetTemplateApp.h"
#include "FuzzScratch.h"
#include "StubRenderer.h"
#include "terminal.h"

namespace FacetFuzz {

// Sets the host up; false when the scratch folder cannot be entered.
inline bool setUpRoomHost() {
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
    if (chdir(scratchFolder().c_str()) != 0) return false;
    for (const char* module : {"class", "Facet", "defaults", "project_util"}) {
        FILE* file = std::fopen((std::string(module) + ".lua").c_str(), "w");
        if (file) std::fclose(file);
    }
    auto* lua = new terminal_auto();
    lua->init_interpreter();
    return chdir(previous) == 0;
}

} // namespace FacetFuzz

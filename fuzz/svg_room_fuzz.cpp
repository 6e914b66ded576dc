// Feeds arbitrary text to the room loader as an SVG drawing: the drawing is loaded onto a room's
// screen on a renderer that draws nothing, with a Lua host that compiles (never runs) the room code
// and handlers the drawing carries. The room, its screen, entities and handlers are deleted again.
// No font is registered, so texts stop before their labels are rasterised.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FacetObject.h"
#include "RoomFuzzHost.h"
#include "program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = FacetFuzz::setUpRoomHost();
    if (!ready) return 0;
    auto* room = new room_auto("", true);
    room->screen_has_class("Screen");
    Facet::Object overlay;
    roomloader loader(room, &overlay, room->screen.get());
    loader.loadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.svg");
    app::Clear(overlay);
    delete room;
    return 0;
}

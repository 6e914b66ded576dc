// Feeds arbitrary bytes to the room loading of a game archive: the input is written to a file,
// mounted on the archive search path as the game's archives are, and its "media/init.txt" is read
// and every item of that room list loaded into a room as start-up loads the first room (drawings,
// overlay files and overlay folders, through the file layer's checked whole-file reads). The room's
// code is compiled, never run. The room is deleted and the archive unmounted again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <physfs.h>

#include "FacetObject.h"
#include "RoomFuzzHost.h"
#include "program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = FacetFuzz::setUpRoomHost() && (PHYSFS_isInit() || PHYSFS_init(nullptr));
    if (!ready) return 0;
    // A new name for each input: the file layer keeps what it read of an archive's directory by
    // name for as long as the file looks unchanged, and files rewritten in quick succession can.
    static unsigned long inputs = 0;
    const std::string archive = FacetFuzz::scratchPath(("mod-" + std::to_string(inputs++) + ".zip").c_str());
    if (!FacetFuzz::writeScratchFile(archive, data, size)) return 0;
    if (!PHYSFS_mount(archive.c_str(), nullptr, 1)) {
        std::remove(archive.c_str());
        return 0;
    }
    std::string list;
    std::string refusal;
    read_search_path_file("media/init.txt", list, refusal);
    auto* room = new room_auto("", true);
    Facet::Object overlay;
    for (const std::string& item : room_list_items(list)) room->loadFromFile(overlay, item);
    app::Clear(overlay);
    delete room;
    PHYSFS_unmount(archive.c_str());
    std::remove(archive.c_str());
    return 0;
}

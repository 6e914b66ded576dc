#include "LuaHandovers.h"

#include <utility>

namespace Facet {

LuaHandovers::Note* LuaHandovers::notes = nullptr;
size_t LuaHandovers::mask = 0;
size_t LuaHandovers::count = 0;

void LuaHandovers::add(const void* object, const void* owner, std::weak_ptr<const void> lifetime,
                       const char* ownerClass, Owns owns, Forget forget) {
    Note* note = find(object);
    if (note) {
        dropping(*note);
    } else {
        if (!notes || 2 * (count + 1) > mask + 1) rebuild();
        size_t slot = slotOf(object, mask);
        while (notes[slot].object) slot = (slot + 1) & mask;
        note = &notes[slot];
        count++;
    }
    *note = Note{object, owner, std::move(lifetime), ownerClass, owns, forget};
}

const char* LuaHandovers::holderNow(const void* object) {
    Note* note = find(object);
    if (!note) return nullptr;
    if (note->lifetime.expired() || !note->owns(note->owner, object)) {
        dropping(*note);
        erase(note);
        return nullptr;
    }
    return note->ownerClass;
}

void LuaHandovers::erase(Note* note) {
    // Linear probing without tombstones: each later note of the run whose home slot does not lie after
    // the gap (cyclically, up to its own slot) moves back into it.
    size_t gap = static_cast<size_t>(note - notes);
    for (size_t next = (gap + 1) & mask; notes[next].object; next = (next + 1) & mask) {
        const size_t want = slotOf(notes[next].object, mask);
        const bool stays = gap <= next ? (gap < want && want <= next) : (gap < want || want <= next);
        if (stays) continue;
        notes[gap] = std::move(notes[next]);
        gap = next;
    }
    notes[gap] = Note{};
    count--;
}

// Notes whose owner is gone are dropped each time the table fills to half, and the table is made a
// quarter full: a game that keeps making and deleting owners keeps as many notes as it has live
// handovers, and the table is rebuilt once its notes have doubled.
void LuaHandovers::rebuild() {
    size_t live = 0;
    for (size_t i = 0; notes && i <= mask; i++) {
        if (notes[i].object && !notes[i].lifetime.expired()) live++;
    }
    size_t capacity = 16;
    while (capacity < 4 * (live + 1)) capacity *= 2;
    Note* table = new Note[capacity];
    for (size_t i = 0; notes && i <= mask; i++) {
        Note& note = notes[i];
        if (!note.object || note.lifetime.expired()) continue;
        size_t slot = slotOf(note.object, capacity - 1);
        while (table[slot].object) slot = (slot + 1) & (capacity - 1);
        table[slot] = std::move(note);
    }
    delete[] notes;
    notes = table;
    mask = capacity - 1;
    count = live;
}

} // namespace Facet

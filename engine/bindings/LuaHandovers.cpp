#include "LuaHandovers.h"

#include <iterator>
#include <unordered_map>

namespace Facet {

namespace {

struct Handover {
    const void* owner;
    std::weak_ptr<const void> lifetime;
    const char* ownerClass;
    bool (*owns)(const void*, const void*);

    bool stillOwned(const void* object) const { return !lifetime.expired() && owns(owner, object); }
};

// Never destroyed: a script's deletion may run while statics are destroyed at exit.
std::unordered_map<const void*, Handover>& handovers() {
    static auto* notes = new std::unordered_map<const void*, Handover>();
    return *notes;
}

// Notes whose owner is gone are dropped once the notes have doubled since the last sweep, so that
// a game that keeps making and deleting owners keeps as many notes as it has live handovers.
size_t sweptAt = 0;

} // namespace

size_t LuaHandovers::count = 0;

void LuaHandovers::add(const void* object, const void* owner, std::weak_ptr<const void> lifetime,
                       const char* ownerClass, Owns owns) {
    auto& notes = handovers();
    notes[object] = Handover{owner, std::move(lifetime), ownerClass, owns};
    if (notes.size() > 2 * sweptAt + 16) {
        for (auto it = notes.begin(); it != notes.end();) {
            it = it->second.lifetime.expired() ? notes.erase(it) : std::next(it);
        }
        sweptAt = notes.size();
    }
    count = notes.size();
}

const char* LuaHandovers::find(const void* object) {
    auto& notes = handovers();
    auto found = notes.find(object);
    if (found == notes.end()) return nullptr;
    if (!found->second.stillOwned(object)) {
        notes.erase(found);
        count = notes.size();
        return nullptr;
    }
    return found->second.ownerClass;
}

} // namespace Facet

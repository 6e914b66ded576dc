#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "LuaHandovers.h"

namespace {

struct Item {};

// An owner as the engine's are: a lifetime token, and what it owns now.
struct Owner {
    std::shared_ptr<const void> token = std::make_shared<char>(0);
    std::set<const Item*> owned;
    std::weak_ptr<const void> getLifetime() { return token; }
    bool owns(const Item* item) const { return owned.count(item) != 0; }
};

// One that keeps the object it has a note of, as the meshes' owners do.
struct NotingOwner : Owner {
    const void* handoverNoted = nullptr;
};

// The notes answer for every object what its last note says, as long as that note's owner lives and
// owns the object (a note found otherwise is gone for good), while owners take objects, give them
// up, are deleted and replaced (often at the address of the one before), and the same owner notes the
// same object again and again, as a getter does. The objects lie a stride apart, as one allocator
// hands them out, so that their notes collide in the table and leave it from the middle of a run.
template <class Owner> void checkNotesAgainstTheLastLiveNote() {
    constexpr size_t kOwners = 12;
    const char* const classes[] = {"First", "Second"};
    for (const size_t stride : {8u, 64u, 4096u}) {
        SCOPED_TRACE(stride);
        std::vector<char> storage(400 * stride);
        std::vector<const Item*> items;
        for (size_t i = 0; i < 400; i++) items.push_back(reinterpret_cast<const Item*>(storage.data() + i * stride));
        std::vector<std::unique_ptr<Owner>> owners;
        for (size_t i = 0; i < kOwners; i++) owners.push_back(std::make_unique<Owner>());
        struct Expected {
            const Owner* owner;
            std::weak_ptr<const void> lifetime;
            const char* ownerClass;
        };
        std::map<const Item*, Expected> notes;
        std::mt19937 random(static_cast<unsigned>(stride));
        for (int step = 0; step < 30000; step++) {
            const size_t which = random() % kOwners;
            Owner* owner = owners[which].get();
            const Item* item = items[random() % items.size()];
            switch (random() % 8) {
            case 0:
            case 1:
            case 2: {
                owner->owned.insert(item);
                const char* ownerClass = classes[which % 2];
                Facet::LuaHandovers::note(owner, const_cast<Item*>(item), ownerClass);
                notes[item] = {owner, owner->token, ownerClass};
                break;
            }
            case 3:
                owner->owned.erase(item);
                break;
            case 4:
                if (random() % 4 == 0) {
                    owners[which].reset();
                    owners[which] = std::make_unique<Owner>();
                }
                break;
            default: {
                const char* expected = nullptr;
                auto note = notes.find(item);
                if (note != notes.end()) {
                    const Expected& last = note->second;
                    if (!last.lifetime.expired() && last.owner->owns(item))
                        expected = last.ownerClass;
                    else
                        notes.erase(note);
                }
                ASSERT_EQ(expected, Facet::LuaHandovers::holder(item)) << "step " << step;
            }
            }
        }
        // Every owner gone: nothing is owned, and the notes are dropped.
        owners.clear();
        for (const Item* item : items) EXPECT_EQ(nullptr, Facet::LuaHandovers::holder(item));
    }
}

TEST(LuaHandoversTest, TheNotesAnswerWhatTheLastLiveNoteSaysWhateverOwnersDo) {
    {
        SCOPED_TRACE("an owner found by its note");
        checkNotesAgainstTheLastLiveNote<Owner>();
    }
    {
        SCOPED_TRACE("an owner that keeps what it has a note of");
        checkNotesAgainstTheLastLiveNote<NotingOwner>();
    }
}

} // namespace

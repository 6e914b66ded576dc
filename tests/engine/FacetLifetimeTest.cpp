#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

#include "FacetLifetime.h"

using Facet::LiveSet;

namespace {

// The set answers for every address exactly what a plain set of the live addresses answers, while
// addresses enter and leave in any order: dense runs of addresses a stride apart (as one allocator hands
// out objects of one size), the same address again after it left, and addresses that never entered.
TEST(FacetLifetimeTest, ALiveSetAnswersAsAPlainSetWhateverEntersAndLeaves) {
    // In static storage, as a class keeps one: a set never frees its table.
    static LiveSet sets[4];
    LiveSet* next = sets;
    for (const uintptr_t stride : {8u, 16u, 48u, 4096u}) {
        SCOPED_TRACE(stride);
        LiveSet& live = *next++;
        std::unordered_set<const void*> reference;
        std::vector<const void*> addresses;
        for (uintptr_t i = 1; i <= 600; i++) addresses.push_back(reinterpret_cast<const void*>(0x10000 + i * stride));
        std::mt19937 random(static_cast<unsigned>(stride));
        for (int step = 0; step < 20000; step++) {
            const void* address = addresses[random() % addresses.size()];
            if (random() % 3 == 0) {
                live.leave(address);
                reference.erase(address);
            } else {
                live.enter(address);
                reference.insert(address);
            }
            if (step % 97 == 0) {
                for (const void* each : addresses) ASSERT_EQ(reference.count(each) != 0, live.contains(each)) << step;
            }
        }
        for (const void* each : addresses) live.leave(each);
        for (const void* each : addresses) EXPECT_FALSE(live.contains(each));
        EXPECT_FALSE(live.contains(nullptr));
    }
    EXPECT_FALSE(LiveSet().contains(reinterpret_cast<const void*>(0x1000)));
}

} // namespace

// A small class for the generator's own test: the declaration table Sample.bindings binds it, and the
// test calls the generated library from Lua.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "FacetLifetime.h"
#include "FacetString.h"

namespace Facet {

class Tally {
public:
    // Starts at start, labelled label.
    explicit Tally(double start = 0, const String& label = "#none") : count(start), label(label) {}
    virtual ~Tally() = default;

    // Adds step times, then returns the count.
    double add(double step, int times = 1) {
        count += step * times;
        return count;
    }
    // Has no field behind it: with no get_mode row, its table row stays an ordinary member.
    void set_mode(int newMode) { mode = newMode; }
    int getMode() const { return mode; }
    // Names the count: the label, the separator and the count.
    String describe(const String& separator = "#") const { return label + separator + String::NumberToString(count); }
    // A copy the caller deletes.
    Tally twice() const { return Tally(count * 2, label); }
    // The larger of two tallies.
    static Tally* larger(Tally* a, Tally* b) { return a->count >= b->count ? a : b; }

    // What add has summed up.
    double count;
    String label;
    int mode = 0;
};

// A tally with a name of its own; its address serves Tally's functions.
class NamedTally : public Tally {
public:
    NamedTally() : Tally(1, "named") {}
};

// Owns the tallies it keeps: deletes them with itself, or gives one back.
class TallyBox {
public:
    ~TallyBox() {
        for (Tally* tally : kept) delete tally;
    }
    // Keeps the tally.
    void keep(Tally* tally) { kept.push_back(tally); }
    // A new box that keeps the tally.
    TallyBox* boxFor(Tally* tally) {
        auto* box = new TallyBox();
        box->keep(tally);
        return box;
    }
    // Gives the tally back: the caller deletes it.
    void release(Tally* tally) { kept.erase(std::remove(kept.begin(), kept.end(), tally), kept.end()); }
    bool owns(const Tally* tally) const { return std::find(kept.begin(), kept.end(), tally) != kept.end(); }
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }

private:
    std::vector<Tally*> kept;
    Lifetime lifetime;
};

} // namespace Facet

// A test double's base whose Update runs a function once, after the base's own Update: for tests of
// walks whose callees make or delete the objects walked (scenes, screens, entities).
#pragma once

#include <functional>
#include <utility>

namespace FacetTest {

template <class Base> struct ActsOnUpdate : Base {
    using Base::Base;
    void Update() override {
        Base::Update();
        if (act) std::exchange(act, nullptr)();
    }
    // Run at the next Update only.
    std::function<void()> act;
};

} // namespace FacetTest

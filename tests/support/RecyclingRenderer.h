// A recording renderer that builds each new texture in the storage of the texture destroyed last, as
// an allocator may: a texture deleted by a script then has a successor at the same address. Tests of
// code that keeps pointers to textures it does not own use it to show that such code does not judge
// a texture by its address.
#pragma once

#include <new>
#include <utility>

#include "StubRenderer.h"

namespace FacetTest {

class RecyclingRenderer : public StubRenderer {
public:
    ~RecyclingRenderer() override { ::operator delete(freed); }
    Facet::Texture* createTexture(unsigned int width, unsigned int height, char* data, bool clamp,
                                  bool createMipmaps, int type) override {
        record("createTexture");
        if (!freed) return new StubTexture(width, height, data, clamp, createMipmaps, type);
        return new (std::exchange(freed, nullptr))
            StubTexture(width, height, data, clamp, createMipmaps, type);
    }
    void destroyTexture(Facet::Texture* texture) override {
        record("destroyTexture", {}, texture);
        if (!texture) return;
        ::operator delete(freed);
        texture->~Texture();
        freed = texture;
    }

private:
    void* freed = nullptr;
};

} // namespace FacetTest

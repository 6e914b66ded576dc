// A module shader for tests of code that only needs some shader: its bindings are plain bindings,
// which keep local params and render target links but no textures.
#pragma once

#include "FacetShader.h"

namespace FacetTest {

class TestShader : public Facet::Shader {
public:
    TestShader() : Facet::Shader(MODULE_SHADER) {}
    Facet::ShaderBinding* createBinding() override { return new Facet::ShaderBinding(this); }
};

} // namespace FacetTest

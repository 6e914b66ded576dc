// A module shader for tests of code that only needs some shader: its bindings are plain bindings,
// which keep local params and render target links but no textures.
#pragma once

#include "FacetModule.h"
#include "FacetShader.h"

namespace FacetTest {

class TestShader : public Facet::Shader {
public:
    TestShader() : Facet::Shader(MODULE_SHADER) {}
    Facet::ShaderBinding* createBinding() override { return new Facet::ShaderBinding(this); }
};

// A shader module of the shader type "test" that accepts no program files and makes a TestShader
// from every element; tests override what they observe.
class TestShaderModule : public Facet::FacetShaderModule {
public:
    bool acceptsExtension(const Facet::String&) override { return false; }
    Facet::Resource* createProgramFromFile(const Facet::String&, const Facet::String&) override {
        return nullptr;
    }
    Facet::String getShaderType() override { return "test"; }
    Facet::Shader* createShader(TiXmlNode*) override {
        Facet::Shader* shader = new TestShader();
        shaders.emplace_back(shader);
        return shader;
    }
    bool applyShaderMaterial(Facet::Renderer*, Facet::Material*, Facet::ShaderBinding*,
                             unsigned int) override {
        return false;
    }
    void clearShader() override {}
    void reloadPrograms() override {}
};

} // namespace FacetTest

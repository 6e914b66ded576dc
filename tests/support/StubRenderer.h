// A renderer without a graphics library for tests: every drawing operation does nothing, textures are
// pixel copies only, and the matrices that the base's algorithms read back are plain fields. Tests of
// the renderer's shared state and of code that merely needs a renderer derive from it.
#pragma once

#include "FacetCubemap.h"
#include "FacetRenderer.h"
#include "FacetTexture.h"

namespace FacetTest {

class StubTexture : public Facet::Texture {
public:
    using Facet::Texture::Texture;
    void setTextureData(char*) override {}
    void recreateFromImageData() override {}
};

class StubRenderer : public Facet::Renderer {
public:
    void Resize(int width, int height) override {
        xRes = width;
        yRes = height;
        viewportWidth = width;
        viewportHeight = height;
    }
    void BeginRender() override {}
    void EndRender() override {}
    Facet::Cubemap* createCubemap(Facet::Texture* t0, Facet::Texture* t1, Facet::Texture* t2,
                                  Facet::Texture* t3, Facet::Texture* t4, Facet::Texture* t5) override {
        return new Facet::Cubemap(t0, t1, t2, t3, t4, t5);
    }
    Facet::Texture* createTexture(unsigned int width, unsigned int height, char* data, bool clamp,
                                  bool createMipmaps, int type) override {
        return new StubTexture(width, height, data, clamp, createMipmaps, type);
    }
    void destroyTexture(Facet::Texture* texture) override { delete texture; }
    void createRenderTextures(Facet::Texture** colorBuffer, Facet::Texture** depthBuffer, int width,
                              int height, bool) override {
        if (colorBuffer) *colorBuffer = new StubTexture(width, height, nullptr, true, false, 1);
        if (depthBuffer) *depthBuffer = new StubTexture(width, height, nullptr, true, false, 1);
    }
    Facet::Texture* createFramebufferTexture(unsigned int width, unsigned int height) override {
        return new StubTexture(width, height, nullptr, true, true, 1);
    }
    void bindFrameBufferTexture(Facet::Texture*) override {}
    void unbindFramebuffers() override {}
    Facet::Image* renderScreenToImage() override { return nullptr; }
    void resetViewport() override { viewportResets++; }
    void loadIdentity() override {}
    void setOrthoMode(double, double) override {}
    void _setOrthoMode(double, double) override {}
    void setPerspectiveMode() override {}
    void setTexture(Facet::Texture*) override {}
    void enableBackfaceCulling(bool) override {}
    using Facet::Renderer::setClearColor;
    void setClearColor(double r, double g, double b) override { clearColor.setColor(r, g, b, 1.0); }
    void clearScreen() override {}
    void translate2D(double, double) override {}
    void rotate2D(double) override {}
    void scale2D(Facet::Vector2*) override {}
    void setVertexColor(double, double, double, double) override {}
    void pushRenderDataArray(Facet::RenderDataArray* array) override { pushed.push_back(array); }
    Facet::RenderDataArray* createRenderDataArrayForMesh(Facet::Mesh*, int arrayType) override;
    Facet::RenderDataArray* createRenderDataArray(int arrayType) override;
    void setRenderArrayData(Facet::RenderDataArray*, double*) override {}
    void drawArrays(int) override {}
    void translate3D(Facet::Vector3* position) override {
        translate3D(position->x, position->y, position->z);
    }
    void translate3D(double x, double y, double z) override {
        Facet::Matrix4 translation;
        translation.setPosition(x, y, z);
        modelview = translation * modelview;
    }
    void scale3D(Facet::Vector3*) override {}
    void pushMatrix() override {}
    void popMatrix() override {}
    void setLineSmooth(bool) override {}
    void setLineSize(double) override {}
    void enableLighting(bool) override {}
    void enableFog(bool) override {}
    void setFogProperties(int, Facet::Color, double, double, double) override {}
    void multModelviewMatrix(Facet::Matrix4 m) override { modelview = m * modelview; }
    void setModelviewMatrix(Facet::Matrix4 m) override { modelview = m; }
    void setBlendingMode(int) override {}
    void applyMaterial(Facet::Material*, Facet::ShaderBinding*, unsigned int) override {}
    void clearShader() override {}
    void setDepthFunction(int) override {}
    void createVertexBufferForMesh(Facet::Mesh*) override {}
    void drawVertexBuffer(Facet::VertexBuffer*, bool) override {}
    void enableDepthTest(bool) override {}
    void enableDepthWrite(bool) override {}
    void setClippingPlanes(double, double) override {}
    void enableAlphaTest(bool) override {}
    void clearBuffer(bool, bool) override {}
    void drawToColorBuffer(bool) override {}
    void drawScreenQuad(double, double) override {}
    void enableScissor(bool) override {}
    void setScissorBox(Facet::Rectangle) override {}
    void cullFrontFaces(bool) override {}
    Facet::Vector3 projectRayFrom2DCoordinate(double, double) override { return rayDirection; }
    Facet::Matrix4 getProjectionMatrix() override { return Facet::Matrix4(); }
    Facet::Matrix4 getModelviewMatrix() override { return modelview; }
    Facet::Vector3 Unproject(double, double) override { return Facet::Vector3(); }

    Facet::Matrix4 modelview;
    // What projectRayFrom2DCoordinate answers.
    Facet::Vector3 rayDirection{0, 0, -1};
    int viewportResets = 0;
    int arraysBuilt = 0;
    std::vector<Facet::RenderDataArray*> pushed;
};

} // namespace FacetTest

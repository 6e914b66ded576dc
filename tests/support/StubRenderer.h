// A renderer without a graphics library for tests: every drawing operation does nothing, textures are
// pixel copies only, and the matrices that the base's algorithms read back are plain fields. Tests of
// the renderer's shared state and of code that merely needs a renderer derive from it.
//
// It also records every call of the drawing interface, in order, with its arguments (calls), so that
// tests can compare the exact sequence an entity or a screen sends. The base's non-virtual members
// (setRenderMode, setCurrentModelMatrix, ...) are not seen, only the virtual calls they make.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "FacetCubemap.h"
#include "FacetRenderer.h"
#include "FacetTexture.h"

namespace FacetTest {

// Uses the base constructors. A texture's data stays as it was built, because setting new data or
// recreating from image data does nothing.
class StubTexture : public Facet::Texture {
public:
    using Facet::Texture::Texture;
    void setTextureData(char*) override {}
    void recreateFromImageData() override {}
};

// One recorded call: the member's name, its numeric arguments in order (a matrix as its 16 values
// row by row, a rectangle as x, y, w, h, a vector as x, y, z; a boolean as 0 or 1) and the object
// argument, if any (texture, mesh, material, array), by address.
struct RendererCall {
    std::string name;
    std::vector<double> args;
    const void* object = nullptr;

    // The name and the arguments as "name(a, b, c)", numbers in %g form; the object is left out.
    std::string text() const;
    // The object address counts here but not in text, so two calls with the same text can still be
    // unequal.
    bool operator==(const RendererCall& other) const {
        return name == other.name && args == other.args && object == other.object;
    }
};

// Prints text, then " on " and the address when there is an object. Google Test uses this to show
// calls in failing comparisons.
std::ostream& operator<<(std::ostream& out, const RendererCall& call);

class StubRenderer : public Facet::Renderer {
public:
    // Resolution and viewport both take the new size; Resize(640, 480) is recorded as "Resize(640,
    // 480)".
    void Resize(int width, int height) override {
        record("Resize", {double(width), double(height)});
        xRes = width;
        yRes = height;
        viewportWidth = width;
        viewportHeight = height;
    }
    void BeginRender() override { record("BeginRender"); }
    void EndRender() override { record("EndRender"); }
    // No arguments are recorded; the six textures go to the cubemap in the order given.
    Facet::Cubemap* createCubemap(Facet::Texture* t0, Facet::Texture* t1, Facet::Texture* t2,
                                  Facet::Texture* t3, Facet::Texture* t4, Facet::Texture* t5) override {
        record("createCubemap");
        return new Facet::Cubemap(t0, t1, t2, t3, t4, t5);
    }
    // The pixel pointer is not recorded. A call of (64, 32, data, true, false, 2) reads
    // "createTexture(64, 32, 1, 0, 2)".
    Facet::Texture* createTexture(unsigned int width, unsigned int height, char* data, bool clamp,
                                  bool createMipmaps, int type) override {
        record("createTexture",
               {double(width), double(height), double(clamp), double(createMipmaps), double(type)});
        return new StubTexture(width, height, data, clamp, createMipmaps, type);
    }
    // The texture is deleted after its address is recorded. That address can later belong to a new
    // texture, so recorded objects compare only by address.
    void destroyTexture(Facet::Texture* texture) override {
        record("destroyTexture", {}, texture);
        delete texture;
    }
    // A null out-pointer gets no texture. Both buffers are made with clamp on, no mipmaps and type
    // 1.
    void createRenderTextures(Facet::Texture** colorBuffer, Facet::Texture** depthBuffer, int width,
                              int height, bool floatingPoint) override {
        record("createRenderTextures", {double(width), double(height), double(floatingPoint)});
        if (colorBuffer) *colorBuffer = new StubTexture(width, height, nullptr, true, false, 1);
        if (depthBuffer) *depthBuffer = new StubTexture(width, height, nullptr, true, false, 1);
    }
    // Unlike the render textures, this one is made with mipmaps on.
    Facet::Texture* createFramebufferTexture(unsigned int width, unsigned int height) override {
        record("createFramebufferTexture", {double(width), double(height)});
        return new StubTexture(width, height, nullptr, true, true, 1);
    }
    void bindFrameBufferTexture(Facet::Texture* texture) override {
        record("bindFrameBufferTexture", {}, texture);
    }
    void unbindFramebuffers() override { record("unbindFramebuffers"); }
    Facet::Image* renderScreenToImage() override {
        record("renderScreenToImage");
        return nullptr;
    }
    // resetViewport is counted in viewportResets as well as recorded.
    void resetViewport() override {
        record("resetViewport");
        viewportResets++;
    }
    void loadIdentity() override { record("loadIdentity"); }
    void setOrthoMode(double xSize, double ySize) override { record("setOrthoMode", {xSize, ySize}); }
    void _setOrthoMode(double xSize, double ySize) override { record("_setOrthoMode", {xSize, ySize}); }
    void setPerspectiveMode() override { record("setPerspectiveMode"); }
    void setTexture(Facet::Texture* texture) override { record("setTexture", {}, texture); }
    void enableBackfaceCulling(bool val) override { record("enableBackfaceCulling", {double(val)}); }
    using Facet::Renderer::setClearColor;
    void setClearColor(double r, double g, double b) override {
        record("setClearColor", {r, g, b});
        // Alpha is always set to 1.
        clearColor.setColor(r, g, b, 1.0);
    }
    void setAmbientColor(double r, double g, double b) override {
        record("setAmbientColor", {r, g, b});
        // Forwarding keeps the base's own ambient state as it would be under a real renderer.
        Facet::Renderer::setAmbientColor(r, g, b);
    }
    void clearScreen() override { record("clearScreen"); }
    void translate2D(double x, double y) override { record("translate2D", {x, y}); }
    void rotate2D(double angle) override { record("rotate2D", {angle}); }
    void scale2D(Facet::Vector2* scale) override { record("scale2D", {scale->x, scale->y}); }
    void setVertexColor(double r, double g, double b, double a) override {
        record("setVertexColor", {r, g, b, a});
    }
    // pushed keeps the arrays in push order, apart from calls, so clearCalls leaves it unchanged.
    void pushRenderDataArray(Facet::RenderDataArray* array) override {
        record("pushRenderDataArray", {}, array);
        pushed.push_back(array);
    }
    Facet::RenderDataArray* createRenderDataArrayForMesh(Facet::Mesh*, int arrayType) override;
    Facet::RenderDataArray* createRenderDataArray(int arrayType) override;
    void setRenderArrayData(Facet::RenderDataArray* array, double*) override {
        record("setRenderArrayData", {}, array);
    }
    void drawArrays(int drawType) override { record("drawArrays", {double(drawType)}); }
    // The pointer form forwards to the double form, so it is recorded once, as "translate3D" with
    // x, y and z.
    void translate3D(Facet::Vector3* position) override {
        translate3D(position->x, position->y, position->z);
    }
    void translate3D(double x, double y, double z) override {
        record("translate3D", {x, y, z});
        Facet::Matrix4 translation;
        translation.setPosition(x, y, z);
        // The translation multiplies the current modelview from the left, the same order as
        // multModelviewMatrix.
        modelview = translation * modelview;
    }
    void scale3D(Facet::Vector3* scale) override { record("scale3D", {scale->x, scale->y, scale->z}); }
    void pushMatrix() override { record("pushMatrix"); }
    void popMatrix() override { record("popMatrix"); }
    void setLineSmooth(bool val) override { record("setLineSmooth", {double(val)}); }
    void setLineSize(double lineSize) override { record("setLineSize", {lineSize}); }
    void enableLighting(bool enable) override { record("enableLighting", {double(enable)}); }
    void enableFog(bool enable) override { record("enableFog", {double(enable)}); }
    void setFogProperties(int mode, Facet::Color color, double density, double startDepth,
                          double endDepth) override {
        // The colour is split into r, g, b and a, so each call records eight numbers.
        record("setFogProperties",
               {double(mode), color.r, color.g, color.b, color.a, density, startDepth, endDepth});
    }
    void multModelviewMatrix(Facet::Matrix4 m) override {
        // The matrix becomes its 16 values, followed by the same left multiplication as
        // translate3D.
        record("multModelviewMatrix", matrixArgs(m));
        modelview = m * modelview;
    }
    void setModelviewMatrix(Facet::Matrix4 m) override {
        record("setModelviewMatrix", matrixArgs(m));
        modelview = m;
    }
    void setBlendingMode(int mode) override { record("setBlendingMode", {double(mode)}); }
    // The shader binding is not recorded; the material is recorded as the object and the index as
    // the one number.
    void applyMaterial(Facet::Material* material, Facet::ShaderBinding*, unsigned int shaderIndex) override {
        record("applyMaterial", {double(shaderIndex)}, material);
    }
    void clearShader() override { record("clearShader"); }
    void setDepthFunction(int function) override { record("setDepthFunction", {double(function)}); }
    void createVertexBufferForMesh(Facet::Mesh* mesh) override {
        record("createVertexBufferForMesh", {}, mesh);
    }
    void drawVertexBuffer(Facet::VertexBuffer* buffer, bool enableColorBuffer) override {
        record("drawVertexBuffer", {double(enableColorBuffer)}, buffer);
    }
    void enableDepthTest(bool val) override { record("enableDepthTest", {double(val)}); }
    void enableDepthWrite(bool val) override { record("enableDepthWrite", {double(val)}); }
    void setClippingPlanes(double nearPlane, double farPlane) override {
        record("setClippingPlanes", {nearPlane, farPlane});
    }
    void enableAlphaTest(bool val) override { record("enableAlphaTest", {double(val)}); }
    void clearBuffer(bool colorBuffer, bool depthBuffer) override {
        record("clearBuffer", {double(colorBuffer), double(depthBuffer)});
    }
    void drawToColorBuffer(bool val) override { record("drawToColorBuffer", {double(val)}); }
    void drawScreenQuad(double qx, double qy) override { record("drawScreenQuad", {qx, qy}); }
    void enableScissor(bool val) override { record("enableScissor", {double(val)}); }
    void setScissorBox(Facet::Rectangle box) override {
        record("setScissorBox", {box.x, box.y, box.w, box.h});
    }
    void cullFrontFaces(bool val) override { record("cullFrontFaces", {double(val)}); }
    // Always answers rayDirection, whatever x and y are.
    Facet::Vector3 projectRayFrom2DCoordinate(double x, double y) override {
        record("projectRayFrom2DCoordinate", {x, y});
        return rayDirection;
    }
    Facet::Matrix4 getProjectionMatrix() override {
        // The getters record themselves too, so reading a matrix shows up in a compared sequence.
        record("getProjectionMatrix");
        return projection;
    }
    Facet::Matrix4 getModelviewMatrix() override {
        record("getModelviewMatrix");
        return modelview;
    }
    Facet::Vector3 Unproject(double x, double y) override {
        record("Unproject", {x, y});
        // Always answers a default-built Vector3.
        return Facet::Vector3();
    }

    // The recorded calls' names, in order.
    std::vector<std::string> callNames() const;
    // The recorded calls as RendererCall::text gives them, in order.
    std::vector<std::string> callTexts() const;
    // Only calls is emptied; pushed, the counters and the matrices keep their values.
    void clearCalls() { calls.clear(); }

    // Changed only by translate3D, multModelviewMatrix and setModelviewMatrix. loadIdentity,
    // pushMatrix and popMatrix are only recorded and leave it unchanged.
    Facet::Matrix4 modelview;
    // What getProjectionMatrix answers.
    Facet::Matrix4 projection;
    // What projectRayFrom2DCoordinate answers.
    Facet::Vector3 rayDirection{0, 0, -1};
    // The counters start at 0 and are never reset.
    int viewportResets = 0;
    int arraysBuilt = 0;
    std::vector<Facet::RenderDataArray*> pushed;
    // Every call so far, oldest first.
    std::vector<RendererCall> calls;

protected:
    void record(const char* name, std::vector<double> args = {}, const void* object = nullptr) {
        // The name is copied into a std::string and the arguments are moved in.
        calls.push_back(RendererCall{name, std::move(args), object});
    }
    static std::vector<double> matrixArgs(const Facet::Matrix4& m) {
        // The 16 entries are read in memory order from m[0][0] to m[3][3], which is row by row.
        return std::vector<double>(&m.m[0][0], &m.m[0][0] + 16);
    }
};

} // namespace FacetTest

// The OpenGL back end of the renderer, the only one there is: fixed-function OpenGL 1.1 with GLU, and
// the multitexture, buffer-object, vertex-attribute and framebuffer entry points of later versions. The
// Win32 core creates it before the GL context exists, resizes it once the context is current and then
// lets it fetch its entry points; from then on it runs on the main thread with that context current.
#pragma once

#include <array>
#include <vector>

#include "FacetRenderer.h"

namespace Facet {

// While 2D screens draw (between setOrthoMode and the next change of projection), the state setters
// only record what the next draw needs, and consecutive draws of quads and triangles that need the same
// state are collected, already transformed by the modelview matrix, and drawn as one. Every other call
// first draws what was collected and brings the GL state up to date, so that it sees GL as if each call
// had gone to GL at once; EndRender does the same before the buffers are swapped.
class OpenGLRenderer : public Renderer {
public:
    OpenGLRenderer();
    virtual ~OpenGLRenderer();

    // Size messages call it before a context exists too: its GL calls do nothing then, and the next
    // call with a current context repeats them.
    void Resize(int xRes, int yRes) override;
    void BeginRender() override;
    void EndRender() override;

    Cubemap* createCubemap(Texture* t0, Texture* t1, Texture* t2, Texture* t3, Texture* t4,
                           Texture* t5) override;
    Texture* createTexture(unsigned int width, unsigned int height, char* textureData, bool clamp,
                           bool createMipmaps, int type) override;
    void destroyTexture(Texture* texture) override;
    // GL_MAX_TEXTURE_SIZE, read once a context is current; the base's limit before.
    int getMaxTextureSize() override;
    // Logs whether each framebuffer attachment is complete; the textures are handed out either way.
    void createRenderTextures(Texture** colorBuffer, Texture** depthBuffer, int width, int height,
                              bool floatingPointTextures) override;
    Texture* createFramebufferTexture(unsigned int width, unsigned int height) override;
    void bindFrameBufferTexture(Texture* texture) override;
    // Returning to a remembered target clears it.
    void unbindFramebuffers() override;
    // Reads the front buffer.
    Image* renderScreenToImage() override;

    void resetViewport() override;
    void loadIdentity() override;
    void setOrthoMode(double xSize = 0.0, double ySize = 0.0) override;
    void _setOrthoMode(double orthoSizeX, double orthoSizeY) override;
    void setPerspectiveMode() override;

    // Texturing on unit 0 with the texture bound; in wireframe mode texturing stays off.
    void setTexture(Texture* texture) override;
    void enableBackfaceCulling(bool val) override;
    using Renderer::setClearColor;
    void setClearColor(double r, double g, double b) override;
    void clearScreen() override;

    void translate2D(double x, double y) override;
    void rotate2D(double angle) override;
    void scale2D(Vector2* scale) override;
    void setVertexColor(double r, double g, double b, double a) override;

    void pushRenderDataArray(RenderDataArray* array) override;
    RenderDataArray* createRenderDataArrayForMesh(Mesh* mesh, int arrayType) override;
    RenderDataArray* createRenderDataArray(int arrayType) override;
    // Nothing: arrays are built from meshes.
    void setRenderArrayData(RenderDataArray* array, double* arrayData) override;
    void drawArrays(int drawType) override;

    void translate3D(Vector3* position) override;
    void translate3D(double x, double y, double z) override;
    void scale3D(Vector3* scale) override;
    void pushMatrix() override;
    void popMatrix() override;

    void setLineSmooth(bool val) override;
    void setLineSize(double lineSize) override;
    // Records the flag only.
    void enableLighting(bool enable) override;
    // Switching fog off also restores the clear colour with its alpha.
    void enableFog(bool enable) override;
    void setFogProperties(int fogMode, Color color, double density, double startDepth,
                          double endDepth) override;

    void multModelviewMatrix(Matrix4 m) override;
    void setModelviewMatrix(Matrix4 m) override;

    void setBlendingMode(int blendingMode) override;
    void applyMaterial(Material* material, ShaderBinding* localOptions, unsigned int shaderIndex) override;
    void clearShader() override;

    void setDepthFunction(int depthFunction) override;

    void createVertexBufferForMesh(Mesh* mesh) override;
    void drawVertexBuffer(VertexBuffer* buffer, bool enableColorBuffer) override;

    void enableDepthTest(bool val) override;
    void enableDepthWrite(bool val) override;
    void setClippingPlanes(double nearPlane, double farPlane) override;
    void enableAlphaTest(bool val) override;
    void clearBuffer(bool colorBuffer, bool depthBuffer) override;
    void drawToColorBuffer(bool val) override;
    void drawScreenQuad(double qx, double qy) override;

    void enableScissor(bool val) override;
    void setScissorBox(Rectangle box) override;
    void cullFrontFaces(bool val) override;

    Vector3 projectRayFrom2DCoordinate(double x, double y) override;
    void initOSSpecific() override;

    Matrix4 getProjectionMatrix() override;
    Matrix4 getModelviewMatrix() override;
    Vector3 Unproject(double x, double y) override;

    // Draws what the live renderer has collected and forgets which GL state it last set: for code that
    // changes textures or reads pixels outside the renderer's own calls.
    static void flushPendingDraws();

    double nearPlane;
    double farPlane;
    // Whether 2D draws are collected (on by default); off, every call goes to GL at once.
    bool collectDraws = true;
    // Element count of the last vertex array pushed; drawArrays consumes it.
    int verticesToDraw;

    // Collected vertices drawn with one call at most: a draw that alone would take more is drawn from
    // its own arrays, so the collected arrays never hold more than this.
    static constexpr int kBatchVertices = 65536;
    // Bytes the collected arrays hold reserved.
    size_t batchBytesReserved() const {
        return (batch.positions.capacity() + batch.texcoords.capacity() + batch.colors.capacity()) *
               sizeof(float);
    }

protected:
    // The GL primitive of a mesh type in the current render mode.
    unsigned int primitiveForMeshType(int meshType) const;

    // The fixed-function state the 2D setters record. A field of `wanted` that was not set since the
    // last synchronisation leaves GL as it is; a field of `applied` that is unknown is set again.
    struct DrawState {
        enum Field {
            TEXTURE,
            CULL,
            DEPTH_TEST,
            DEPTH_WRITE,
            ALPHA_TEST,
            BLEND,
            LINE_SMOOTH,
            LINE_WIDTH,
            FIELDS
        };
        // Texturing: 0 off after selecting unit 0, 1 off on the active unit, 2 on with `texture` bound.
        int texturing = 0;
        unsigned int texture = 0;
        bool cull = false, depthTest = false, depthWrite = false, alphaTest = false, lineSmooth = false;
        int blend = 0;
        float lineWidth = 1;
        unsigned int known = 0; // one bit per field
        bool same(const DrawState& o, int field) const;
        void copy(const DrawState& from, int field);
    };
    // Whether the setters record (2D screens) rather than call GL.
    bool deferring() const { return screenMode && collectDraws; }
    // Draws the collected vertices, then makes GL match every recorded field and forgets both states:
    // the call that follows may change GL in ways the renderer does not see.
    void synchronize();
    void flushBatch();
    // Brings every recorded field to GL that `applied` does not already hold.
    void applyWanted();
    // What every state setter does with its field: records it while deferring, else sets it in GL.
    void setState(int field, const DrawState& state);
    // Sets one field of the state in GL.
    void applyField(int field, const DrawState& state);
    // The draw of the pushed arrays: collected when it can be, else drawn at once.
    void drawPushed(unsigned int primitive);
    bool batchable(unsigned int primitive);
    bool drawsItsOwnColour() const;
    void drawPushedNow(unsigned int primitive);
    void setArrayPointer(RenderDataArray* array);
    // Disables the client arrays a draw used and forgets the vertex count.
    void disableArrays();

    // The model-view matrix stack as GL holds it (column-major floats, computed as GL computes them),
    // so that collected draws transform their vertices without reading GL back. Every model-view
    // call of the renderer goes to GL and here alike; a push beyond GL's stack depth and a pop of the
    // last matrix are ignored, as GL ignores them.
    class ModelviewStack {
    public:
        ModelviewStack();
        const float* top() const { return levels[depth].data(); }
        void loadIdentity();
        void load(const double* m);
        void multiply(const double* m);
        void translate(float x, float y, float z);
        void scale(float x, float y, float z);
        void rotateZ(float degrees);
        void push(int maxDepth);
        void pop();

    private:
        void multiplyFloats(const float* b);
        std::vector<std::array<float, 16>> levels;
        size_t depth = 0;
    };
    ModelviewStack modelview;
    // GL's model-view stack depth, read once a context is current (0: not yet known).
    int maxModelviewDepth = 0;
    // GL's largest texture side, read once a context is current (0: not yet known).
    int maxTextureSize = 0;

    bool screenMode = false;
    // Between BeginRender and EndRender: the back buffer holds a frame still being drawn.
    bool drawingFrame = false;
    DrawState wanted;
    DrawState applied;
    float vertexColor[4] = {1, 1, 1, 1};
    // Arrays pushed for the next draw while deferring, by type.
    RenderDataArray* pushed[6] = {};
    // Whether a GLSL program was in use when checked after the last synchronisation (-1: not checked).
    int programInUse = -1;
    struct Batch {
        unsigned int primitive = 0;
        DrawState state;
        bool textured = false;
        // Every vertex colour of the batch has full alpha.
        bool opaque = true;
        std::vector<float> positions; // x, y, z, w per vertex
        std::vector<float> texcoords;
        std::vector<float> colors;
        int vertices = 0;
    } batch;

    double savedPerspectiveProjection[16];
    double savedOrthoProjection[16];
};

} // namespace Facet

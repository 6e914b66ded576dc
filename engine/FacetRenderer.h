// The one drawing interface of the engine: screens, scenes and their entities draw only through it,
// and a back end implements it for one graphics library. The base keeps, free of any graphics library,
// the state all drawing shares: colours, field of view, viewport, camera, the frame's lights, the hand-over
// of a mesh's render data arrays and the picking tests. The core services hold the renderer.
#pragma once

#include <vector>

#include "FacetColor.h"
#include "FacetMatrix4.h"
#include "FacetRectangle.h"
#include "FacetString.h"
#include "FacetTexture.h"
#include "FacetVector2.h"
#include "FacetVector3.h"

namespace Facet {

class Cubemap;
class FacetShaderModule;
class Image;
class Material;
class Mesh;
class Polygon;
class RenderDataArray;
class Shader;
class ShaderBinding;
class Texture;
class VertexBuffer;

// One light of the current frame, copied by value into the renderer's lists.
class LightInfo {
public:
    Vector3 position;
    // Diffuse r, g, b; the alpha of the given colour is dropped.
    Vector3 color;
    Color specularColor;
    Vector3 dir;
    double constantAttenuation;
    double linearAttenuation;
    double quadraticAttenuation;
    double intensity;
    double spotlightCutoff;
    double spotlightExponent;
    // 0 area light, 1 spot light.
    int type;
    bool shadowsEnabled;
    // Identity when none was given.
    Matrix4 textureMatrix;
    // Not owned; may be null, and reads null once deleted.
    BorrowedTexture shadowMapTexture;
    // Higher goes first.
    int lightImportance;
};

// The order of the typed light lists: higher importance first, then nearer (after viewMatrix) to
// referencePosition first.
class LightSorter {
public:
    bool operator()(const LightInfo& a, const LightInfo& b) const;

    Vector3 referencePosition;
    Matrix4 viewMatrix;
};

class Renderer {
public:
    Renderer();
    virtual ~Renderer();

    // Records the window size and the viewport, rebuilds the perspective projection and sets the default
    // drawing state; the platform core calls it on window creation and on every size change.
    virtual void Resize(int xRes, int yRes) = 0;
    // Clears colour and depth, resets the model-view matrix and forgets the bound texture.
    virtual void BeginRender() = 0;
    // Ends a frame; the core swaps the buffers afterwards.
    virtual void EndRender() = 0;

    // Faces in the order +X, -X, +Y, -Y, +Z, -Z.
    virtual Cubemap* createCubemap(Texture* t0, Texture* t1, Texture* t2, Texture* t3, Texture* t4,
                                   Texture* t5) = 0;
    // A texture of the pixels (copied; null gives transparent black) with the current filtering mode.
    // Pixel types: 0 RGB 8-bit, 1 RGBA 8-bit, 2 RGBA 32-bit float.
    virtual Texture* createTexture(unsigned int width, unsigned int height, char* textureData, bool clamp,
                                   bool createMipmaps, int type) = 0;
    // Null is ignored.
    virtual void destroyTexture(Texture* texture) = 0;
    // The largest width and height a texture can have; images larger than that are refused before
    // they are decoded. The base gives kLargestTextureSide; a back end gives what its library reports.
    virtual int getMaxTextureSize();
    // A texture side every graphics library the engine runs on can make; also the limit of an image
    // loaded where there is no renderer.
    static constexpr int kLargestTextureSide = 16384;
    // One framebuffer with a colour texture and, when depthBuffer is not null, a depth texture, handed
    // out through the non-null out-pointers. Floating-point targets use 16-bit float formats.
    virtual void createRenderTextures(Texture** colorBuffer, Texture** depthBuffer, int width, int height,
                                      bool floatingPointTextures) = 0;
    // Zeroed pixels and no graphics objects of its own.
    virtual Texture* createFramebufferTexture(unsigned int width, unsigned int height) = 0;
    // Draws into the texture's framebuffer from now on, and clears it.
    virtual void bindFrameBufferTexture(Texture* texture) = 0;
    // Back to the target bound before the current one (one level), or the window.
    virtual void unbindFramebuffers() = 0;
    // The window's pixels as a new RGBA image, bottom row first; the caller owns it.
    virtual Image* renderScreenToImage() = 0;

    // Projection, viewport and scissor box from fov, the viewport size and the clipping planes.
    virtual void resetViewport() = 0;
    virtual void loadIdentity() = 0;
    // Pixel-space orthographic projection, (0, 0) at the top left; 0 stands for xRes resp. yRes. While
    // an orthographic projection is in force, a second call keeps it.
    virtual void setOrthoMode(double xSize = 0.0, double ySize = 0.0) = 0;
    // Orthographic volume of that size centred on the origin.
    virtual void _setOrthoMode(double orthoSizeX, double orthoSizeY) = 0;
    // Leaves any orthographic projection for the perspective one, with normal blending.
    virtual void setPerspectiveMode() = 0;

    // Binds the texture to unit 0 for the following draws; null switches texturing off.
    virtual void setTexture(Texture* texture) = 0;
    virtual void enableBackfaceCulling(bool val) = 0;
    // Stores (r, g, b, 1) as clearColor and clears to (r, g, b, 0).
    virtual void setClearColor(double r, double g, double b) = 0;
    // The colour's r, g and b; its alpha is ignored.
    virtual void setClearColor(Color color);
    virtual void setAmbientColor(double r, double g, double b);
    // Clears colour and depth of the target bound at that moment.
    virtual void clearScreen() = 0;

    virtual void translate2D(double x, double y) = 0;
    // Degrees about the z axis.
    virtual void rotate2D(double angle) = 0;
    virtual void scale2D(Vector2* scale) = 0;
    virtual void setVertexColor(double r, double g, double b, double a) = 0;

    // Hands one array to the pipeline for the next drawArrays.
    virtual void pushRenderDataArray(RenderDataArray* array) = 0;
    // A new array of the kind flattened from the mesh's polygons; the caller owns it.
    virtual RenderDataArray* createRenderDataArrayForMesh(Mesh* mesh, int arrayType) = 0;
    // An empty array of the kind; the caller owns it.
    virtual RenderDataArray* createRenderDataArray(int arrayType) = 0;
    virtual void setRenderArrayData(RenderDataArray* array, double* arrayData) = 0;
    // Draws the pushed arrays as the mesh type's primitive.
    virtual void drawArrays(int drawType) = 0;

    virtual void translate3D(Vector3* position) = 0;
    virtual void translate3D(double x, double y, double z) = 0;
    virtual void scale3D(Vector3* scale) = 0;
    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;

    virtual void setLineSmooth(bool val) = 0;
    // Line width in pixels.
    virtual void setLineSize(double lineSize) = 0;
    virtual void enableLighting(bool enable) = 0;
    virtual void enableFog(bool enable) = 0;
    // Mode 1 exponential, 2 squared exponential, anything else linear.
    virtual void setFogProperties(int fogMode, Color color, double density, double startDepth,
                                  double endDepth) = 0;

    // The given matrix applies to points before the current one.
    virtual void multModelviewMatrix(Matrix4 m) = 0;
    virtual void setModelviewMatrix(Matrix4 m) = 0;

    // 0 (and any unknown code) alpha blend, 1 additive, 2 multiply, 3 premultiplied alpha, 4 the
    // destination colour against the inverse source alpha; also switches blending on.
    virtual void setBlendingMode(int blendingMode) = 0;
    // Applies the material's shader number shaderIndex (or only its texture), then its blending mode.
    virtual void applyMaterial(Material* material, ShaderBinding* localOptions, unsigned int shaderIndex) = 0;
    // Undoes applyMaterial.
    virtual void clearShader() = 0;

    // 0 greater, 1 less or equal; other codes change nothing.
    virtual void setDepthFunction(int depthFunction) = 0;

    // Builds a vertex buffer of the mesh and gives it to the mesh.
    virtual void createVertexBufferForMesh(Mesh* mesh) = 0;
    virtual void drawVertexBuffer(VertexBuffer* buffer, bool enableColorBuffer) = 0;

    virtual void enableDepthTest(bool val) = 0;
    virtual void enableDepthWrite(bool val) = 0;
    // Stores the planes and resizes at the current resolution.
    virtual void setClippingPlanes(double nearPlane, double farPlane) = 0;
    virtual void enableAlphaTest(bool val) = 0;
    // Clears exactly the buffers asked for.
    virtual void clearBuffer(bool colorBuffer, bool depthBuffer) = 0;
    // Off suppresses colour output.
    virtual void drawToColorBuffer(bool val) = 0;
    // One textured quad for screen filters, width x height pixels of the viewport from its bottom left.
    virtual void drawScreenQuad(double qx, double qy) = 0;

    virtual void enableScissor(bool val) = 0;
    // The box in window pixels with the origin at the top left.
    virtual void setScissorBox(Rectangle box) = 0;
    // Culls front faces (true) or back faces (false).
    virtual void cullFrontFaces(bool val) = 0;

    // Unit direction of the world-space ray through a window point (pixels, origin top left).
    virtual Vector3 projectRayFrom2DCoordinate(double x, double y) = 0;
    // Fetches the back end's extension entry points; the platform core calls it once the context is
    // current. The base does nothing.
    virtual void initOSSpecific();

    // Whether the window point (pixels, origin top left) lies on the triangle or quad as drawn with the
    // polygon matrix (and extraMatrix before it, when given); false for other vertex counts.
    virtual bool test2DCoordinateInPolygon(double x, double y, Polygon* poly, const Matrix4& matrix,
                                           bool orthographic, bool testBackfacing, bool billboardMode,
                                           bool reverseDirection = false, Matrix4* adjustMatrix = nullptr);

    virtual Matrix4 getProjectionMatrix() = 0;
    virtual Matrix4 getModelviewMatrix() = 0;
    // The world point under a window pixel, from the depth buffer.
    virtual Vector3 Unproject(double x, double y) = 0;

    void enableShaders(bool flag) { shadersEnabled = flag; }
    void setCameraMatrix(const Matrix4& matrix) { cameraMatrix = matrix; }
    Matrix4 getCameraMatrix() const { return cameraMatrix; }
    void setExposureLevel(double level) { exposureLevel = level; }
    void setAnisotropyAmount(double amount) { anisotropyAmount = amount; }
    double getAnisotropyAmount() const { return anisotropyAmount; }
    int getXRes() const { return xRes; }
    int getYRes() const { return yRes; }
    void setRenderMode(int newRenderMode) { renderMode = newRenderMode; }
    int getRenderMode() const { return renderMode; }
    // Filtering of the textures created afterwards: 0 nearest, 1 linear.
    void setTextureFilteringMode(int mode) { textureFilteringMode = mode; }
    int getTextureFilteringMode() const { return textureFilteringMode; }

    // Each stores its values, then resets the viewport once.
    void setFOV(double fov);
    void setViewportSize(int w, int h);
    void setViewportSizeAndFOV(int w, int h, double fov);
    double getViewportWidth() const { return viewportWidth; }
    double getViewportHeight() const { return viewportHeight; }

    // Pushes the mesh's cached array of the kind, rebuilt first when the mesh marks it dirty or has
    // none. A null mesh or a kind the mesh keeps no slot for is refused with a log line.
    void pushDataArrayForMesh(Mesh* mesh, int arrayType);

    // The address of ambientColor for "ambient_color"; null for any other name.
    void* getDataPointerForName(const String& name);
    // Adds to the binding, as local params, the renderer's data for each automatic parameter of the
    // shader: fragment parameters first, then vertex parameters.
    void setRendererShaderParams(Shader* shader, ShaderBinding* binding);

    // Replaces the rotation part of the model-view matrix with the identity, resp. the scale.
    void billboardMatrix();
    void billboardMatrixWithScale(Vector3 scale);

    // Stores the position, then translates the model-view matrix by its negation.
    void setCameraPosition(Vector3 pos);

    void clearLights();
    // Records one light for the frame; the texture matrix, when given, is copied.
    void addLight(int lightImportance, Vector3 position, Vector3 direction, int type, Color color,
                  Color specularColor, double constantAttenuation, double linearAttenuation,
                  double quadraticAttenuation, double intensity, double spotlightCutoff,
                  double spotlightExponent, bool shadowsEnabled, Matrix4* textureMatrix,
                  Texture* shadowMapTexture);
    // Orders the area and spot lights for the object about to be drawn (the model-view translation)
    // as seen by the camera.
    void sortLights();
    int getNumLights() const { return numLights; }
    int getNumAreaLights() const { return numAreaLights; }
    int getNumSpotLights() const { return numSpotLights; }

    // One-sided: only triangles whose corners run clockwise as seen along the ray are hit. Writes the
    // hit point only on a hit.
    bool rayTriangleIntersect(Vector3 ray_origin, Vector3 ray_direction, Vector3 vert0, Vector3 vert1,
                              Vector3 vert2, Vector3* hitPoint);

    // Appends; the renderer does not own the module.
    void addShaderModule(FacetShaderModule* module);

    void setCurrentModelMatrix(Matrix4 m) { currentModelMatrix = m; }
    Matrix4 getCurrentModelMatrix() const { return currentModelMatrix; }

    Color ambientColor;
    Color clearColor;
    double exposureLevel;
    Vector3 cameraPosition;
    double anisotropyAmount;
    // The entity being drawn; shaders read it.
    Matrix4 currentModelMatrix;
    LightSorter lightSorter;
    double viewportWidth;
    double viewportHeight;
    bool cullingFrontFaces;
    // Bind cache of setTexture; written, never read.
    Texture* currentTexture;
    // Material last applied with a module shader; written, never read.
    Material* currentMaterial;
    // The render target bound now and the one to bind again when it is let go; each reads null once
    // deleted (a script's updates may run while a target is bound), and is then not bound again.
    BorrowedTexture currentFrameBufferTexture;
    BorrowedTexture previousFrameBufferTexture;
    int textureFilteringMode;
    // 0 normal, 1 wireframe.
    int renderMode;
    Matrix4 cameraMatrix;
    FacetShaderModule* currentShaderModule;
    // Registered shader modules, in order; not owned.
    std::vector<FacetShaderModule*> shaderModules;
    // Every light since clearLights; those of type 0; those of type 1.
    std::vector<LightInfo> lights;
    std::vector<LightInfo> areaLights;
    std::vector<LightInfo> spotLights;
    int numLights;
    int numAreaLights;
    int numSpotLights;
    bool shadersEnabled;
    // Vertical field of view in degrees.
    double fov;
    double orthoSizeX;
    double orthoSizeY;
    bool lightingEnabled;
    bool orthoMode;
    int xRes;
    int yRes;
};

} // namespace Facet

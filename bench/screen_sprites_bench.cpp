// Sprite throughput of the 2D screens: N moving 32 x 32 RGBA images (one texture, a disc with
// transparent corners, alpha-blended) on one 800 x 600 screen, moved from C++ every frame and bounced
// off the edges under gravity. Three ways to end a frame:
// - Swap: the application's core frame (input, services, swap, limiter); the offscreen driver's swap
//   does not wait for the rasteriser, so frames overlap it as a real loop does: frames per second.
// - Finish: the services' frame, then glFinish: the engine's calls and the whole rasterisation.
// - NoWait: the services' frame alone: the CPU cost of the screen, the entities and the GL driver's
//   submission, with the rasteriser's threads working behind it.
// Beside them, the screen's frame on a renderer that draws nothing (the engine's own cost) and the
// same sprites as one draw call (what the rasteriser needs for the pixels alone).
// Runs headless (offscreen video, Mesa's software GL); LP_NUM_THREADS defaults to the core count.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetCubemap.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetScreen.h"
#include "FacetScreenImage.h"
#include "FacetScreenManager.h"
#include "FacetTexture.h"
#include "FacetVertex.h"
#include "opengl/FacetGLRenderer.h"
#include "win32/FacetWinCore.h"

#include "BenchCore.h"

namespace {

// The screen's and the offscreen window's size in pixels. Sprites are kept inside [0, kWidth -
// kSize] by [0, kHeight - kSize], so a 32-pixel image never leaves the screen: x stays within 0 to
// 768 and y within 0 to 568.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSize = 32;
// In pixels per second squared, added to each sprite's vertical speed. At a step of kFrameSeconds
// it adds 20 px/s to vy every frame.
constexpr double kGravity = 600;
// Every iteration advances the sprites by this fixed step, whatever the frame really took. Each
// case therefore moves the sprites by the same amount per frame.
constexpr double kFrameSeconds = 1.0 / 30;

// The core is made on the first call and shared by every benchmark here. The cached texture and
// fields built on its renderer stay usable from one case to the next.
Facet::Win32Core* spriteCore() {
    static Facet::Win32Core* core =
        FacetBench::offscreenCore(u"Sprites benchmark", kWidth, kHeight, 1000, true);
    return core;
}

// A filled disc with transparent corners.
std::unique_ptr<Facet::Texture> discTexture(Facet::Renderer* renderer) {
    // Four bytes per pixel (RGBA): 32 * 32 * 4 = 4,096 bytes, row after row.
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    for (int y = 0; y < kSize; y++) {
        for (int x = 0; x < kSize; x++) {
            // 15.5 is the middle of a 32-pixel row, between pixels 15 and 16. Corner pixel (0, 0)
            // gives 15.5² + 15.5² = 480.5, more than the 240.25 limit, so it is outside.
            const double dx = x - 15.5, dy = y - 15.5;
            const bool inside = dx * dx + dy * dy <= 15.5 * 15.5;
            unsigned char* p = &pixels[(y * kSize + x) * 4];
            // A pixel outside the disc is zero in all four bytes, alpha included, so blending
            // leaves the background there. A pixel inside gets one opaque colour.
            p[0] = inside ? 255 : 0;
            p[1] = inside ? 204 : 0;
            p[2] = inside ? 153 : 0;
            p[3] = inside ? 255 : 0;
        }
    }
    // The caller owns the returned texture through the unique_ptr.
    return std::unique_ptr<Facet::Texture>(
        renderer->createTexture(kSize, kSize, reinterpret_cast<char*>(pixels.data()), true, false, 1));
}

// Position and velocity are held as doubles beside the image. move works from these values, and
// BM_SameSpritesAsOneDrawCall reads x and y straight from here.
struct Sprite {
    Facet::ScreenImage* image;
    double x, y, vx, vy;
};

// The screen with its sprites; the images are the screen's.
class SpriteField {
public:
    SpriteField(int count, Facet::Texture* texture) {
        // The images are made with new and handed to the screen. The field never deletes them;
        // they are destroyed with the screen member.
        screen.ownsChildren = true;
        // With a fixed seed, every field of a given count starts from the same positions and
        // velocities in every run.
        std::mt19937 random(42);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < count; i++) {
            Sprite sprite;
            sprite.image = new Facet::ScreenImage(texture);
            sprite.image->setBlendingMode(0);
            sprite.x = unit(random) * (kWidth - kSize);
            sprite.y = unit(random) * (kHeight - kSize);
            // Each velocity component is uniform in [-200, 200) pixels per second.
            sprite.vx = (unit(random) - 0.5) * 400;
            sprite.vy = (unit(random) - 0.5) * 400;
            sprite.image->setPosition(sprite.x, sprite.y);
            screen.addChild(sprite.image);
            sprites.push_back(sprite);
        }
    }

    // Moves each sprite by one step, then bounces it off the edges. Example at dt = 1/30: x = 760
    // with vx = 300 gives nx = 770, which is past 768. The sprite is clamped to 768 and vx becomes
    // -300.
    void move(double dt) {
        for (Sprite& s : sprites) {
            double nx = s.x + s.vx * dt, ny = s.y + s.vy * dt;
            // Gravity changes vy only after ny has been computed, so this step still moves with
            // the old vy. On a floor bounce the sign flips after gravity has been added.
            s.vy += kGravity * dt;
            if (nx < 0) {
                nx = 0;
                s.vx = -s.vx;
            } else if (nx > kWidth - kSize) {
                nx = kWidth - kSize;
                s.vx = -s.vx;
            }
            if (ny < 0) {
                ny = 0;
                s.vy = -s.vy;
            } else if (ny > kHeight - kSize) {
                ny = kHeight - kSize;
                s.vy = -s.vy;
            }
            s.x = nx;
            s.y = ny;
            // setPosition is the only way the screen learns of the move. s.x and s.y must stay
            // equal to the image's position, because the one-draw-call case builds quads from
            // them.
            s.image->setPosition(nx, ny);
        }
    }

    // The screen is a member rather than a pointer. Destroying a SpriteField destroys the screen,
    // and with it the images it owns.
    Facet::Screen screen;
    std::vector<Sprite> sprites;
};

// A renderer that draws nothing, so that a frame measures the screen and entity code alone.
class NullTexture : public Facet::Texture {
public:
    using Facet::Texture::Texture;
    // Both data hooks do nothing here, so a NullTexture sends no pixels anywhere.
    void setTextureData(char*) override {}
    void recreateFromImageData() override {}
};

// Every drawing call does nothing. The factory methods build plain objects, and the only state
// kept is sizes, the clear colour and a fixed ray.
class NullRenderer : public Facet::Renderer {
public:
    // Sets the resolution and the viewport to the same size. It is called once with 800 x 600
    // before the renderer is used.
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
        return new NullTexture(width, height, data, clamp, createMipmaps, type);
    }
    void destroyTexture(Facet::Texture* texture) override { delete texture; }
    void createRenderTextures(Facet::Texture** colorBuffer, Facet::Texture** depthBuffer, int width,
                              int height, bool) override {
        if (colorBuffer) *colorBuffer = new NullTexture(width, height, nullptr, true, false, 1);
        if (depthBuffer) *depthBuffer = new NullTexture(width, height, nullptr, true, false, 1);
    }
    Facet::Texture* createFramebufferTexture(unsigned int width, unsigned int height) override {
        return new NullTexture(width, height, nullptr, true, true, 1);
    }
    void bindFrameBufferTexture(Facet::Texture*) override {}
    void unbindFramebuffers() override {}
    Facet::Image* renderScreenToImage() override { return nullptr; }
    void resetViewport() override {}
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
    void pushRenderDataArray(Facet::RenderDataArray*) override {}
    Facet::RenderDataArray* createRenderDataArrayForMesh(Facet::Mesh*, int arrayType) override {
        return createRenderDataArray(arrayType);
    }
    // Returns a real array of the requested type. Its data is a one-byte block rather than null,
    // and setRenderArrayData never writes into it.
    Facet::RenderDataArray* createRenderDataArray(int arrayType) override {
        auto* array = new Facet::RenderDataArray();
        array->arrayType = arrayType;
        array->data = static_cast<float*>(std::malloc(1));
        return array;
    }
    void setRenderArrayData(Facet::RenderDataArray*, double*) override {}
    void drawArrays(int) override {}
    void translate3D(Facet::Vector3*) override {}
    void translate3D(double, double, double) override {}
    void scale3D(Facet::Vector3*) override {}
    void pushMatrix() override {}
    void popMatrix() override {}
    void setLineSmooth(bool) override {}
    void setLineSize(double) override {}
    void enableLighting(bool) override {}
    void enableFog(bool) override {}
    void setFogProperties(int, Facet::Color, double, double, double) override {}
    void multModelviewMatrix(Facet::Matrix4) override {}
    void setModelviewMatrix(Facet::Matrix4) override {}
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
    // Every 2D point maps to the same ray along -z.
    Facet::Vector3 projectRayFrom2DCoordinate(double, double) override { return rayDirection; }
    Facet::Matrix4 getProjectionMatrix() override { return Facet::Matrix4(); }
    Facet::Matrix4 getModelviewMatrix() override { return Facet::Matrix4(); }
    Facet::Vector3 Unproject(double, double) override { return Facet::Vector3(); }

    Facet::Vector3 rayDirection{0, 0, -1};
};

enum class FrameEnd { Swap, Finish, NoWait };

// One field per sprite count, made on first use and kept: building thousands of entities is not what
// is measured, and the benchmark library runs each case more than once.
SpriteField& spriteField(int count) {
    // Made once on the GL renderer and kept for the whole process. Each field's images hold this
    // texture through a raw pointer, so it must outlive every field.
    static std::unique_ptr<Facet::Texture> texture = discTexture(spriteCore()->getServices()->getRenderer());
    static std::map<int, std::unique_ptr<SpriteField>> fields;
    // operator[] inserts an empty pointer the first time a count is asked for, and the check below
    // then builds that count's field.
    std::unique_ptr<SpriteField>& field = fields[count];
    if (!field) {
        // Before a new field is built, every cached field is destroyed, so only one field's
        // entities exist at a time. After running 1,000 and then 10,000, asking for 1,000 again
        // builds that field anew.
        for (auto& other : fields) other.second.reset();
        field = std::make_unique<SpriteField>(count, texture.get());
    }
    return *field;
}

void runSprites(benchmark::State& state, FrameEnd end) {
    Facet::Win32Core* core = spriteCore();
    auto* renderer = static_cast<Facet::OpenGLRenderer*>(core->getServices()->getRenderer());
    const int count = static_cast<int>(state.range(0));
    SpriteField& field = spriteField(count);
    // One frame to build the meshes' arrays and settle the driver.
    field.move(kFrameSeconds);
    core->Update();
    // Waits for the warm-up frame's rasterisation, so it does not spill into the first timed
    // iteration.
    glFinish();
    for (auto _ : state) {
        field.move(kFrameSeconds);
        switch (end) {
        case FrameEnd::Swap:
            core->Update();
            break;
        case FrameEnd::Finish:
            // updateCore between BeginRender and EndRender is the services' frame without the
            // swap. glFinish then waits until every queued draw has been rasterised.
            renderer->BeginRender();
            core->updateCore();
            renderer->EndRender();
            glFinish();
            break;
        case FrameEnd::NoWait:
            renderer->BeginRender();
            core->updateCore();
            renderer->EndRender();
            break;
        }
    }
    // Runs after the timed loop. GL work still queued by the Swap and NoWait cases finishes here,
    // outside any timing, instead of in the next case.
    glFinish();
    // fps is iterations per second of real time. ns/sprite inverts the rate of sprite-frames: at
    // 10,000 sprites and 20 ms a frame, fps is 50 and each sprite costs 2,000 ns.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns/sprite"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpritesFrameWithSwap(benchmark::State& state) {
    runSprites(state, FrameEnd::Swap);
}
// Real time is used because the rasteriser's threads work outside the benchmark thread's CPU time.
BENCHMARK(BM_SpritesFrameWithSwap)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SpritesFrameWithFinish(benchmark::State& state) {
    runSprites(state, FrameEnd::Finish);
}
BENCHMARK(BM_SpritesFrameWithFinish)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SpritesFrameWithoutWaiting(benchmark::State& state) {
    runSprites(state, FrameEnd::NoWait);
}
BENCHMARK(BM_SpritesFrameWithoutWaiting)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The screen and entity code alone: the frame's drawing goes to a renderer that draws nothing.
void BM_SpritesFrameWithoutGL(benchmark::State& state) {
    Facet::Win32Core* core = spriteCore();
    Facet::CoreServices* services = core->getServices();
    Facet::Renderer* glRenderer = services->getRenderer();
    const int count = static_cast<int>(state.range(0));
    SpriteField& field = spriteField(count);
    // Lives on the stack for this benchmark only. Every pointer to it is put back to the GL
    // renderer before it goes out of scope.
    NullRenderer null;
    null.Resize(kWidth, kHeight);
    // The services, the screen and each child each hold a renderer pointer, so all three are
    // switched. Any one left on GL would still draw there.
    services->setRenderer(&null);
    field.screen.setRenderer(&null);
    for (int i = 0; i < field.screen.getNumChildren(); i++) field.screen.getChild(i)->setRenderer(&null);
    field.move(kFrameSeconds);
    // An untimed first frame on the null renderer.
    services->getScreenManager()->Update();
    for (auto _ : state) {
        field.move(kFrameSeconds);
        // Only the screen manager's update is timed: no BeginRender, no swap and no glFinish.
        services->getScreenManager()->Update();
    }
    // The cached field is reused by later cases, so the GL renderer is restored everywhere before
    // null is destroyed.
    services->setRenderer(glRenderer);
    field.screen.setRenderer(glRenderer);
    for (int i = 0; i < field.screen.getNumChildren(); i++) field.screen.getChild(i)->setRenderer(glRenderer);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns/sprite"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpritesFrameWithoutGL)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The fill-rate floor: the same sprites as one mesh of quads in one draw call, rebuilt from their
// positions every frame, with the same texture and blending, then glFinish.
void BM_SameSpritesAsOneDrawCall(benchmark::State& state) {
    Facet::Win32Core* core = spriteCore();
    auto* renderer = static_cast<Facet::OpenGLRenderer*>(core->getServices()->getRenderer());
    const int count = static_cast<int>(state.range(0));
    SpriteField& field = spriteField(count);
    field.screen.enabled = false;
    Facet::Mesh mesh(0);
    for (int i = 0; i < count; i++) {
        auto* polygon = new Facet::Polygon();
        polygon->addVertex(0, 0, 0, 0, 1);
        polygon->addVertex(kSize, 0, 0, 1, 1);
        polygon->addVertex(kSize, kSize, 0, 1, 0);
        polygon->addVertex(0, kSize, 0, 0, 0);
        mesh.addPolygon(polygon);
    }
    // Every image shares the one disc texture, so taking the first sprite's texture needs count of
    // at least 1. Every argument here is 1,000 or more.
    Facet::Texture* texture = field.sprites.front().image->getTexture();
    for (auto _ : state) {
        field.move(kFrameSeconds);
        for (int i = 0; i < count; i++) {
            const Sprite& s = field.sprites[i];
            Facet::Polygon* polygon = mesh.getPolygon(i);
            // The corners are in the order the quad was built. A sprite at (100, 50) gets x from
            // 100 to 132 and y from 50 to 82.
            const double xs[4] = {s.x, s.x + kSize, s.x + kSize, s.x};
            const double ys[4] = {s.y, s.y, s.y + kSize, s.y + kSize};
            for (int v = 0; v < 4; v++) polygon->getVertex(v)->set(xs[v], ys[v], 0);
        }
        // Only the vertex array is marked dirty. The texture coordinates stay as they were built.
        mesh.dataArrayDirty[Facet::RenderDataArray::VERTEX_DATA_ARRAY] = true;
        renderer->BeginRender();
        // Sets the state a sprite draw uses: orthographic mode, the blending mode each image was
        // given, white vertex colour and the disc texture.
        renderer->setOrthoMode();
        renderer->setBlendingMode(0);
        renderer->setVertexColor(1, 1, 1, 1);
        renderer->setTexture(texture);
        renderer->pushDataArrayForMesh(&mesh, Facet::RenderDataArray::VERTEX_DATA_ARRAY);
        renderer->pushDataArrayForMesh(&mesh, Facet::RenderDataArray::TEXCOORD_DATA_ARRAY);
        renderer->drawArrays(mesh.getMeshType());
        // Puts the projection back in perspective mode after the draw.
        renderer->setPerspectiveMode();
        // Waiting inside the timed loop puts the whole rasterisation in the frame, as in the
        // Finish case.
        glFinish();
    }
    field.screen.enabled = true;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns/sprite"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SameSpritesAsOneDrawCall)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

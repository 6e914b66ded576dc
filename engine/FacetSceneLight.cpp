#include "FacetSceneLight.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetMesh.h"
#include "FacetRenderer.h"
#include "FacetScene.h"
#include "FacetTexture.h"

namespace Facet {

namespace {

// A resolution from a script as a side length in pixels: truncated toward zero and held to 0 ..
// the integer maximum; one that is not a number gives 0, where a plain conversion would be undefined.
int sideLength(double resolution) {
    if (!(resolution > 0)) return 0;
    if (resolution >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(resolution);
}

} // namespace

SceneLight::SceneLight(int type, Scene* parentScene, double intensity, double constantAttenuation,
                       double linearAttenuation, double quadraticAttenuation)
    : specularLightColor(1.0, 1.0, 1.0, 1.0), lightColor(1.0, 1.0, 1.0, 1.0),
      spotlightExponent(0.7640444436317502), spotlightCutoff(40.0), lightImportance(0),
      constantAttenuation(constantAttenuation), linearAttenuation(linearAttenuation),
      quadraticAttenuation(quadraticAttenuation), type(type), intensity(intensity), spotCamera(nullptr),
      parentScene(parentScene), shadowMapRes(0.0), shadowMapFOV(60.0), shadowsEnabled(false),
      lightShape(nullptr), zBufferSize(0) {
    depthWrite = false;
    // Culled and bounded like a small box at the light's position.
    lightShape = new Mesh(0);
    lightShape->createBox(0.1, 0.1, 0.1);
    bBoxRadius = lightShape->getRadius();
    bBox = lightShape->calculateBBox();
}

SceneLight::~SceneLight() {
    std::printf("Destroying scene light...\n");
    // The camera takes itself out of the child list as it goes, so the entity part never sees it.
    delete spotCamera.get();
    if (Texture* depth = zBufferTexture.get()) {
        if (Renderer* renderer = CoreServices::getInstance()->getRenderer()) renderer->destroyTexture(depth);
    }
    delete lightShape;
}

void SceneLight::setAttenuation(double constant, double linear, double quadratic) {
    constantAttenuation = constant;
    linearAttenuation = linear;
    quadraticAttenuation = quadratic;
}

void SceneLight::setDiffuseLightColor(double r, double g, double b) {
    lightColor.r = r;
    lightColor.g = g;
    lightColor.b = b;
}

void SceneLight::setSpecularLightColor(double r, double g, double b, double a) {
    specularLightColor = Color(r, g, b, a);
}

void SceneLight::setLightColor(double r, double g, double b, double a) {
    setDiffuseLightColor(r, g, b);
    setSpecularLightColor(r, g, b, a);
}

void SceneLight::setSpotlightProperties(double cutoff, double exponent) {
    spotlightCutoff = cutoff;
    // The degree-to-radian factor to ten significant digits, as the shaders' thresholds were tuned with.
    spotlightExponent = std::cos(cutoff * 0.0174532925) - 0.02 * exponent;
}

void SceneLight::enableShadows(bool val, double resolution) {
    if (!val) {
        shadowsEnabled = false;
        return;
    }
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    const int size = sideLength(resolution);
    // A depth map of another size would be sampled with the wrong texel grid and clipped or padded by
    // the depth pass viewport, so a new resolution gets a new texture.
    Texture* depth = zBufferTexture.get();
    if (depth && size != zBufferSize && renderer) {
        renderer->destroyTexture(depth);
        depth = nullptr;
        zBufferTexture.reset();
    }
    // Without a pixel there is nothing to draw into: no texture, and so no depth pass.
    if (!depth && renderer && size > 0) {
        renderer->createRenderTextures(nullptr, &depth, size, size, false);
        zBufferTexture.reset(depth);
        zBufferSize = size;
    }
    if (!spotCamera.get()) {
        auto* camera = new Camera(parentScene.get());
        spotCamera.reset(camera);
        addEntity(camera);
    }
    shadowMapRes = resolution;
    shadowsEnabled = true;
}

void SceneLight::renderDepthMap(Scene* scene) {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    Texture* depth = zBufferTexture.get();
    Camera* camera = spotCamera.get();
    if (!renderer || !scene || !depth || !camera) return;

    // The depth map is cleared when it is bound; the target bound now keeps what was drawn into it.
    const int savedWidth = static_cast<int>(renderer->getViewportWidth());
    const int savedHeight = static_cast<int>(renderer->getViewportHeight());
    const double savedFOV = renderer->fov;

    renderer->pushMatrix();
    renderer->loadIdentity();
    const int size = sideLength(shadowMapRes);
    renderer->setViewportSizeAndFOV(size, size, shadowMapFOV);
    renderer->bindFrameBufferTexture(depth);
    scene->RenderDepthOnly(camera);
    // The shadow camera's view followed by the shadow projection.
    const Matrix4 view = renderer->getModelviewMatrix();
    lightViewMatrix = view * renderer->getProjectionMatrix();
    renderer->unbindFramebuffers();
    renderer->popMatrix();
    renderer->setViewportSizeAndFOV(savedWidth, savedHeight, savedFOV);
}

void SceneLight::enableDebugDraw(bool val) {
    (void)val;
}

void SceneLight::Render() {}

} // namespace Facet

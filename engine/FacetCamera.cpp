/*
 * Drives the renderer from a scene entity and draws post filters. doCameraTransform hands the
 * field of view, the exposure and the inverse world matrix to the renderer. buildFrustrumPlanes
 * then reads the planes back from the renderer's current matrices, so it must run after the
 * transform for isSphereInFrustrum and canSee to cull against this frame's view. createPostFilter
 * makes the screen textures once and one binding per filter shader. drawFilter renders the parent
 * scene into a colour texture and runs pass i with shader i and binding i; each binding holds the
 * address of exposureLevel, so exposure changes reach the passes without rebinding.
 */
#include "FacetCamera.h"

#include <cmath>

#include "FacetCore.h"
#include "FacetCoreServices.h"
#include "FacetMaterial.h"
#include "FacetRenderer.h"
#include "FacetResource.h"
#include "FacetResourceManager.h"
#include "FacetScene.h"
#include "FacetShader.h"
#include "FacetTexture.h"

namespace Facet {

namespace {

Renderer* servicesRenderer() {
    return CoreServices::getInstance()->getRenderer();
}

} // namespace

// Until buildFrustrumPlanes runs the planes are all zero, so each plane test reads 0 <= -radius: a
// sphere with a positive radius passes and one of radius zero is culled.
Camera::Camera(Scene* parentScene)
    : frustumCulling(true), orthoSizeX(0), orthoSizeY(0), exposureLevel(1.0), orthoMode(false),
      fov(45.0), frustumPlanes{}, parentScene(parentScene), fovChanged(false), screenColorTexture(nullptr),
      screenDepthTexture(nullptr), postFilterActive(false) {}

Camera::~Camera() {
    for (ShaderBinding* binding : filterShaderBindings) delete binding;
    filterShaderBindings.clear();
    delete screenColorTexture;
    delete screenDepthTexture;
}

void Camera::setFOV(double fov) {
    this->fov = fov;
    fovChanged = true;
}

void Camera::setParentScene(Scene* scene) {
    parentScene.reset(scene);
}

void Camera::setOrthoMode(bool mode, double orthoSizeX, double orthoSizeY) {
    this->orthoSizeX = orthoSizeX;
    this->orthoSizeY = orthoSizeY;
    orthoMode = mode;
}

void Camera::doCameraTransform() {
    Renderer* renderer = servicesRenderer();
    if (fovChanged) renderer->setFOV(fov);
    renderer->setExposureLevel(exposureLevel);
    if (matrixDirty) rebuildTransformMatrix();
    const Matrix4 world = getConcatenatedMatrix();
    renderer->setCameraMatrix(world);
    // The inverse maps world coordinates into camera space; it is multiplied onto whatever
    // model-view the renderer holds at the time of the call.
    renderer->multModelviewMatrix(world.inverse());
}

void Camera::buildFrustrumPlanes() {
    Renderer* renderer = servicesRenderer();
    const Matrix4 projection = renderer->getProjectionMatrix();
    const Matrix4 modelview = renderer->getModelviewMatrix();
    // The fourth column plus or minus column c gives the two planes of axis c; with an identity
    // matrix the right plane is (-1, 0, 0, 1), that is x <= 1, and the left (1, 0, 0, 1), x >= -1.
    const Matrix4 clip = modelview * projection;
    // Column c of the combined matrix, as (a, b, c, d).
    auto column = [&clip](int c, double sign, double* plane) {
        for (int r = 0; r < 4; r++) plane[r] = clip.m[r][3] + sign * clip.m[r][c];
    };
    column(0, -1, frustumPlanes[PLANE_RIGHT]);
    column(0, 1, frustumPlanes[PLANE_LEFT]);
    column(1, 1, frustumPlanes[PLANE_BOTTOM]);
    column(1, -1, frustumPlanes[PLANE_TOP]);
    column(2, -1, frustumPlanes[PLANE_FAR]);
    column(2, 1, frustumPlanes[PLANE_NEAR]);
    for (double* plane : frustumPlanes) {
        const double length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        // A degenerate projection gives a plane without a normal; it is kept as it is rather than
        // turned into NaNs that would make every sphere visible.
        if (length == 0) continue;
        // Dividing by the normal's length turns the plane equation into a distance in world units,
        // which isSphereInFrustrum compares with the radius; (2, 0, 0, 2) becomes (1, 0, 0, 1).
        for (int k = 0; k < 4; k++) plane[k] /= length;
    }
}

bool Camera::isSphereInFrustrum(Vector3 center, double radius) const {
    if (!frustumCulling) return true;
    // A signed distance at or below -radius puts the whole sphere outside: with the left plane (1,
    // 0, 0, 1) and centre x = -3 the distance is -2, so radius 1 or 2 is culled and radius 2.5 is
    // kept.
    for (const double* plane : frustumPlanes) {
        if (plane[0] * center.x + plane[1] * center.y + plane[2] * center.z + plane[3] <= -radius)
            return false;
    }
    return true;
}

bool Camera::canSee(SceneEntity* entity) const {
    return isSphereInFrustrum(entity->getPosition(), entity->getBBoxRadius());
}

void Camera::createPostFilter(Material* material) {
    // Rejected before any state changes, so a failed call leaves an earlier filter in place.
    if (!material || !material->shadersLive()) return;
    screenShaderMaterial.reset(material);
    // Made only while missing, so they keep the core's resolution and the fp16 choice of the first
    // filter installed.
    if (!screenColorTexture) {
        Core* core = CoreServices::getInstance()->getCore();
        servicesRenderer()->createRenderTextures(
            &screenColorTexture, &screenDepthTexture, static_cast<int>(core->getXRes()),
            static_cast<int>(core->getYRes()), material->fp16RenderTargets);
    }
    // The bindings of an earlier filter would otherwise stand ahead of the new ones, and the passes
    // pair shader i with binding i.
    for (ShaderBinding* binding : filterShaderBindings) delete binding;
    filterShaderBindings.clear();
    for (unsigned int i = 0; i < material->getNumShaders(); i++) {
        ShaderBinding* binding = material->getShader(i)->createBinding();
        if (i == 0) {
            // Only the first pass reads the scene image; drawFilter rebinds these two names before
            // each draw because its source changes between calls.
            binding->addTexture("screenColorBuffer", screenColorTexture);
            binding->addTexture("screenDepthBuffer", screenDepthTexture);
        }
        filterShaderBindings.push_back(binding);
        binding->addLocalParam("exposure", &exposureLevel);
    }
    postFilterActive = true;
}

void Camera::setPostFilter(const String& materialName) {
    Resource* resource = CoreServices::getInstance()->getResourceManager()->getResource(
        Resource::RESOURCE_MATERIAL, materialName);
    if (resource) createPostFilter(static_cast<Material*>(resource));
}

void Camera::removePostFilter() {
    if (!postFilterActive) return;
    // Only the material is forgotten; the bindings stay, and setLightDepthTexture still reaches
    // them until a new filter replaces them.
    screenShaderMaterial.reset();
    postFilterActive = false;
}

bool Camera::hasFilterShader() const {
    if (!postFilterActive) return false;
    Material* material = screenShaderMaterial.get();
    return material && material->shadersLive();
}

void Camera::setLightDepthTexture(Texture* texture) {
    for (ShaderBinding* binding : filterShaderBindings) {
        binding->clearTexture("FacetLight0ZBuffer");
        binding->addTexture("FacetLight0ZBuffer", texture);
    }
}

void Camera::drawFilter(Texture* targetTexture, double targetTextureWidth, double targetTextureHeight,
                        Texture* targetColorTexture, Texture* targetZTexture) {
    if (!hasFilterShader() || filterShaderBindings.empty()) return;
    Material* material = screenShaderMaterial.get();
    Renderer* renderer = servicesRenderer();

    // With a target the scene is drawn into the caller's colour texture and the first pass reads
    // the caller's pair; otherwise the camera's own screen textures serve.
    Texture* colorTexture = targetTexture ? targetColorTexture : screenColorTexture;
    Texture* depthTexture = targetTexture ? targetZTexture : screenDepthTexture;
    ShaderBinding* first = filterShaderBindings[0];
    first->clearTexture("screenColorBuffer");
    first->clearTexture("screenDepthBuffer");
    first->addTexture("screenColorBuffer", colorTexture);
    first->addTexture("screenDepthBuffer", depthTexture);
    if (targetTexture) {
        renderer->setViewportSize(static_cast<int>(targetTextureWidth),
                                  static_cast<int>(targetTextureHeight));
    } else {
        renderer->setViewportSize(renderer->getXRes(), renderer->getYRes());
    }

    // The scene's updates may delete this camera, the render texture whose textures were given, or the
    // filter material or one of its shaders; then the framebuffer is let go and the passes, which read
    // them, are not drawn.
    LifeMark self(this);
    Watched<Texture> givenTarget(targetTexture), givenColor(targetColorTexture), givenDepth(targetZTexture);
    renderer->bindFrameBufferTexture(colorTexture);
    if (Scene* scene = parentScene.get()) scene->Render(this);
    renderer->unbindFramebuffers();
    // The material pointer taken above may be stale after the scene's updates, so hasFilterShader
    // is checked again before the passes use it.
    if (!self.alive || givenTarget.gone() || givenColor.gone() || givenDepth.gone() || !hasFilterShader())
        return;

    // Bounded by both counts, so a material whose shader count no longer matches the bindings runs
    // only the passes that have one.
    for (unsigned int i = 0; i < material->getNumShaders() && i < filterShaderBindings.size(); i++) {
        renderer->applyMaterial(material, filterShaderBindings[i], i);
        // With three shaders, passes 0 and 1 write to the material's own out targets and pass 2
        // draws the final image; with one shader, pass 0 is already the last.
        if (i == material->getNumShaders() - 1) {
            if (targetTexture) {
                renderer->setViewportSize(static_cast<int>(targetTextureWidth),
                                          static_cast<int>(targetTextureHeight));
                renderer->bindFrameBufferTexture(targetTexture);
                renderer->clearScreen();
                renderer->loadIdentity();
                renderer->drawScreenQuad(targetTextureWidth, targetTextureHeight);
                renderer->unbindFramebuffers();
            } else {
                renderer->setViewportSize(renderer->getXRes(), renderer->getYRes());
                renderer->clearScreen();
                renderer->loadIdentity();
                renderer->drawScreenQuad(renderer->getXRes(), renderer->getYRes());
            }
        } else if (ShaderBinding* materialBinding = material->getShaderBinding(i)) {
            for (unsigned int t = 0; t < materialBinding->getNumOutTargetBindings(); t++) {
                RenderTargetBinding* target = materialBinding->getOutTargetBinding(t);
                renderer->setViewportSize(static_cast<int>(target->width), static_cast<int>(target->height));
                renderer->bindFrameBufferTexture(target->texture);
                renderer->drawScreenQuad(target->width, target->height);
                renderer->unbindFramebuffers();
            }
        }
        renderer->clearShader();
        renderer->loadIdentity();
    }
}

} // namespace Facet

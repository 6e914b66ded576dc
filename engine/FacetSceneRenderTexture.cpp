/*
 * Creates the render texture's two colour and depth pairs through the services' renderer, destroys
 * whichever of them still exist, and reports whether drawing can go on. Each texture sits in a
 * watched slot, so a script's deletion leaves the slot empty rather than dangling.
 */
#include "FacetSceneRenderTexture.h"

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetRenderer.h"
#include "FacetScene.h"
#include "FacetSceneManager.h"

namespace Facet {

SceneRenderTexture::SceneRenderTexture(Scene* targetScene, Camera* targetCamera, int renderWidth,
                                       int renderHeight, bool floatingPoint)
    : targetScene(targetScene), targetCamera(targetCamera) {
    CoreServices* services = CoreServices::getInstance();
    Renderer* renderer = services->getRenderer();
    Texture* target = nullptr;
    Texture* depth = nullptr;
    Texture* filterColor = nullptr;
    Texture* filterDepth = nullptr;
    // The out-pointers start null, so a texture the renderer does not fill in stays null in its
    // watched slot.
    renderer->createRenderTextures(&target, &depth, renderWidth, renderHeight, floatingPoint);
    renderer->createRenderTextures(&filterColor, &filterDepth, renderWidth, renderHeight, floatingPoint);
    targetTexture.reset(target);
    depthTexture.reset(depth);
    filterColorBufferTexture.reset(filterColor);
    filterZBufferTexture.reset(filterDepth);
    // Registration comes only after all four textures are held, so the registered object already
    // has its targets.
    services->getSceneManager()->registerRenderTexture(this);
}

SceneRenderTexture::~SceneRenderTexture() {
    lifeMarks.objectDeleted();
    // The manager drops this render texture before its textures are destroyed below.
    SceneManager::renderTextureDestroyed(this);
    CoreServices* services = CoreServices::getInstance();
    Renderer* renderer = services->getRenderer();
    // A texture a script deleted already is not there to destroy.
    for (Texture* texture : {targetTexture.get(), depthTexture.get(), filterColorBufferTexture.get(),
                             filterZBufferTexture.get()}) {
        if (texture) renderer->destroyTexture(texture);
    }
}

bool SceneRenderTexture::targetsAlive() const {
    // The scene, the camera and the target texture are checked with get(), while the depth and
    // filter textures are checked with gone(). Any failure stops the drawing.
    return targetScene.get() && targetCamera.get() && targetTexture.get() && !depthTexture.gone() &&
           !filterColorBufferTexture.gone() && !filterZBufferTexture.gone();
}

} // namespace Facet

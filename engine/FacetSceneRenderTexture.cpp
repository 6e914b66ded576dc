#include "FacetSceneRenderTexture.h"

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetRenderer.h"
#include "FacetScene.h"
#include "FacetSceneManager.h"

namespace Facet {

SceneRenderTexture::SceneRenderTexture(Scene* targetScene, Camera* targetCamera, int renderWidth,
                                       int renderHeight, bool floatingPoint)
    : filterColorBufferTexture(nullptr), filterZBufferTexture(nullptr), depthTexture(nullptr),
      targetTexture(nullptr), targetScene(targetScene), targetCamera(targetCamera) {
    CoreServices* services = CoreServices::getInstance();
    Renderer* renderer = services->getRenderer();
    renderer->createRenderTextures(&targetTexture, &depthTexture, renderWidth, renderHeight, floatingPoint);
    renderer->createRenderTextures(&filterColorBufferTexture, &filterZBufferTexture, renderWidth,
                                   renderHeight, floatingPoint);
    services->getSceneManager()->registerRenderTexture(this);
}

SceneRenderTexture::~SceneRenderTexture() {
    lifeMarks.objectDeleted();
    CoreServices* services = CoreServices::getInstance();
    services->getSceneManager()->unregisterRenderTexture(this);
    Renderer* renderer = services->getRenderer();
    for (Texture* texture : {targetTexture, depthTexture, filterColorBufferTexture, filterZBufferTexture}) {
        if (texture) renderer->destroyTexture(texture);
    }
}

bool SceneRenderTexture::targetsAlive() const {
    return targetScene.get() && targetCamera.get() && targetTexture;
}

} // namespace Facet

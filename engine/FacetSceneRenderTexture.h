// Binds a scene and a camera to a texture: every frame the scene manager renders the scene through
// the camera into the texture, which can then serve like any other texture. A second pair of targets
// receives the scene when the camera's post filter runs, its last pass writing into the texture.
// Registers with the services' scene manager when made and unregisters when destroyed.
//
// Ownership: the four textures are owned; the scene and the camera are borrowed, and one that has been
// destroyed is no longer drawn. A script reaches the textures and may delete one itself: the render
// texture then draws nothing more, and destroys only the textures still there.
#pragma once

#include "FacetLifetime.h"
#include "FacetTexture.h"

namespace Facet {

class Camera;
class Scene;

class SceneRenderTexture {
public:
    // Makes the target and the filter textures of width x height through the services' renderer,
    // then registers.
    SceneRenderTexture(Scene* targetScene, Camera* targetCamera, int renderWidth, int renderHeight,
                       bool floatingPoint = false);
    // Unregisters, then destroys the four textures.
    virtual ~SceneRenderTexture();
    SceneRenderTexture(const SceneRenderTexture&) = delete;
    SceneRenderTexture& operator=(const SceneRenderTexture&) = delete;

    // Null once a script deleted it.
    Texture* getTargetTexture() const { return targetTexture.get(); }
    // The filter's colour and depth textures; null once a script deleted them.
    Texture* getFilterColorBufferTexture() const { return filterColorBufferTexture.get(); }
    Texture* getFilterZBufferTexture() const { return filterZBufferTexture.get(); }
    // Null once deleted.
    Scene* getTargetScene() const { return targetScene.get(); }
    Camera* getTargetCamera() const { return targetCamera.get(); }
    // Nothing.
    void drawScreen() {}

    // Whether the scene, the camera and the four textures still exist.
    bool targetsAlive() const;

protected:
    Watched<Texture> filterColorBufferTexture;
    Watched<Texture> filterZBufferTexture;
    Watched<Texture> depthTexture;
    Watched<Texture> targetTexture;
    Watched<Scene> targetScene;
    Watched<Camera> targetCamera;

private:
    // The calls in progress on this render texture (its scene's update); ended first thing in the
    // destructor.
    friend class LifeMark;
    LifeMarks lifeMarks;
};

} // namespace Facet

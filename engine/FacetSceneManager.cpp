/*
 * Keeps every live manager in a registry so the static destroy notifications reach each one, and
 * erases list entries through ListWalks so a loop in Update or UpdateVirtual that is in progress
 * stays on the right element when the list shrinks under it. Each frame loop reads its list by
 * index, checks the size again on every step and advances the position before calling into a
 * scene. Additions and removals made during a scene's update are therefore seen as the list then
 * stands.
 */
#include "FacetSceneManager.h"

#include <algorithm>

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetLogger.h"
#include "FacetRenderer.h"
#include "FacetScene.h"
#include "FacetSceneRenderTexture.h"
#include "FacetTexture.h"

namespace Facet {

SceneManager::SceneManager() {
    // Registered at once, so sceneDestroyed and renderTextureDestroyed also reach managers a
    // script made.
    LiveObjects<SceneManager>::enter(this);
}

SceneManager::~SceneManager() {
    // Leaving the registry before the scenes are deleted means their destroy notifications go only
    // to the other live managers.
    LiveObjects<SceneManager>::leave(this);
    // Each scene's destructor removes it from scenes, so the walk goes over a copy; a scene listed
    // twice is deleted once.
    std::vector<Scene*> listed = scenes;
    std::vector<Scene*> deleted;
    for (Scene* scene : listed) {
        // Null entries are skipped, and the deleted list catches a scene that addScene appended
        // twice. Example: [A, B, A] deletes A and B once each.
        if (!scene || std::find(deleted.begin(), deleted.end(), scene) != deleted.end()) continue;
        deleted.push_back(scene);
        delete scene;
    }
    scenes.clear();
    // Render textures are only forgotten, as they are borrowed.
    renderTextures.clear();
}

void SceneManager::addScene(Scene* scene) {
    scenes.push_back(scene);
}

void SceneManager::removeScene(Scene* scene) {
    Logger::log("Removing scene\n");
    sceneWalks.eraseAll(scenes, scene);
}

void SceneManager::sceneDestroyed(Scene* scene) {
    Logger::log("Removing scene\n");
    for (SceneManager* manager : LiveObjects<SceneManager>::all())
        manager->sceneWalks.eraseAll(manager->scenes, scene);
}

void SceneManager::renderTextureDestroyed(SceneRenderTexture* renderTexture) {
    for (SceneManager* manager : LiveObjects<SceneManager>::all())
        manager->unregisterRenderTexture(renderTexture);
}

void SceneManager::registerRenderTexture(SceneRenderTexture* renderTexture) {
    renderTextures.push_back(renderTexture);
}

void SceneManager::unregisterRenderTexture(SceneRenderTexture* renderTexture) {
    renderTextureWalks.eraseAll(renderTextures, renderTexture);
}

void SceneManager::Update() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer) return;
    // The walk registers its position with sceneWalks, so an erase during a scene's update keeps
    // the position on the scene that comes next.
    for (ListWalk walk(sceneWalks, 0); walk.position < scenes.size();) {
        Scene* scene = scenes[walk.position++];
        if (!scene->isEnabled() || scene->isVirtual()) continue;
        // Each scene starts from an identity matrix, so one scene's transforms do not carry into
        // the next.
        renderer->loadIdentity();
        // A listener reached from the update (a physics scene's contact report) may delete the scene.
        std::weak_ptr<const void> alive = scene->getLifetime();
        scene->Update();
        // A deleted scene must not be touched again; the walk, already kept right by its erase,
        // simply goes on.
        if (alive.expired()) continue;
        Camera* camera = scene->getActiveCamera();
        // A camera with a filter shader draws the scene through its filter itself; otherwise the
        // scene renders normally.
        if (camera && camera->hasFilterShader()) {
            camera->drawFilter();
        } else {
            scene->Render();
        }
    }
}

void SceneManager::UpdateVirtual() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer) return;
    for (ListWalk walk(renderTextureWalks, 0); walk.position < renderTextures.size();) {
        SceneRenderTexture* renderTexture = renderTextures[walk.position++];
        // The scene and the camera are borrowed: one that was destroyed leaves nothing to draw.
        if (!renderTexture->targetsAlive()) continue;
        Texture* target = renderTexture->getTargetTexture();
        Scene* scene = renderTexture->getTargetScene();
        Camera* camera = renderTexture->getTargetCamera();
        // The viewport takes the target's size so the scene fills the texture; it is restored once
        // after the loop.
        renderer->setViewportSize(target->getWidth(), target->getHeight());
        renderer->loadIdentity();
        if (scene->isVirtual()) {
            // A listener reached from the update may delete the render texture, its scene or its camera.
            LifeMark mark(renderTexture);
            scene->Update();
            // mark.alive covers the render texture itself and targetsAlive its borrowed scene and
            // camera; both must hold before any of them is used again.
            if (!mark.alive || !renderTexture->targetsAlive()) continue;
        }
        if (camera->hasFilterShader()) {
            camera->drawFilter(target, target->getWidth(), target->getHeight(),
                               renderTexture->getFilterColorBufferTexture(),
                               renderTexture->getFilterZBufferTexture());
        } else {
            renderer->bindFrameBufferTexture(target);
            scene->Render(camera);
            renderer->unbindFramebuffers();
        }
        renderer->clearScreen();
        renderer->loadIdentity();
    }
    // The renderer's own resolution is given back for the screen pass in Update.
    renderer->setViewportSize(renderer->getXRes(), renderer->getYRes());
}

void SceneManager::updateRenderTextures(Scene* scene) {
    (void)scene;
}

} // namespace Facet

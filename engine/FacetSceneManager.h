// Keeps the 3D scenes and the render textures: every frame the core services have it render the
// off-screen scenes into their textures (UpdateVirtual, before the screen is cleared), then draw the
// enabled, non-virtual scenes (Update). The core services own the one scene manager. Scenes and render
// textures add and remove themselves when they are made and destroyed.
//
// Ownership: the scenes still listed are deleted with the manager; render textures are borrowed. A
// scene or render texture that is destroyed leaves every live scene manager, a manager a script made
// included.
#pragma once

#include <vector>

#include "FacetLifetime.h"

namespace Facet {

class Scene;
class SceneRenderTexture;

class SceneManager {
public:
    SceneManager();
    // Deletes every scene still listed.
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Appends; no duplicate check.
    void addScene(Scene* scene);
    // Logs "Removing scene", then erases every occurrence; never deletes.
    void removeScene(Scene* scene);
    void registerRenderTexture(SceneRenderTexture* renderTexture);
    // Erases every occurrence; never deletes.
    void unregisterRenderTexture(SceneRenderTexture* renderTexture);
    // Called by the destructors: logs "Removing scene" (for a scene), then every live scene manager
    // erases every occurrence from its list.
    static void sceneDestroyed(Scene* scene);
    static void renderTextureDestroyed(SceneRenderTexture* renderTexture);

    // Renders each render texture's scene through its camera into its texture (through the camera's
    // post filter when it has one), updating a virtual scene first; a render texture whose scene or
    // camera was destroyed is skipped. A scene's update may make or delete render textures, scenes and
    // cameras: what it deleted is not drawn, and the walk goes on with the render texture after the
    // one updated, as the list then stands. Then the viewport is set back to the renderer's resolution.
    virtual void UpdateVirtual();
    // Updates and renders each enabled, non-virtual scene (through its active camera's post filter
    // when it has one). An update may make, remove or delete scenes: the walk goes on with the scene
    // after the one updated, as the list then stands.
    virtual void Update();
    // Nothing.
    void updateRenderTextures(Scene* scene);

    // Drawn by Update in this order. Taken out of only through removeScene, which keeps the walks
    // over it right.
    std::vector<Scene*> scenes;
    // Borrowed; drawn by UpdateVirtual in this order. Taken out of only through
    // unregisterRenderTexture, which keeps the walks over it right.
    std::vector<SceneRenderTexture*> renderTextures;

private:
    // The walks over scenes and over renderTextures in progress.
    ListWalks sceneWalks;
    ListWalks renderTextureWalks;
};

} // namespace Facet

// Keeps the 3D scenes and the render textures: every frame the core services have it render the
// off-screen scenes into their textures, then draw the visible scenes. The core services own the one
// scene manager. Its lists of scenes and render textures are completed by the 3D scenes' code.
#pragma once

namespace Facet {

class SceneManager {
public:
    SceneManager();
    virtual ~SceneManager();

    // Renders each registered render texture's scene into its texture.
    virtual void UpdateVirtual();
    // Updates and renders each enabled, non-virtual scene.
    virtual void Update();
};

} // namespace Facet

// The scene entity a scene is drawn through: its place in the entity tree gives the view transform
// (it looks down its local -z axis); its fields give the field of view, an orthographic mode, the
// exposure handed to shaders and six frustum planes the scene culls against. A camera can carry a
// post filter: a material whose shaders run as full-screen passes over an image of the scene, drawn
// to the screen or into a render texture. Every scene makes one camera for itself; render textures
// and shadowed spot lights use further cameras.
//
// Ownership: the filter bindings and the two screen textures are owned; the filter material and the
// parent scene are borrowed. A script may delete the filter material or one of its shaders: the camera
// then draws as without a filter.
#pragma once

#include <vector>

#include "FacetLifetime.h"
#include "FacetSceneEntity.h"
#include "FacetString.h"
#include "FacetVector3.h"

namespace Facet {

class Material;
class Scene;
class ShaderBinding;
class Texture;

class Camera : public SceneEntity {
public:
    // Indices of frustumPlanes.
    static constexpr int PLANE_RIGHT = 0;
    static constexpr int PLANE_LEFT = 1;
    static constexpr int PLANE_BOTTOM = 2;
    static constexpr int PLANE_TOP = 3;
    static constexpr int PLANE_FAR = 4;
    static constexpr int PLANE_NEAR = 5;

    explicit Camera(Scene* parentScene);
    // Deletes the filter bindings and the screen textures.
    virtual ~Camera();

    // Handed to the renderer by every later doCameraTransform; until then the renderer's field of
    // view is left alone.
    void setFOV(double fov);
    double getFOV() const { return fov; }
    void setExposureLevel(double level) { exposureLevel = level; }
    double getExposureLevel() const { return exposureLevel; }
    void setOrthoMode(bool mode, double orthoSizeX = 1.0, double orthoSizeY = 1.0);
    bool getOrthoMode() const { return orthoMode; }
    double getOrthoSizeX() const { return orthoSizeX; }
    double getOrthoSizeY() const { return orthoSizeY; }
    void setParentScene(Scene* scene);
    // Null once the scene is deleted: the camera may outlive the scene it was made for.
    Scene* getParentScene() const { return parentScene.get(); }

    // Field of view (when set), exposure, then the camera matrix and the inverse world matrix onto the
    // renderer's model-view matrix.
    void doCameraTransform();
    // The six planes of the renderer's current model-view times projection, normalised.
    void buildFrustrumPlanes();
    // False when the sphere lies on the outer side of a plane (touching from outside counts as
    // outside); always true with frustumCulling off.
    bool isSphereInFrustrum(Vector3 center, double radius) const;
    // The sphere of the entity's stored position and getBBoxRadius.
    bool canSee(SceneEntity* entity) const;

    // Installs the material (not null, with at least one shader and none deleted) as post filter: one
    // new binding per shader, replacing those of an earlier filter; the first reads the scene image as
    // "screenColorBuffer" and "screenDepthBuffer"; every one reads "exposure". The screen textures
    // are made once, at the surface size.
    void createPostFilter(Material* material);
    // The material of that name from the resource manager; nothing when there is none.
    void setPostFilter(const String& materialName);
    // Bindings and textures stay.
    void removePostFilter();
    // False once the filter material or one of its shaders was deleted.
    bool hasFilterShader() const;
    // Null once deleted.
    Material* getScreenShaderMaterial() const { return screenShaderMaterial.get(); }
    // Rebinds "FacetLight0ZBuffer" on every filter binding.
    void setLightDepthTexture(Texture* texture);
    // Renders the parent scene through this camera into the colour source (or the camera's own
    // screen texture when targetTexture is null), then runs the filter passes; the last pass draws
    // into targetTexture, or onto the screen when it is null. Nothing without a filter material; the
    // scene is left out once it has been destroyed. When drawing the scene deletes the camera or a
    // texture given, the framebuffer is unbound and no pass is drawn.
    void drawFilter(Texture* targetTexture = nullptr, double targetTextureWidth = 0.0,
                    double targetTextureHeight = 0.0, Texture* targetColorTexture = nullptr,
                    Texture* targetZTexture = nullptr);

    // With false every sphere counts as visible.
    bool frustumCulling;

protected:
    // Both 0 until setOrthoMode.
    double orthoSizeX;
    double orthoSizeY;
    double exposureLevel;
    bool orthoMode;
    // Degrees.
    double fov;
    // (a, b, c, d) of each plane, in the order of the PLANE_ constants; 0 until buildFrustrumPlanes.
    double frustumPlanes[6][4];
    // Borrowed.
    Watched<Scene> parentScene;
    bool fovChanged;
    // Borrowed from the resource manager; forgotten once deleted.
    Watched<Material> screenShaderMaterial;
    // Owned.
    Texture* screenColorTexture;
    Texture* screenDepthTexture;
    // Owned, one per shader of the filter material.
    std::vector<ShaderBinding*> filterShaderBindings;
    bool postFilterActive;
};

} // namespace Facet

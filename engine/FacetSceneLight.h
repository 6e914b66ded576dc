// A scene entity that lights its scene. The scene reads its world position, its direction (its local
// -z axis), colours, attenuation, intensity and spotlight settings every frame and hands them to the
// renderer. A spot light can cast shadows: it then owns a depth texture and a child camera, renders the
// scene's shadow casters into the texture from its own point of view during the scene's light pass,
// and hands the renderer the matrix that maps scene points into the depth map. A light draws nothing;
// for culling it counts as a small box at its position.
//
// Ownership: the shadow camera (a child of the light), the depth texture and the culling box are owned
// and released with the light; the parent scene is borrowed. A script may still delete the depth
// texture it reads with getZBufferTexture: the light forgets it, casts no shadow, and makes a new one
// when shadows are enabled again.
#pragma once

#include "FacetColor.h"
#include "FacetLifetime.h"
#include "FacetMatrix4.h"
#include "FacetSceneEntity.h"

namespace Facet {

class Camera;
class Mesh;
class Scene;
class Texture;

class SceneLight : public SceneEntity {
public:
    // type 0 area light, 1 spot light. The light is not added to the scene: Scene::addLight does that.
    SceneLight(int type, Scene* parentScene, double intensity, double constantAttenuation = 1.0,
               double linearAttenuation = 1.0, double quadraticAttenuation = 1.0);
    // Writes "Destroying scene light..." to standard output; releases the shadow camera, the depth
    // texture and the culling box.
    virtual ~SceneLight();

    void setIntensity(double newIntensity) { intensity = newIntensity; }
    double getIntensity() const { return intensity; }
    void setAttenuation(double constant, double linear, double quadratic);
    double getConstantAttenuation() const { return constantAttenuation; }
    double getLinearAttenuation() const { return linearAttenuation; }
    double getQuadraticAttenuation() const { return quadraticAttenuation; }
    int getType() const { return type; }
    int getLightType() const { return type; }
    void setLightImportance(int newImportance) { lightImportance = newImportance; }
    int getLightImportance() const { return lightImportance; }

    // r, g, b of lightColor; its alpha stays.
    void setDiffuseLightColor(double r, double g, double b);
    void setSpecularLightColor(double r, double g, double b, double a);
    // r, g, b of lightColor (alpha stays) and all four of specularLightColor.
    void setLightColor(double r, double g, double b, double a = 1.0);
    // Stores the cutoff and, as the spotlight exponent, the cosine threshold
    // cos(cutoff in radians) - 0.02 * exponent that the shaders compare against.
    void setSpotlightProperties(double cutoff, double exponent);
    double getSpotlightCutoff() const { return spotlightCutoff; }
    double getSpotlightExponent() const { return spotlightExponent; }

    // On: makes the depth texture (resolution x resolution, remade when the resolution changes or when
    // it was deleted elsewhere) and the shadow camera (as a child of the light, once while it lives: a
    // script may delete it, and then the next call makes another). Off: only the flag; camera and
    // texture stay.
    void enableShadows(bool val, double resolution = 256.0);
    // Degrees.
    void setShadowMapFOV(double fov) { shadowMapFOV = fov; }
    bool areShadowsEnabled() const { return shadowsEnabled; }
    // The light's own depth texture; null before shadows are enabled and once it was deleted elsewhere.
    Texture* getZBufferTexture() const { return zBufferTexture.get(); }
    // Model-view times projection of the last depth pass.
    Matrix4& getLightViewMatrix() { return lightViewMatrix; }

    // Draws the scene's shadow casters through the shadow camera into the depth texture and records
    // lightViewMatrix. The target bound before is left as it was drawn, and the renderer's viewport and
    // field of view are given back. Nothing while the light has no depth texture or camera.
    void renderDepthMap(Scene* scene);

    // Nothing: a light has no debug entity.
    void enableDebugDraw(bool val);
    // Draws nothing.
    void Render() override;

    Color specularLightColor;
    Color lightColor;

protected:
    // The cosine threshold stored by setSpotlightProperties.
    double spotlightExponent;
    // Degrees.
    double spotlightCutoff;
    int lightImportance;
    double constantAttenuation;
    double linearAttenuation;
    double quadraticAttenuation;
    int type;
    double intensity;
    // Owned; a child of the light. Null until shadows are first enabled, and once a script deleted it
    // (it is reachable as the light's child).
    Watched<Camera> spotCamera;
    // Owned, released through the renderer. Null until shadows are first enabled, and once a script
    // deleted it.
    Watched<Texture> zBufferTexture;
    // Borrowed: the scene the shadow camera is made for; null once deleted.
    Watched<Scene> parentScene;
    Matrix4 lightViewMatrix;
    // Side length of the depth texture and of the depth pass viewport; 0 until shadows are enabled.
    double shadowMapRes;
    // Degrees.
    double shadowMapFOV;
    bool shadowsEnabled;
    // Owned; the light's extent for culling, never drawn.
    Mesh* lightShape;

private:
    // The side length zBufferTexture was made with.
    int zBufferSize;
};

} // namespace Facet

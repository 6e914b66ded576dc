#include "FacetSceneLight.h"

#include <cstdio>

namespace Facet {

SceneLight::SceneLight(int type, Scene* parentScene, double intensity, double constantAttenuation,
                       double linearAttenuation, double quadraticAttenuation)
    : specularLightColor(1.0, 1.0, 1.0, 1.0), lightColor(1.0, 1.0, 1.0, 1.0),
      spotlightExponent(0.7640444436317502), spotlightCutoff(40.0), lightImportance(0),
      constantAttenuation(constantAttenuation), linearAttenuation(linearAttenuation),
      quadraticAttenuation(quadraticAttenuation), type(type), intensity(intensity), spotCamera(nullptr),
      zBufferTexture(nullptr), parentScene(parentScene), shadowMapRes(0.0), shadowMapFOV(60.0),
      shadowsEnabled(false), lightShape(nullptr), zBufferSize(0) {
    depthWrite = false;
}

SceneLight::~SceneLight() {
    std::printf("Destroying scene light...\n");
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
    (void)cutoff;
    (void)exponent;
}

void SceneLight::enableShadows(bool val, double resolution) {
    (void)val;
    (void)resolution;
}

void SceneLight::renderDepthMap(Scene* scene) {
    (void)scene;
}

void SceneLight::enableDebugDraw(bool val) {
    (void)val;
}

void SceneLight::Render() {}

} // namespace Facet

#include "FacetScene.h"

#include <algorithm>
#include <utility>

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetRenderer.h"
#include "FacetSceneEntity.h"
#include "FacetSceneLight.h"
#include "FacetSceneManager.h"
#include "FacetSceneMesh.h"

namespace Facet {

namespace {

// The 32-bit float 0.13 widened, as the default clear colour's grey.
const double DEFAULT_CLEAR_GREY = static_cast<double>(0.13f);

Renderer* servicesRenderer() {
    return CoreServices::getInstance()->getRenderer();
}

// Every scene alive, so that a scene entity deleted while still listed can be taken out of the scenes
// that name it, with the walks over them in progress.
struct LiveScenes {
    std::vector<Scene*> list;
    ListWalks walks;
};

LiveScenes& liveScenes() {
    // Never destroyed: a scene of static storage may outlive any other static at exit.
    static auto* scenes = new LiveScenes();
    return *scenes;
}

// Erases every entry of the list that is the entity; the entries are converted to scene entities, so
// the entity itself is only compared by address.
template <class T> void eraseEntity(std::vector<T*>& list, const SceneEntity* entity) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [entity](T* entry) { return static_cast<SceneEntity*>(entry) == entity; }),
               list.end());
}

} // namespace

Scene::Scene() : Scene(false) {}

Scene::Scene(bool virtualScene)
    : useClearColor(false), enabled(true), ownsChildren(false), ownsCamera(true), hasLightmaps(false),
      virtualScene(virtualScene), defaultCamera(nullptr), activeCamera(nullptr), lightingEnabled(false),
      fogEnabled(false), fogMode(0), fogDensity(0), fogStartDepth(0), fogEndDepth(0) {
    defaultCamera = new Camera(this);
    activeCamera = defaultCamera;
    clearColor.setColor(DEFAULT_CLEAR_GREY, DEFAULT_CLEAR_GREY, DEFAULT_CLEAR_GREY, 1.0);
    ambientColor.setColor(0.0, 0.0, 0.0, 1.0);
    liveScenes().list.push_back(this);
    if (!virtualScene) CoreServices::getInstance()->getSceneManager()->addScene(this);
}

Scene::~Scene() {
    // Out first: the entities deleted below must not find themselves in this scene, and a derived
    // scene's part is already gone.
    LiveScenes& live = liveScenes();
    live.walks.eraseAll(live.list, this);

    // The default camera may also stand in entities; then it is deleted there, and only once.
    std::weak_ptr<const void> cameraLifetime;
    if (defaultCamera) cameraLifetime = defaultCamera->getLifetime();
    if (ownsChildren) {
        std::vector<SceneEntity*> owned;
        owned.swap(entities);
        listings.clear();
        Entity::deleteOwned(owned);
    }
    SceneManager::sceneDestroyed(this);
    if (ownsCamera && defaultCamera && !cameraLifetime.expired()) delete defaultCamera;
}

void Scene::addEntity(SceneEntity* entity) {
    entity->setRenderer(servicesRenderer());
    listEntity(entity);
}

void Scene::listEntity(SceneEntity* entity) {
    entities.push_back(entity);
    listings[entity]++;
}

void Scene::addChild(SceneEntity* entity) {
    addEntity(entity);
}

void Scene::removeEntity(SceneEntity* entity) {
    auto it = std::find(entities.begin(), entities.end(), entity);
    if (it != entities.end()) eraseEntityAt(static_cast<size_t>(it - entities.begin()), false);
}

void Scene::removeEntities(const std::unordered_set<const SceneEntity*>& gone) {
    // In one pass; each erased entity is reported at the position it would have had, had the ones
    // before it been erased one by one, so that the walks move back by the erased ones before them.
    size_t kept = 0;
    for (size_t i = 0; i < entities.size(); i++) {
        SceneEntity* entity = entities[i];
        if (gone.count(entity)) {
            listings.erase(entity);
            entityWalks.erased(kept);
        } else {
            entities[kept++] = entity;
        }
    }
    entities.resize(kept);
}

void Scene::eraseEntityAt(size_t index, bool deleted) {
    SceneEntity* entity = entities[index];
    auto listing = listings.find(entity);
    if (listing != listings.end() && --listing->second == 0) listings.erase(listing);
    if (deleted)
        entityWalks.erase(entities, index);
    else
        entityWalks.erase(entities, index, [entity] { return Watched<SceneEntity>(entity); });
}

void Scene::entityDestroyed(SceneEntity* entity) {
    // A scene's hook may delete records whose own entities report here in turn, or delete scenes.
    LiveScenes& live = liveScenes();
    for (ListWalk walk(live.walks, 0); walk.position < live.list.size();)
        live.list[walk.position++]->entityGone(entity);
}

void Scene::entityGone(SceneEntity* entity) {
    // From the back, so that each erased position is still right for the walks.
    if (listings.count(entity)) {
        for (size_t i = entities.size(); i-- > 0;) {
            if (entities[i] == entity) eraseEntityAt(i, true);
        }
    }
    eraseEntity(lights, entity);
    eraseEntity(staticGeometry, entity);
    eraseEntity(customEntities, entity);
    if (defaultCamera && static_cast<SceneEntity*>(defaultCamera) == entity) defaultCamera = nullptr;
    if (activeCamera && static_cast<SceneEntity*>(activeCamera) == entity) activeCamera = nullptr;
}

void Scene::addLight(SceneLight* light) {
    lights.push_back(light);
    addEntity(light);
}

void Scene::removeLight(SceneLight* light) {
    removeEntity(light);
    auto it = std::find(lights.begin(), lights.end(), light);
    if (it != lights.end()) lights.erase(it);
}

SceneLight* Scene::getLight(int index) const {
    if (index < 0 || index >= getNumLights()) return nullptr;
    return lights[index];
}

SceneLight* Scene::getNearestLight(Vector3 position) const {
    (void)position;
    return lights.empty() ? nullptr : lights[0];
}

SceneMesh* Scene::getStaticGeometry(int index) const {
    if (index < 0 || index >= getNumStaticGeometry()) return nullptr;
    return staticGeometry[index];
}

SceneEntity* Scene::getEntity(int index) const {
    if (index < 0 || index >= getNumEntities()) return nullptr;
    return entities[index];
}

void Scene::enableLighting(bool enable) {
    lightingEnabled = enable;
    if (Renderer* renderer = servicesRenderer()) renderer->enableLighting(enable);
}

void Scene::setFogProperties(int fogMode, Color color, double density, double startDepth, double endDepth) {
    this->fogMode = fogMode;
    fogColor.setColor(color.r, color.g, color.b, color.a);
    fogDensity = density;
    fogStartDepth = startDepth;
    fogEndDepth = endDepth;
}

void Scene::Update() {}

void Scene::renderIfVisible(SceneEntity* entity, Camera* camera) {
    const double radius = entity->getBBoxRadius();
    // A radius that is zero, negative or not a number skips the test.
    if (radius > 0 && !camera->isSphereInFrustrum(entity->getPosition(), radius)) return;
    entity->transformAndRender();
}

void Scene::Render(Camera* camera) {
    const bool throughActiveCamera = !camera;
    if (throughActiveCamera) camera = activeCamera;
    if (!camera) return;
    Renderer* renderer = servicesRenderer();

    // An entity's Update may add entities, or remove or delete listed ones (itself too): the walk goes
    // on with the entity after the one updated, as the list then stands, and an entity taken out by
    // its own update gets no matrix update. One taken out after its update and put back (to the end)
    // is not updated again, only brought up to date for drawing. It may delete the camera too.
    LifeMark cameraMark(camera);
    {
        BasicListWalk walk(entityWalks, 0, entities.size());
        while (walk.position < entities.size()) {
            const size_t index = walk.position++;
            SceneEntity* entity = entities[index];
            if (walk.memberCameBack(index, entity)) {
                entity->updateEntityMatrix();
                continue;
            }
            entity->doUpdates();
            if (walk.position > 0 && entities[walk.position - 1] == entity) entity->updateEntityMatrix();
        }
    }
    // The updates may have deleted the active camera, which clears it, or the camera given.
    if (throughActiveCamera)
        camera = activeCamera;
    else if (!cameraMark.alive)
        camera = nullptr;
    if (!camera) return;
    camera->rebuildTransformMatrix();

    if (useClearColor) renderer->setClearColor(clearColor.r, clearColor.g, clearColor.b);
    renderer->setAmbientColor(ambientColor.r, ambientColor.g, ambientColor.b);
    renderer->clearLights();
    renderLights(renderer);

    if (camera->getOrthoMode()) renderer->_setOrthoMode(camera->getOrthoSizeX(), camera->getOrthoSizeY());
    camera->doCameraTransform();
    camera->buildFrustrumPlanes();

    renderer->enableFog(fogEnabled);
    renderer->setFogProperties(fogMode, fogColor, fogEnabled ? fogDensity : 0.0, fogStartDepth, fogEndDepth);

    for (size_t i = 0; i < entities.size(); i++) renderIfVisible(entities[i], camera);

    if (camera->getOrthoMode()) renderer->setPerspectiveMode();
}

void Scene::renderLights(Renderer* renderer) {
    // Maps the light's clip space (-1..1) to depth map coordinates and depth (0..1).
    Matrix4 bias;
    bias.m[0][0] = 0.5;
    bias.m[1][1] = 0.5;
    bias.m[2][2] = 0.5;
    bias.m[3][0] = 0.5;
    bias.m[3][1] = 0.5;
    bias.m[3][2] = 0.5;

    for (size_t i = 0; i < lights.size(); i++) {
        SceneLight* light = lights[i];
        if (!light->enabled) continue;

        const Matrix4 world = light->getConcatenatedMatrix();
        // (0, 0, -1) through the rotation part alone.
        Vector3 direction(-world.m[2][0], -world.m[2][1], -world.m[2][2]);
        direction.Normalize();

        Matrix4 textureMatrix;
        Matrix4* textureMatrixArg = nullptr;
        Texture* shadowTexture = nullptr;
        if (light->areShadowsEnabled() && light->getType() == 1 /* spot light */) {
            light->renderDepthMap(this);
            textureMatrix = light->getLightViewMatrix() * bias;
            textureMatrixArg = &textureMatrix;
            shadowTexture = light->getZBufferTexture();
        }

        Vector3 position = light->getPosition();
        if (Entity* parent = light->getParentEntity()) position = parent->getConcatenatedMatrix() * position;

        renderer->addLight(light->getLightImportance(), position, direction, light->getType(),
                           light->lightColor, light->specularLightColor, light->getConstantAttenuation(),
                           light->getLinearAttenuation(), light->getQuadraticAttenuation(),
                           light->getIntensity(), light->getSpotlightCutoff(), light->getSpotlightExponent(),
                           light->areShadowsEnabled(), textureMatrixArg, shadowTexture);
    }
}

void Scene::RenderDepthOnly(Camera* camera) {
    Renderer* renderer = servicesRenderer();
    renderer->cullFrontFaces(true);
    camera->rebuildTransformMatrix();
    camera->doCameraTransform();
    camera->buildFrustrumPlanes();
    renderer->setTexture(nullptr);
    renderer->enableShaders(false);
    for (size_t i = 0; i < entities.size(); i++) {
        if (entities[i]->castShadows) renderIfVisible(entities[i], camera);
    }
    renderer->enableShaders(true);
    renderer->cullFrontFaces(false);
}

SceneEntity* Scene::getEntityAtScreenPosition(double x, double y) {
    for (SceneEntity* entity : entities) {
        if (entity->testMouseCollision(x, y)) return entity;
    }
    return nullptr;
}

SceneEntity* Scene::getCustomEntityByType(const String& type) const {
    for (SceneEntity* entity : customEntities) {
        if (entity->custEntityType == type) return entity;
    }
    return nullptr;
}

std::vector<SceneEntity*> Scene::getCustomEntitiesByType(const String& type) const {
    std::vector<SceneEntity*> found;
    for (SceneEntity* entity : customEntities) {
        if (entity->custEntityType == type) found.push_back(entity);
    }
    return found;
}

void Scene::generateLightmaps(double lightMapRes, double lightMapQuality, int numRadPasses) {
    (void)lightMapRes;
    (void)lightMapQuality;
    (void)numRadPasses;
}

void Scene::loadCollisionChild(SceneEntity* entity, bool autoCollide, int type) {
    (void)entity;
    (void)autoCollide;
    (void)type;
}

} // namespace Facet

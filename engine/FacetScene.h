// A 3D world: an ordered list of top-level scene entities, a list of lights, a default camera and an
// active camera, clear, ambient and fog settings, and the meshes and custom entities of a scene file.
// A scene registers with the services' scene manager when made (unless virtual) and unregisters when
// destroyed; every frame the manager has each enabled, non-virtual scene update and draw itself, and a
// virtual scene is drawn only into render textures. Render updates the entity tree, hands the lights
// to the renderer (a shadowed spot light renders its depth map there), sets up camera and fog, and
// draws every top-level entity whose bounding sphere passes the camera's frustum test.
//
// Ownership: entities, lights and scene-file meshes are borrowed unless ownsChildren is set, in which
// case destroying the scene deletes each entry of entities once; customEntities are always borrowed;
// the default camera is owned while ownsCamera is set; the active camera is borrowed. A scene entity
// deleted while a scene still names it leaves every list of every live scene (entityDestroyed).
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "FacetColor.h"
#include "FacetEventDispatcher.h"
#include "FacetLifetime.h"
#include "FacetString.h"
#include "FacetVector3.h"

// The file layer's handle stands outside the engine's namespace.
class OSFILE;

namespace Facet {

class Camera;
class Renderer;
class SceneEntity;
class SceneLight;
class SceneMesh;

class Scene : public EventDispatcher {
public:
    // Fog modes handed to the renderer; any other value is linear fog.
    static constexpr int FOG_LINEAR = 0;
    static constexpr int FOG_EXP = 1;
    static constexpr int FOG_EXP2 = 2;

    // A non-virtual scene, registered with the scene manager.
    Scene();
    // Registers with the scene manager only when virtualScene is false.
    explicit Scene(bool virtualScene);
    // Leaves the live scenes first, then deletes the entities when ownsChildren is set (each once, and
    // none that an earlier deletion took with it), unregisters from the scene manager, deletes the
    // default camera when ownsCamera is set.
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Gives the entity the services' renderer (its whole subtree) and appends it; no duplicate
    // check, and the entity's parent is not touched.
    void addEntity(SceneEntity* entity);
    void addChild(SceneEntity* entity);
    // Erases the first occurrence; never deletes.
    virtual void removeEntity(SceneEntity* entity);
    // Erases every occurrence of every entity of the set from the entities in one pass (the others
    // keep their order); never deletes, and derived scenes keep what they hold for them.
    void removeEntities(const std::unordered_set<const SceneEntity*>& gone);

    // Called by a scene entity's destructor: every live scene forgets the entity (entityGone), so an
    // entity deleted while still listed is never updated, drawn, lit through or stepped again.
    static void entityDestroyed(SceneEntity* entity);

    // Appends to lights and, with the services' renderer, to entities.
    void addLight(SceneLight* light);
    // Out of entities (one occurrence, through removeEntity) and out of lights (the first).
    void removeLight(SceneLight* light);
    int getNumLights() const { return static_cast<int>(lights.size()); }
    // Null when index is outside the list.
    SceneLight* getLight(int index) const;
    // The first light, whatever the position; null without lights.
    SceneLight* getNearestLight(Vector3 position) const;

    int getNumStaticGeometry() const { return static_cast<int>(staticGeometry.size()); }
    // Null when index is outside the list.
    SceneMesh* getStaticGeometry(int index) const;
    int getNumEntities() const { return static_cast<int>(entities.size()); }
    // Null when index is outside the list.
    SceneEntity* getEntity(int index) const;

    Camera* getDefaultCamera() const { return defaultCamera; }
    Camera* getActiveCamera() const { return activeCamera; }
    // Null allowed: Render without a camera then draws nothing.
    void setActiveCamera(Camera* camera) { activeCamera = camera; }

    // Stores the flag and hands it to the renderer at once.
    void enableLighting(bool enable);
    // Applied at the next Render.
    void enableFog(bool enable) { fogEnabled = enable; }
    void setFogProperties(int fogMode, Color color, double density, double startDepth, double endDepth);

    // Only the flag: registration with the scene manager does not change.
    void setVirtual(bool val) { virtualScene = val; }
    bool isVirtual() const { return virtualScene; }
    void setEnabled(bool val) { enabled = val; }
    bool isEnabled() const { return enabled; }

    // Per-frame logic of derived scenes; nothing here.
    virtual void Update();
    // Updates the entities, hands over lights, camera and fog and draws what the camera's frustum
    // holds, through camera, else the active camera; nothing when both are null.
    virtual void Render(Camera* camera = nullptr);
    // Draws the shadow casters through camera (not null) with front faces culled and shaders off,
    // for a light's depth map; nothing is updated.
    virtual void RenderDepthOnly(Camera* camera);

    // The first entity whose testMouseCollision answers true; null when none does.
    SceneEntity* getEntityAtScreenPosition(double x, double y);
    // The first custom entity of that type name; null when none.
    SceneEntity* getCustomEntityByType(const String& type) const;
    // A new list of every custom entity of that type name, in list order.
    std::vector<SceneEntity*> getCustomEntitiesByType(const String& type) const;
    // Nothing.
    void generateLightmaps(double lightMapRes, double lightMapQuality, int numRadPasses);
    // Hands a mesh of a scene file to collision code; nothing here.
    virtual void loadCollisionChild(SceneEntity* entity, bool autoCollide = false, int type = 0);

    // The scene file: reads a file into this scene (adding to what it holds), writes the scene-file
    // objects back. False with a log line when the file cannot be read or written.
    bool loadScene(const String& fileName);
    bool saveScene(const String& fileName);
    // One string of the scene file: a 32-bit length, then the bytes; cut at the first zero byte.
    static String readString(OSFILE* inFile);
    // False with a log line, writing nothing, for a string the reader could not read back.
    bool writeString(const String& str, OSFILE* outFile);
    // The entity's position (x, y, z) and rotation quaternion (w, x, y, z) as seven 64-bit floats.
    void writeEntityMatrix(SceneEntity* entity, OSFILE* outFile);

    // Whether the bytes [part, part + bytes) of this scene are noted for tweens, and noting them
    // (TargetNote): scripts tween its colours by address.
    bool targetsNoted(const void* part, size_t bytes) const { return targetNote.covers(this, part, bytes); }
    void noteTargets(const void* part, size_t bytes) { targetNote.note(this, part, bytes, getLifetime()); }

    Color clearColor;
    bool useClearColor;
    Color ambientColor;
    Color fogColor;
    bool enabled;
    bool ownsChildren;
    bool ownsCamera;

protected:
    // Takes every occurrence of the entity out of the entities, lights, static geometry and custom
    // entities, and clears the default or active camera when it is the entity; deletes nothing. A
    // derived scene first drops what it keeps for the entity, then calls this. It runs while the
    // entity is being destroyed: only its address may be used.
    virtual void entityGone(SceneEntity* entity);

    // Draws entity when its bounding sphere (stored position, getBBoxRadius) passes camera's frustum
    // test; an entity whose radius is not above 0 is drawn without a test.
    static void renderIfVisible(SceneEntity* entity, Camera* camera);
    // Hands every enabled light to the renderer, rendering the depth map of each shadowed spot light.
    void renderLights(Renderer* renderer);

    // Set by the scene file reader: its meshes carry lightmap indices.
    bool hasLightmaps;
    // Borrowed; also in entities.
    std::vector<SceneLight*> lights;
    // Borrowed; the meshes of a scene file, also in entities.
    std::vector<SceneMesh*> staticGeometry;
    // Borrowed, never updated or drawn: the custom entities of a scene file.
    std::vector<SceneEntity*> customEntities;
    bool virtualScene;
    // Owned while ownsCamera is set.
    Camera* defaultCamera;
    // Borrowed.
    Camera* activeCamera;
    // Top-level entities, updated and drawn in this order.
    std::vector<SceneEntity*> entities;
    bool lightingEnabled;
    bool fogEnabled;
    int fogMode;
    double fogDensity;
    double fogStartDepth;
    double fogEndDepth;

private:
    // Appends to entities, counting the listing.
    void listEntity(SceneEntity* entity);
    // Erases one position of entities, keeping the walks over them right; the walks keep an entity
    // that was taken out (not deleted), so as not to update it again should it be put back.
    void eraseEntityAt(size_t index, bool deleted);

    // How often each entity stands in entities: forgetting a deleted entity that no longer stands
    // there (the bodies of a particle emitter, taken out together) costs no walk over the list.
    std::unordered_map<const SceneEntity*, size_t> listings;

    TargetNote targetNote;
    // The walks over entities in progress (Render's updates).
    BasicListWalks<Watched<SceneEntity>> entityWalks;
};

} // namespace Facet

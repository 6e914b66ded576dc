// The scene file of Scene: reading a whole static scene (colours, meshes with their materials and
// geometry, custom entities, the default camera's transform, and each object's properties) into a
// scene, and writing a scene's meshes and custom entities back in the same layout.
//
// The reader checks every read against what the file still holds, refuses strings longer than the
// layout allows and counts the rest of the file cannot hold, and builds everything aside first: a
// file it refuses leaves the scene exactly as it was. The writer refuses, before it opens the file,
// any string the reader could not give back as it was.
#include "FacetScene.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetEntity.h"
#include "FacetLittleEndian.h"
#include "FacetLogger.h"
#include "FacetMaterial.h"
#include "FacetMesh.h"
#include "FacetResource.h"
#include "FacetResourceManager.h"
#include "FacetSceneEntity.h"
#include "FacetSceneMesh.h"
#include "OSBasics.h"

namespace Facet {

namespace {

// A string of the file holds at most this many bytes.
constexpr int32_t MAX_STRING_BYTES = 1023;

// Object type codes; any other code is a record of position, rotation and type alone.
constexpr int32_t OBJECT_MESH = 0;
constexpr int32_t OBJECT_CAMERA = 2;
constexpr int32_t OBJECT_ENTITY = 3;

// The smallest object record (position, rotation and type) and the smallest property (two empty
// strings): what a count has to leave room for.
constexpr uint64_t MIN_OBJECT_BYTES = 7 * 8 + 4;
constexpr uint64_t MIN_PROPERTY_BYTES = 4 + 4;

// Shape code the reader hands to collision code for a mesh whose "collision" property is "mesh".
constexpr int COLLISION_MESH = 3;

double getDouble(const uint8_t* bytes) {
    uint64_t bits = uint64_t(littleUint32(bytes)) | uint64_t(littleUint32(bytes + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void putUint32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void putDouble(uint8_t* bytes, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; i++) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Reads the items of a scene file from an open file, knowing how many bytes are left when the file
// can say (the embedded meshes move the position, so it is asked again each time).
class SceneReader {
public:
    explicit SceneReader(OSFILE* file) : file(file), end(-1) {
        const int64_t left = bytesToEnd(file);
        if (left >= 0) end = OSBasics::tell(file) + left;
    }

    // Whether that many bytes can still follow; always, when the length is unknown (reads then stop
    // at the end of the file).
    bool fits(uint64_t bytes) const {
        if (end < 0) return true;
        const int64_t position = OSBasics::tell(file);
        return position >= 0 && position <= end && bytesFit(bytes, end - position);
    }

    bool read(uint8_t* out, uint32_t size) {
        return size == 0 || (fits(size) && OSBasics::read(out, size, 1, file) == 1);
    }

    bool readInt32(int32_t& out) {
        uint8_t bytes[4];
        if (!read(bytes, 4)) return false;
        out = static_cast<int32_t>(littleUint32(bytes));
        return true;
    }

    bool readDoubles(double* out, int count) {
        uint8_t bytes[8];
        for (int i = 0; i < count; i++) {
            if (!read(bytes, 8)) return false;
            out[i] = getDouble(bytes);
        }
        return true;
    }

    // A length, then that many bytes; the text ends at its first zero byte. Refuses a length outside
    // 0..MAX_STRING_BYTES or one the rest of the file cannot hold.
    bool readString(String& out, const char*& failure) {
        int32_t length;
        if (!readInt32(length)) {
            failure = "it ends inside a string length";
            return false;
        }
        if (length < 0 || length > MAX_STRING_BYTES) {
            failure = "a string length is outside 0 to 1023";
            return false;
        }
        char text[MAX_STRING_BYTES + 1];
        if (!read(reinterpret_cast<uint8_t*>(text), static_cast<uint32_t>(length))) {
            failure = "it ends inside a string";
            return false;
        }
        text[length] = 0;
        out = String(text);
        return true;
    }

    OSFILE* file;

private:
    int64_t end;
};

// One object record, read but not yet handed to the scene.
struct PendingObject {
    int32_t type = 0;
    double position[3] = {0, 0, 0};
    // w, x, y, z.
    double rotation[4] = {1, 0, 0, 0};
    std::unique_ptr<SceneMesh> mesh;
    String materialName;
    std::unique_ptr<SceneEntity> entity;
    std::vector<EntityProp> props;
};

// Everything a scene file holds, read but not yet handed to the scene.
struct PendingScene {
    double clearColor[3] = {0, 0, 0};
    double ambientColor[3] = {0, 0, 0};
    bool hasLightmaps = false;
    std::vector<PendingObject> objects;
};

bool readProperties(SceneReader& reader, std::vector<EntityProp>& props, const char*& failure) {
    int32_t count;
    if (!reader.readInt32(count)) {
        failure = "it ends inside a property count";
        return false;
    }
    if (count < 0 || !reader.fits(static_cast<uint64_t>(count) * MIN_PROPERTY_BYTES)) {
        failure = "a property count does not fit in the file";
        return false;
    }
    for (int32_t i = 0; i < count; i++) {
        EntityProp prop;
        if (!reader.readString(prop.propName, failure) || !reader.readString(prop.propValue, failure))
            return false;
        props.push_back(prop);
    }
    return true;
}

bool readObject(SceneReader& reader, bool hasLightmaps, PendingObject& object, const char*& failure) {
    if (!reader.readDoubles(object.position, 3) || !reader.readDoubles(object.rotation, 4) ||
        !reader.readInt32(object.type)) {
        failure = "it ends inside an object's transform";
        return false;
    }
    if (object.type == OBJECT_MESH) {
        int32_t lightmapIndex = 0;
        if (hasLightmaps && !reader.readInt32(lightmapIndex)) {
            failure = "it ends inside a lightmap index";
            return false;
        }
        if (!reader.readString(object.materialName, failure)) return false;
        Logger::log("adding mesh (texture: %s)\n", object.materialName.c_str());
        double color[4];
        if (!reader.readDoubles(color, 4)) {
            failure = "it ends inside a mesh colour";
            return false;
        }
        // Triangles until the block says otherwise.
        std::unique_ptr<Mesh> geometry(new Mesh(1));
        if (!geometry->loadFromFile(reader.file)) {
            failure = "a mesh's geometry cannot be read";
            return false;
        }
        object.mesh.reset(new SceneMesh(geometry.release()));
        object.mesh->setColor(color[0], color[1], color[2], color[3]);
        object.mesh->lightmapIndex = lightmapIndex;
    } else if (object.type == OBJECT_ENTITY) {
        Logger::log("loading entity\n");
        String entityType;
        if (!reader.readString(entityType, failure)) return false;
        object.entity.reset(new SceneEntity());
        object.entity->custEntityType = entityType;
    } else if (object.type != OBJECT_CAMERA) {
        return true;
    }
    return readProperties(reader, object.props, failure);
}

bool readScene(SceneReader& reader, PendingScene& scene, const char*& failure) {
    uint8_t flag;
    if (!reader.readDoubles(scene.clearColor, 3) || !reader.readDoubles(scene.ambientColor, 3) ||
        !reader.read(&flag, 1)) {
        failure = "it ends inside the colours";
        return false;
    }
    scene.hasLightmaps = flag == 1;
    int32_t count;
    if (!reader.readInt32(count)) {
        failure = "it ends inside the object count";
        return false;
    }
    if (count < 0 || !reader.fits(static_cast<uint64_t>(count) * MIN_OBJECT_BYTES)) {
        failure = "the object count does not fit in the file";
        return false;
    }
    Logger::log("Loading scene (%d objects)\n", count);
    for (int32_t i = 0; i < count; i++) {
        scene.objects.emplace_back();
        if (!readObject(reader, scene.hasLightmaps, scene.objects.back(), failure)) return false;
    }
    return true;
}

void placeObject(Entity* entity, const PendingObject& object) {
    for (const EntityProp& prop : object.props) entity->entityProps.push_back(prop);
    entity->setPosition(object.position[0], object.position[1], object.position[2]);
    entity->setRotationQuat(object.rotation[0], object.rotation[1], object.rotation[2], object.rotation[3]);
    entity->rebuildTransformMatrix();
}

// Why the reader could not give the string back as it is; null when it could.
const char* unreadableString(const String& str) {
    if (str.length() > static_cast<String::size_type>(MAX_STRING_BYTES))
        return "a string is longer than 1023 bytes";
    if (std::memchr(str.c_str(), 0, str.length())) return "a string holds a zero byte";
    return nullptr;
}

const char* unreadableProperties(const Entity* entity) {
    for (const EntityProp& prop : entity->entityProps) {
        if (const char* failure = unreadableString(prop.propName)) return failure;
        if (const char* failure = unreadableString(prop.propValue)) return failure;
    }
    return nullptr;
}

// Writes the items of a scene file, remembering whether every write went through.
class SceneWriter {
public:
    explicit SceneWriter(OSFILE* file) : file(file), ok(true) {}

    void write(const uint8_t* bytes, uint32_t size) {
        if (ok && size > 0 && OSBasics::write(bytes, size, 1, file) != 1) ok = false;
    }
    void writeInt32(int32_t value) {
        uint8_t bytes[4];
        putUint32(bytes, static_cast<uint32_t>(value));
        write(bytes, 4);
    }
    void writeDouble(double value) {
        uint8_t bytes[8];
        putDouble(bytes, value);
        write(bytes, 8);
    }
    // The caller has made sure the reader can read it back.
    void writeString(const String& str) {
        writeInt32(static_cast<int32_t>(str.length()));
        write(reinterpret_cast<const uint8_t*>(str.c_str()), static_cast<uint32_t>(str.length()));
    }
    void writeTransform(const Entity* entity) {
        Vector3 position = entity->getPosition();
        Quaternion rotation = entity->getRotationQuat();
        writeDouble(position.x);
        writeDouble(position.y);
        writeDouble(position.z);
        writeDouble(rotation.w);
        writeDouble(rotation.x);
        writeDouble(rotation.y);
        writeDouble(rotation.z);
    }
    void writeProperties(const Entity* entity) {
        writeInt32(static_cast<int32_t>(entity->entityProps.size()));
        for (const EntityProp& prop : entity->entityProps) {
            writeString(prop.propName);
            writeString(prop.propValue);
        }
    }

    OSFILE* file;
    bool ok;
};

} // namespace

bool Scene::loadScene(const String& fileName) {
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) {
        Logger::log("Error opening scene file\n");
        return false;
    }
    PendingScene read;
    const char* failure = "";
    SceneReader reader(file);
    const bool complete = readScene(reader, read, failure);
    OSBasics::close(file);
    if (!complete) {
        Logger::log("Could not read scene file %s: %s\n", fileName.c_str(), failure);
        return false;
    }

    clearColor.setColor(read.clearColor[0], read.clearColor[1], read.clearColor[2], 1.0);
    ambientColor.setColor(read.ambientColor[0], read.ambientColor[1], read.ambientColor[2], 1.0);
    hasLightmaps = read.hasLightmaps;
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    ResourceManager* resources = CoreServices::getInstance()->getResourceManager();
    for (PendingObject& object : read.objects) {
        if (object.type == OBJECT_MESH) {
            SceneMesh* mesh = object.mesh.release();
            mesh->setRenderer(renderer);
            listEntity(mesh);
            staticGeometry.push_back(mesh);
            Resource* material = resources->getResource(Resource::RESOURCE_MATERIAL, object.materialName);
            if (material) mesh->setMaterial(static_cast<Material*>(material));
            for (const EntityProp& prop : object.props) mesh->entityProps.push_back(prop);
            object.props.clear();
            if (mesh->getEntityProp("vertexnormals") == "false") mesh->getMesh()->useVertexNormals(false);
            if (mesh->getEntityProp("collision") == "mesh") loadCollisionChild(mesh, false, COLLISION_MESH);
            placeObject(mesh, object);
        } else if (object.type == OBJECT_CAMERA) {
            if (defaultCamera) placeObject(defaultCamera, object);
        } else if (object.type == OBJECT_ENTITY) {
            SceneEntity* entity = object.entity.release();
            customEntities.push_back(entity);
            placeObject(entity, object);
        }
    }
    return true;
}

bool Scene::saveScene(const String& fileName) {
    // Everything is checked before the file is opened, so a refused scene leaves no file half
    // written.
    const char* failure = nullptr;
    for (SceneMesh* mesh : staticGeometry) {
        if (!mesh->getMesh()) failure = "a mesh entity holds no mesh";
        if (!failure && mesh->getMaterial()) failure = unreadableString(mesh->getMaterial()->getName());
        if (!failure) failure = unreadableProperties(mesh);
        if (failure) break;
    }
    for (SceneEntity* entity : customEntities) {
        if (failure) break;
        failure = unreadableString(entity->custEntityType);
        if (!failure) failure = unreadableProperties(entity);
    }
    if (failure) {
        Logger::log("Could not write scene file %s: %s\n", fileName.c_str(), failure);
        return false;
    }

    OSFILE* file = OSBasics::open(fileName, "wb");
    if (!file) {
        Logger::log("Error opening scene file for writing\n");
        return false;
    }
    SceneWriter writer(file);
    writer.writeDouble(clearColor.r);
    writer.writeDouble(clearColor.g);
    writer.writeDouble(clearColor.b);
    writer.writeDouble(ambientColor.r);
    writer.writeDouble(ambientColor.g);
    writer.writeDouble(ambientColor.b);
    const uint8_t flag = hasLightmaps ? 1 : 0;
    writer.write(&flag, 1);
    writer.writeInt32(static_cast<int32_t>(staticGeometry.size() + customEntities.size()));
    for (SceneMesh* mesh : staticGeometry) {
        writer.writeTransform(mesh);
        writer.writeInt32(OBJECT_MESH);
        if (hasLightmaps) writer.writeInt32(mesh->lightmapIndex);
        writer.writeString(mesh->getMaterial() ? mesh->getMaterial()->getName() : String());
        writer.writeDouble(mesh->color.r);
        writer.writeDouble(mesh->color.g);
        writer.writeDouble(mesh->color.b);
        writer.writeDouble(mesh->color.a);
        if (writer.ok && !mesh->getMesh()->saveToFile(file)) writer.ok = false;
        writer.writeProperties(mesh);
    }
    for (SceneEntity* entity : customEntities) {
        writer.writeTransform(entity);
        writer.writeInt32(OBJECT_ENTITY);
        writer.writeString(entity->custEntityType);
        writer.writeProperties(entity);
    }
    const bool closed = OSBasics::close(file) == 0;
    if (!writer.ok || !closed) {
        Logger::log("Could not write scene file %s: a write failed\n", fileName.c_str());
        return false;
    }
    return true;
}

String Scene::readString(OSFILE* inFile) {
    if (!inFile) return String();
    SceneReader reader(inFile);
    String text;
    const char* failure = "";
    if (!reader.readString(text, failure)) {
        Logger::log("Could not read scene string: %s\n", failure);
        return String();
    }
    return text;
}

bool Scene::writeString(const String& str, OSFILE* outFile) {
    if (const char* failure = unreadableString(str)) {
        Logger::log("Could not write scene string: %s\n", failure);
        return false;
    }
    if (!outFile) return false;
    SceneWriter writer(outFile);
    writer.writeString(str);
    return writer.ok;
}

void Scene::writeEntityMatrix(SceneEntity* entity, OSFILE* outFile) {
    if (!entity || !outFile) return;
    SceneWriter writer(outFile);
    writer.writeTransform(entity);
}

} // namespace Facet

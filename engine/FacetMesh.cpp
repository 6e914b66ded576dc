/*
 * Keeps a mesh as an owned list of polygons, built by shape generators or read from a binary
 * block, and computes face normals, smoothed vertex normals and tangents. Smoothing groups
 * vertices by exact position, so separate vertex objects at one place end up with one normal.
 * Geometry changes set per-kind dirty flags, and updateDataArray rebuilds a render data array only
 * when its flag is set or it is missing. Saving encodes a whole block in memory before writing;
 * reading collects polygons in a private list and adds them only once the whole block has been
 * read.
 */
#include "FacetMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "FacetLittleEndian.h"
#include "FacetLogger.h"
#include "FacetPolygon.h"
#include "FacetVertex.h"
#include "FacetVertexBuffer.h"
#include "OSBasics.h"

namespace Facet {

namespace {

// Exact position equality, the rule by which separate vertex objects count as one corner.
struct PositionKey {
    double x;
    double y;
    double z;
    // Plain ==, so -0 equals 0 and NaN equals nothing, which the index builder relies on.
    bool operator==(const PositionKey& other) const { return x == other.x && y == other.y && z == other.z; }
};

struct PositionHash {
    size_t operator()(const PositionKey& key) const {
        // -0 and 0 are equal positions, so they must hash alike.
        std::hash<double> hash;
        size_t h = hash(key.x == 0 ? 0.0 : key.x);
        // Each coordinate's hash is folded in with a factor of 31, so swapped coordinates usually
        // hash differently.
        h = h * 31 + hash(key.y == 0 ? 0.0 : key.y);
        return h * 31 + hash(key.z == 0 ? 0.0 : key.z);
    }
};

using FaceIndex = std::unordered_map<PositionKey, std::vector<Polygon*>, PositionHash>;

// Each position a vertex takes, with the polygons (in mesh order, each once) that have a vertex
// there. A coordinate that is not a number equals nothing, so such vertices are left out.
FaceIndex indexFacesByPosition(const std::vector<Polygon*>& polygons) {
    FaceIndex index;
    for (Polygon* polygon : polygons) {
        for (const Vertex* vertex : polygon->vertices) {
            if (std::isnan(vertex->x) || std::isnan(vertex->y) || std::isnan(vertex->z)) continue;
            std::vector<Polygon*>& faces = index[PositionKey{vertex->x, vertex->y, vertex->z}];
            // A polygon adds all its vertices before the next polygon starts, so a polygon already
            // in a list is always its last entry; checking back() lists a polygon with two
            // vertices at one position only once.
            if (faces.empty() || faces.back() != polygon) faces.push_back(polygon);
        }
    }
    return index;
}

// The mesh file: little-endian unsigned 32-bit integers and IEEE single-precision floats.
constexpr uint32_t HEADER_SIZE = 8;
// Twelve floats (position, normal, RGBA colour, texture coordinate) and one bone count, 4 bytes
// each: 13 x 4 = 52.
constexpr uint32_t VERTEX_RECORD_SIZE = 52;
// A bone id and a weight, 4 bytes each.
constexpr uint32_t BONE_RECORD_SIZE = 8;

// Vertex records per polygon in the file; the file stores no per-polygon count.
uint32_t verticesPerPolygon(int32_t meshType) {
    // Type 0 stores four records per polygon, type 1 three, any other type one.
    if (meshType == 0) return 4;
    if (meshType == 1) return 3;
    return 1;
}

void putUint32(std::vector<uint8_t>& out, uint32_t value) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putFloat(std::vector<uint8_t>& out, double value) {
    // Narrowed to single precision, so a double's extra digits are lost on save.
    float single = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &single, sizeof(bits));
    putUint32(out, bits);
}

double getFloat(const uint8_t* in) {
    // The stored bits are reinterpreted as a float, then widened back to double.
    uint32_t bits = littleUint32(in);
    float single;
    std::memcpy(&single, &bits, sizeof(single));
    return single;
}

void putVertex(std::vector<uint8_t>& out, const Vertex& vertex) {
    putFloat(out, vertex.x);
    putFloat(out, vertex.y);
    putFloat(out, vertex.z);
    putFloat(out, vertex.normal.x);
    putFloat(out, vertex.normal.y);
    putFloat(out, vertex.normal.z);
    putFloat(out, vertex.vertexColor.r);
    putFloat(out, vertex.vertexColor.g);
    putFloat(out, vertex.vertexColor.b);
    putFloat(out, vertex.vertexColor.a);
    putFloat(out, vertex.texCoord.x);
    putFloat(out, vertex.texCoord.y);
    // The count follows the 48 fixed bytes, so a vertex record is 52 bytes plus 8 per assignment.
    putUint32(out, static_cast<uint32_t>(vertex.boneAssignments.size()));
    for (const BoneAssignment* assignment : vertex.boneAssignments) {
        putUint32(out, assignment->boneID);
        putFloat(out, assignment->weight);
    }
}

// One mesh block; false when the polygon count cannot be stored.
bool encodeMesh(const std::vector<Polygon*>& polygons, int32_t meshType, std::vector<uint8_t>& out) {
    const uint32_t perPolygon = verticesPerPolygon(meshType);
    uint64_t recordGroups = 0;
    for (const Polygon* polygon : polygons)
        recordGroups += (polygon->getVertexCount() + perPolygon - 1) / perPolygon;
    // The header's count field is 32 bits wide.
    if (recordGroups > UINT32_MAX) return false;

    putUint32(out, static_cast<uint32_t>(meshType));
    putUint32(out, static_cast<uint32_t>(recordGroups));
    for (const Polygon* polygon : polygons) {
        const size_t count = polygon->vertices.size();
        // Rounded up to whole groups: 5 vertices with 3 per group give 6 records, v0 to v4 and
        // then v4 again, which read back as two triangles.
        const size_t written = (count + perPolygon - 1) / perPolygon * perPolygon;
        // Past the polygon's end the last vertex is repeated: the file has no per-polygon count,
        // and a repeated corner adds no area.
        for (size_t i = 0; i < written; i++) putVertex(out, *polygon->vertices[i < count ? i : count - 1]);
    }
    return true;
}

// Reads a mesh block from an open file, knowing how many bytes are left when the file can say.
class BlockReader {
public:
    // remaining starts as bytesToEnd(file); read() counts it down only while it is not negative.
    explicit BlockReader(OSFILE* file) : file(file), remaining(bytesToEnd(file)) {}

    // Whether that many bytes can still follow; always, when the length is unknown (reads then
    // stop at the end of the file).
    bool fits(uint64_t bytes) const { return bytesFit(bytes, remaining); }

    bool read(uint8_t* out, uint32_t size) {
        // A refused or short read returns false and leaves remaining unchanged.
        if (!fits(size) || OSBasics::read(out, size, 1, file) != 1) return false;
        if (remaining >= 0) remaining -= size;
        return true;
    }

private:
    OSFILE* file;
    int64_t remaining;
};

} // namespace

Mesh::Mesh(int meshType)
    : useVertexColors(false), vertexBuffer(nullptr), usesVertexBuffer(false), meshType(meshType) {
    // All arrays start empty and clean; updateDataArray still builds each one on first request,
    // because it is null.
    for (int kind = 0; kind < RenderDataArray::MAX_KINDS; kind++) {
        dataArrayDirty[kind] = false;
        dataArrays[kind] = nullptr;
    }
}

Mesh::Mesh(const String& fileName) : Mesh(1) {
    // meshType starts as 1 and becomes the file's type only if the read succeeds; a failure leaves
    // an empty mesh and a log line.
    loadMesh(fileName);
}

Mesh::~Mesh() {
    clearMesh();
}

void Mesh::setDataArraysDirty() {
    // Marks every kind from VERTEX_DATA_ARRAY through TANGENT_DATA_ARRAY.
    for (int kind = RenderDataArray::VERTEX_DATA_ARRAY; kind <= RenderDataArray::TANGENT_DATA_ARRAY; kind++)
        dataArrayDirty[kind] = true;
}

void Mesh::addPolygon(Polygon* polygon) {
    // The mesh takes ownership: clearMesh, and so the destructor, deletes every listed polygon.
    polygon->heldByMesh = true;
    polygons.push_back(polygon);
    setDataArraysDirty();
}

Polygon* Mesh::getPolygon(unsigned int index) const {
    // An index past the end gives null.
    return index < polygons.size() ? polygons[index] : nullptr;
}

int Mesh::getVertexCount() const {
    int count = 0;
    // Counts each polygon's own vertices, so a corner that several polygons reach is counted once
    // per polygon.
    for (const Polygon* polygon : polygons) count += static_cast<int>(polygon->getVertexCount());
    return count;
}

void Mesh::clearMesh() {
    // The dirty flags are not reset here; the emptied arrays are rebuilt anyway on the next
    // request because they are null.
    for (Polygon* polygon : polygons) delete polygon;
    polygons.clear();
    delete vertexBuffer;
    vertexBuffer = nullptr;
    usesVertexBuffer = false;
    useVertexColors = false;
    for (RenderDataArray*& array : dataArrays) {
        releaseRenderDataArray(array);
        array = nullptr;
    }
}

// Without smoothing only face normals change; the second argument is not used.
void Mesh::calculateNormals(bool smooth, double /*angle*/) {
    // Face normals come first, because smoothing averages them.
    for (Polygon* polygon : polygons) polygon->calculateNormal();
    if (smooth) {
        // Built once for the whole pass; the index holds positions and polygons, not vertex
        // normals, so overwriting normals along the way does not change later averages.
        const FaceIndex index = indexFacesByPosition(polygons);
        for (Polygon* polygon : polygons) {
            for (Vertex* vertex : polygon->vertices) {
                auto faces = index.find(PositionKey{vertex->x, vertex->y, vertex->z});
                // Only a vertex with a NaN coordinate is missing from the index; its normal is
                // left as it was.
                if (faces == index.end()) continue;
                Vector3 sum;
                // Includes the vertex's own polygon; at a box corner the three faces meeting there
                // are averaged.
                for (const Polygon* face : faces->second) sum += face->faceNormal;
                // Dividing by the count keeps the direction; Normalize then gives unit length.
                sum = sum * (1.0 / static_cast<double>(faces->second.size()));
                sum.Normalize();
                vertex->normal = sum;
            }
        }
    }
    dataArrayDirty[RenderDataArray::NORMAL_DATA_ARRAY] = true;
}

void Mesh::calculateTangents() {
    for (Polygon* polygon : polygons) polygon->calculateTangent();
    dataArrayDirty[RenderDataArray::TANGENT_DATA_ARRAY] = true;
}

void Mesh::useVertexNormals(bool use) {
    for (Polygon* polygon : polygons) polygon->useVertexNormals = use;
    dataArrayDirty[RenderDataArray::NORMAL_DATA_ARRAY] = true;
}

std::vector<Polygon*> Mesh::getConnectedFaces(const Vertex* vertex) const {
    // Rebuilds the position index on every call, so each call costs a pass over the whole mesh;
    // the matching list is returned by value, empty for a position not found or containing NaN.
    const FaceIndex index = indexFacesByPosition(polygons);
    auto faces = index.find(PositionKey{vertex->x, vertex->y, vertex->z});
    return faces == index.end() ? std::vector<Polygon*>() : faces->second;
}

Vector3 Mesh::calculateBBox() const {
    Vector3 largest;
    for (const Polygon* polygon : polygons) {
        for (const Vertex* vertex : polygon->vertices) {
            // Half-extents measured from the origin, not from the mesh's own centre: x from -1 to
            // 3 gives largest.x 3 and a width of 6.
            if (std::fabs(vertex->x) > largest.x) largest.x = std::fabs(vertex->x);
            if (std::fabs(vertex->y) > largest.y) largest.y = std::fabs(vertex->y);
            if (std::fabs(vertex->z) > largest.z) largest.z = std::fabs(vertex->z);
        }
    }
    return largest * 2;
}

double Mesh::getRadius() const {
    double radius = 0;
    for (const Polygon* polygon : polygons) {
        for (const Vertex* vertex : polygon->vertices) {
            // Distance of the vertex from the origin.
            double distance = vertex->length();
            if (distance > radius) radius = distance;
        }
    }
    return radius;
}

void Mesh::translateVertices(const Vector3& offset) {
    // A vertex object listed by two polygons is still moved only once.
    std::unordered_set<Vertex*> moved;
    for (Polygon* polygon : polygons) {
        for (Vertex* vertex : polygon->vertices) {
            // insert().second is true only the first time a vertex object is seen.
            if (moved.insert(vertex).second) *vertex += offset;
        }
    }
}

Vector3 Mesh::recenterMesh() {
    Vector3 largest;
    Vector3 smallest;
    for (const Polygon* polygon : polygons) {
        for (const Vertex* vertex : polygon->vertices) {
            if (vertex->x > largest.x) largest.x = vertex->x;
            if (vertex->y > largest.y) largest.y = vertex->y;
            if (vertex->z > largest.z) largest.z = vertex->z;
            if (vertex->x < smallest.x) smallest.x = vertex->x;
            if (vertex->y < smallest.y) smallest.y = vertex->y;
            if (vertex->z < smallest.z) smallest.z = vertex->z;
        }
    }
    // The box centre is moved to the origin; returning it lets a caller restore the mesh by
    // translating by it.
    Vector3 centre = (largest + smallest) * 0.5;
    translateVertices(centre * -1);
    // translateVertices marks nothing itself, so the vertex array is marked here.
    dataArrayDirty[RenderDataArray::VERTEX_DATA_ARRAY] = true;
    return centre;
}

void Mesh::setVertexBuffer(VertexBuffer* buffer) {
    // Deletes the old buffer unless the same object is set again; the mesh owns the new one and
    // clearMesh deletes it.
    if (buffer != vertexBuffer) delete vertexBuffer;
    if (buffer) buffer->heldByMesh = true;
    vertexBuffer = buffer;
    // Set to true even when the buffer is null.
    usesVertexBuffer = true;
}

RenderDataArray* Mesh::updateDataArray(int kind, const std::function<RenderDataArray*()>& build) {
    if (kind < 0 || kind >= RenderDataArray::MAX_KINDS) {
        Logger::log("Mesh has no render data array of kind %d\n", kind);
        return nullptr;
    }
    // build runs only when the kind is dirty or was never built; otherwise the cached array comes
    // back unchanged.
    if (dataArrayDirty[kind] || !dataArrays[kind]) {
        // The old array is released before the new one is built and stored.
        releaseRenderDataArray(dataArrays[kind]);
        dataArrays[kind] = build();
        dataArrayDirty[kind] = false;
    }
    return dataArrays[kind];
}

bool Mesh::saveToFile(OSFILE* file) const {
    std::vector<uint8_t> bytes;
    // Encoded fully in memory first, so a count that is too large writes nothing.
    if (!encodeMesh(polygons, meshType, bytes)) {
        Logger::log("Could not write mesh: too many polygons\n");
        return false;
    }
    // Writes at the file's current position; the caller's file stays open.
    if (OSBasics::write(bytes.data(), static_cast<uint32_t>(bytes.size()), 1, file) != 1) {
        Logger::log("Could not write mesh\n");
        return false;
    }
    return true;
}

bool Mesh::saveToFile(const String& fileName) const {
    std::vector<uint8_t> bytes;
    if (!encodeMesh(polygons, meshType, bytes)) {
        Logger::log("Could not write mesh file %s: too many polygons\n", fileName.c_str());
        return false;
    }
    // Opened only after encoding succeeds, so a failed encode leaves an existing file untouched.
    OSFILE* file = OSBasics::open(fileName, "wb");
    if (!file) {
        Logger::log("Error opening mesh file for saving: %s", fileName.c_str());
        return false;
    }
    if (!OSBasics::writeAndClose(file, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        Logger::log("Could not write mesh file %s\n", fileName.c_str());
        return false;
    }
    return true;
}

bool Mesh::readBlock(OSFILE* file, const char*& failure) {
    BlockReader reader(file);
    uint8_t header[HEADER_SIZE];
    if (!reader.read(header, HEADER_SIZE)) {
        failure = "it ends inside the header";
        return false;
    }
    const int32_t fileMeshType = static_cast<int32_t>(littleUint32(header));
    const uint32_t polygonCount = littleUint32(header + 4);
    const uint32_t perPolygon = verticesPerPolygon(fileMeshType);
    // A lower bound, since bone assignments add more: 1000 triangles of type 1 need at least 1000
    // x 3 x 52 = 156000 bytes. Checking it first stops a corrupt count from starting a huge loop,
    // and 64 bits keep the product from overflowing.
    if (!reader.fits(static_cast<uint64_t>(polygonCount) * perPolygon * VERTEX_RECORD_SIZE)) {
        failure = "its polygon count does not fit in the file";
        return false;
    }

    // Read into a list of our own first, so that a block cut short leaves the mesh untouched.
    std::vector<std::unique_ptr<Polygon>> read;
    for (uint32_t p = 0; p < polygonCount; p++) {
        // The unique_ptr list frees the polygons read so far on any early return.
        read.emplace_back(new Polygon());
        Polygon* polygon = read.back().get();
        for (uint32_t v = 0; v < perPolygon; v++) {
            uint8_t record[VERTEX_RECORD_SIZE];
            if (!reader.read(record, VERTEX_RECORD_SIZE)) {
                failure = "it ends inside a vertex";
                return false;
            }
            Vertex* vertex = new Vertex(getFloat(record), getFloat(record + 4), getFloat(record + 8));
            // Added to its polygon straight away, before any further read can fail.
            polygon->addVertex(vertex);
            vertex->setNormal(getFloat(record + 12), getFloat(record + 16), getFloat(record + 20));
            // The rest normal starts as the normal read from the file.
            vertex->restNormal = vertex->normal;
            vertex->vertexColor.setColor(getFloat(record + 24), getFloat(record + 28), getFloat(record + 32),
                                         getFloat(record + 36));
            vertex->setTexCoord(getFloat(record + 40), getFloat(record + 44));
            const uint32_t boneCount = littleUint32(record + 48);
            // The same bound check as the polygon count, applied to this vertex's bone records.
            if (!reader.fits(static_cast<uint64_t>(boneCount) * BONE_RECORD_SIZE)) {
                failure = "a bone assignment count does not fit in the file";
                return false;
            }
            for (uint32_t b = 0; b < boneCount; b++) {
                uint8_t bone[BONE_RECORD_SIZE];
                if (!reader.read(bone, BONE_RECORD_SIZE)) {
                    failure = "it ends inside a bone assignment";
                    return false;
                }
                vertex->addBoneAssignment(littleUint32(bone), getFloat(bone + 4));
            }
            // Runs after all assignments, so the weights are normalized together.
            vertex->normalizeWeights();
        }
    }

    // Only now does the mesh change: meshType takes the file's value and the new polygons are
    // appended after any already held.
    meshType = fileMeshType;
    for (std::unique_ptr<Polygon>& polygon : read) addPolygon(polygon.release());
    // Tangents are recomputed for every polygon, earlier ones included.
    for (Polygon* polygon : polygons) polygon->calculateTangent();
    // Marks the arrays even when the block held no polygons.
    setDataArraysDirty();
    return true;
}

bool Mesh::loadFromFile(OSFILE* file) {
    // readBlock sets failure on each path that returns false.
    const char* failure = "";
    // Reads one block from the file's current position; the file stays the caller's.
    if (readBlock(file, failure)) return true;
    Logger::log("Could not read mesh: %s\n", failure);
    return false;
}

bool Mesh::loadMesh(const String& fileName) {
    // Recorded before opening, so it is kept even when the file cannot be opened.
    loadedFile = fileName;
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) {
        Logger::log("Error opening mesh file %s", fileName.c_str());
        return false;
    }
    const char* failure = "";
    bool loaded = readBlock(file, failure);
    // Closed whether or not the read succeeded.
    OSBasics::close(file);
    if (!loaded) Logger::log("Could not read mesh file %s: %s\n", fileName.c_str(), failure);
    return loaded;
}

// Shape builders. Corners are listed as position, then texture coordinate.

namespace {

struct Corner {
    double x, y, z, u, v;
};

Polygon* polygonOf(std::initializer_list<Corner> corners) {
    Polygon* polygon = new Polygon();
    // Each corner becomes a new vertex, so polygons never share vertex objects; smoothing joins
    // them only by equal positions.
    for (const Corner& c : corners) polygon->addVertex(c.x, c.y, c.z, c.u, c.v);
    return polygon;
}

// The angle constants the shapes were laid out with.
constexpr double FULL_TURN = 6.2831853;
constexpr double HALF_TURN = 3.14159265;

} // namespace

void Mesh::finishShape(const Vector3& offset) {
    // Shapes are laid out from the origin, moved into place, then given normals and tangents; the
    // 90 is not used by calculateNormals.
    translateVertices(offset);
    calculateNormals(true, 90);
    calculateTangents();
    setDataArraysDirty();
}

void Mesh::createPlane(double width, double depth) {
    addPolygon(
        polygonOf({{0, 0, depth, 0, 0}, {width, 0, depth, 1, 0}, {width, 0, 0, 1, 1}, {0, 0, 0, 0, 1}}));
    // Width 2 and depth 4 end up spanning x -1 to 1 and z -2 to 2 at y 0.
    finishShape(Vector3(-width / 2, 0, -depth / 2));
}

void Mesh::createVPlane(double width, double height) {
    addPolygon(
        polygonOf({{0, 0, 0, 0, 0}, {width, 0, 0, 1, 0}, {width, height, 0, 1, 1}, {0, height, 0, 0, 1}}));
    finishShape(Vector3(-width / 2, -height / 2, 0));
}

void Mesh::createBox(double xSize, double ySize, double zSize) {
    const double w = xSize;
    const double h = ySize;
    const double d = zSize;
    // Six quads: bottom, top, z 0, z d, x 0 and x w. They share corner positions, so smoothing
    // averages the three faces at each corner; meshType is left as it is.
    addPolygon(polygonOf({{w, 0, d, 1, 1}, {0, 0, d, 1, 0}, {0, 0, 0, 0, 0}, {w, 0, 0, 0, 1}}));
    addPolygon(polygonOf({{w, h, d, 1, 1}, {w, h, 0, 1, 0}, {0, h, 0, 0, 0}, {0, h, d, 0, 1}}));
    addPolygon(polygonOf({{0, h, 0, 0, 1}, {w, h, 0, 1, 1}, {w, 0, 0, 1, 0}, {0, 0, 0, 0, 0}}));
    addPolygon(polygonOf({{0, 0, d, 0, 0}, {w, 0, d, 1, 0}, {w, h, d, 1, 1}, {0, h, d, 0, 1}}));
    addPolygon(polygonOf({{0, 0, d, 0, 1}, {0, h, d, 1, 1}, {0, h, 0, 1, 0}, {0, 0, 0, 0, 0}}));
    addPolygon(polygonOf({{w, 0, d, 0, 1}, {w, 0, 0, 1, 1}, {w, h, 0, 1, 0}, {w, h, d, 0, 0}}));
    finishShape(Vector3(-w / 2, -h / 2, -d / 2));
}

void Mesh::createCone(double height, double radius, int segments) {
    // Triangles, so a save writes three records per polygon.
    meshType = 1;
    if (segments > 0) {
        const double step = FULL_TURN / segments;
        std::vector<double> x(segments + 1);
        std::vector<double> z(segments + 1);
        for (int i = 0; i <= segments; i++) {
            // The ring of the base is laid out in single precision.
            const float theta = static_cast<float>(i * step);
            // theta 0 puts the first ring point at (0, 0, radius).
            x[i] = radius * std::sin(theta);
            z[i] = radius * std::cos(theta);
        }
        // Each segment gives a side triangle up to the apex and a base triangle to the centre;
        // there are segments + 1 ring points, the last computed from a full turn.
        for (int i = 1; i <= segments; i++) {
            addPolygon(
                polygonOf({{x[i - 1], 0, z[i - 1], 0, 0}, {x[i], 0, z[i], 1, 0}, {0, height, 0, 1, 1}}));
            addPolygon(polygonOf({{x[i], 0, z[i], 1, 1}, {x[i - 1], 0, z[i - 1], 1, 1}, {0, 0, 0, 0, 0}}));
        }
    }
    // Runs even with no segments; the shape then spans y from -height / 2 to height / 2.
    finishShape(Vector3(0, -height / 2, 0));
}

void Mesh::createCylinder(double height, double radius, int segments, bool capped) {
    meshType = 1;
    if (segments > 0) {
        const double step = FULL_TURN / segments;
        for (int i = 1; i <= segments; i++) {
            // Each ring point is recomputed per segment from the same product, so neighbouring
            // segments meet at equal positions and smoothing joins them.
            const double x0 = radius * std::sin((i - 1) * step);
            const double z0 = radius * std::cos((i - 1) * step);
            const double u0 = static_cast<double>(i - 1) / segments;
            const double x1 = radius * std::sin(i * step);
            const double z1 = radius * std::cos(i * step);
            const double u1 = static_cast<double>(i) / segments;
            // Two triangles per side quad; u runs from 0 to 1 around the ring, v is 0 at the
            // bottom and 1 at the top.
            addPolygon(polygonOf({{x0, 0, z0, u0, 0}, {x1, 0, z1, u1, 0}, {x1, height, z1, u1, 1}}));
            addPolygon(polygonOf({{x1, height, z1, u1, 1}, {x0, height, z0, u0, 1}, {x0, 0, z0, u0, 0}}));
            if (capped) {
                // A cap takes u from z and v from x.
                const double capU0 = z0 / radius * 0.5 + 0.5;
                const double capV0 = x0 / radius * 0.5 + 0.5;
                const double capU1 = z1 / radius * 0.5 + 0.5;
                const double capV1 = x1 / radius * 0.5 + 0.5;
                // Caps share the rim positions with the sides, so smoothing averages across the
                // rim as well; the bottom cap lists the centre second, reversing the order.
                addPolygon(polygonOf({{x0, height, z0, capU0, capV0},
                                      {x1, height, z1, capU1, capV1},
                                      {0, height, 0, 0.5, 0.5}}));
                addPolygon(
                    polygonOf({{x0, 0, z0, capU0, capV0}, {0, 0, 0, 0.5, 0.5}, {x1, 0, z1, capU1, capV1}}));
            }
        }
    }
    finishShape(Vector3(0, -height / 2, 0));
}

void Mesh::createSphere(double radius, int bands, int segments) {
    meshType = 1;
    // Fewer than two bands, or no segment, leaves no cell with a triangle (negative counts
    // included).
    if (bands >= 2 && segments >= 1) {
        // Rows from the bottom pole (row 0) to the top pole (row bands), segments points each.
        std::vector<std::vector<Vector3>> grid(bands + 1, std::vector<Vector3>(segments));
        // Each pole row repeats one point segments times, so every column has an entry.
        for (int l = 0; l < segments; l++) {
            grid[0][l] = Vector3(0, -radius, 0);
            grid[bands][l] = Vector3(0, radius, 0);
        }
        for (int k = 1; k < bands; k++) {
            // theta goes from 0 to a half turn, so y = -radius cos theta rises from -radius to
            // radius.
            const double theta = static_cast<double>(k) / bands * HALF_TURN;
            const double y = -radius * std::cos(theta);
            const double ringRadius = radius * std::sin(theta);
            for (int l = 0; l < segments; l++) {
                const double phi = 2.0 * l / segments * HALF_TURN;
                grid[k][l] = Vector3(ringRadius * std::cos(phi), y, ringRadius * std::sin(phi));
            }
        }
        for (int s = 1; s <= bands; s++) {
            for (int l = 0; l < segments; l++) {
                // Wraps around: for l 0 the previous column is segments - 1.
                const int previous = (l + segments - 1) % segments;
                // At l 0, u is 1 rather than 0, so the seam cell runs from (segments - 1) /
                // segments to 1; with 4 segments, 0.75 to 1.
                const int column = l == 0 ? segments : l;
                const double uA = static_cast<double>(column) / segments;
                const double uB = static_cast<double>(column - 1) / segments;
                const double vS = static_cast<double>(s) / bands;
                const double vP = static_cast<double>(s - 1) / bands;
                const Vector3& belowPrevious = grid[s - 1][previous];
                const Vector3& belowCurrent = grid[s - 1][l];
                const Vector3& abovePrevious = grid[s][previous];
                const Vector3& aboveCurrent = grid[s][l];
                // In the bottom band both below points are the pole, so only this triangle is
                // made; in the top band both above points are the pole, so only the second. That
                // gives 2 x segments x (bands - 1) triangles: bands 2 and segments 4 give 8.
                if (s < bands) {
                    addPolygon(polygonOf({{belowPrevious.x, belowPrevious.y, belowPrevious.z, uB, vP},
                                          {abovePrevious.x, abovePrevious.y, abovePrevious.z, uB, vS},
                                          {aboveCurrent.x, aboveCurrent.y, aboveCurrent.z, uA, vS}}));
                }
                if (s > 1) {
                    addPolygon(polygonOf({{belowCurrent.x, belowCurrent.y, belowCurrent.z, uA, vP},
                                          {belowPrevious.x, belowPrevious.y, belowPrevious.z, uB, vP},
                                          {aboveCurrent.x, aboveCurrent.y, aboveCurrent.z, uA, vS}}));
                }
            }
        }
    }
    finishShape(Vector3());
}

void Mesh::createTorus(double radius, double tubeRadius, int ringSegments, int tubeSegments) {
    meshType = 1;
    if (ringSegments >= 1 && tubeSegments >= 1) {
        // Rows around the main ring (about the y axis), columns around the tube.
        std::vector<std::vector<Vector3>> grid(ringSegments, std::vector<Vector3>(tubeSegments));
        for (int j = 0; j < ringSegments; j++) {
            // Each point is x = (radius + tubeRadius cos beta) cos alpha, y = tubeRadius sin beta,
            // z = (radius + tubeRadius cos beta) sin alpha.
            const double alpha = 2.0 * j / ringSegments * HALF_TURN;
            for (int k = 0; k < tubeSegments; k++) {
                const double beta = 2.0 * k / tubeSegments * HALF_TURN;
                const double distance = radius + tubeRadius * std::cos(beta);
                grid[j][k] = Vector3(distance * std::cos(alpha), tubeRadius * std::sin(beta),
                                     distance * std::sin(alpha));
            }
        }
        for (int l = 1; l <= ringSegments; l++) {
            for (int k = 0; k < tubeSegments; k++) {
                // Positions wrap around; texture coordinates run on to 1.
                const Vector3& a = grid[l - 1][k];
                // The % wraps positions so the last cells reuse row 0, while u1 reaches 1 for l =
                // ringSegments.
                const Vector3& b = grid[l % ringSegments][k];
                const Vector3& c = grid[l - 1][(k + 1) % tubeSegments];
                const Vector3& d = grid[l % ringSegments][(k + 1) % tubeSegments];
                const double u0 = static_cast<double>(l - 1) / ringSegments;
                const double u1 = static_cast<double>(l) / ringSegments;
                const double v0 = static_cast<double>(k) / tubeSegments;
                const double v1 = static_cast<double>(k + 1) / tubeSegments;
                // Two triangles per cell, 2 x ringSegments x tubeSegments in all.
                addPolygon(
                    polygonOf({{c.x, c.y, c.z, u0, v1}, {b.x, b.y, b.z, u1, v0}, {a.x, a.y, a.z, u0, v0}}));
                addPolygon(
                    polygonOf({{b.x, b.y, b.z, u1, v0}, {c.x, c.y, c.z, u0, v1}, {d.x, d.y, d.z, u1, v1}}));
            }
        }
    }
    finishShape(Vector3());
}

} // namespace Facet

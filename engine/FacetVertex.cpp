/*
 * Builds vertices whose rest position starts at the given position, and gives each vertex its own
 * BoneAssignment records. The copy constructor and assignment clone the source's records, while
 * the destructor and assignment free the old ones through clearBoneAssignments. Weights are
 * clamped as they are added and can later be scaled to sum to 1.
 */
#include "FacetVertex.h"

namespace Facet {

Vertex::Vertex() : Vertex(0, 0, 0) {}

// The other constructors delegate here, so normal and texCoord start at zero before being set.
Vertex::Vertex(double x, double y, double z)
    : Vector3(x, y, z), restPosition(x, y, z), useVertexColor(false) {}

Vertex::Vertex(double x, double y, double z, double u, double v) : Vertex(x, y, z) {
    texCoord.set(u, v);
}

Vertex::Vertex(double x, double y, double z, double nx, double ny, double nz) : Vertex(x, y, z) {
    normal.set(nx, ny, nz);
}

Vertex::Vertex(double x, double y, double z, double nx, double ny, double nz, double u, double v)
    : Vertex(x, y, z) {
    normal.set(nx, ny, nz);
    texCoord.set(u, v);
}

Vertex::Vertex(const Vertex& other)
    : Vector3(other), restNormal(other.restNormal), restPosition(other.restPosition), normal(other.normal),
      tangent(other.tangent), vertexColor(other.vertexColor), texCoord(other.texCoord),
      useVertexColor(other.useVertexColor) {
    // Each record is cloned, and the clone's bone pointer points at the same bone as the source's.
    for (const BoneAssignment* assignment : other.boneAssignments)
        boneAssignments.push_back(new BoneAssignment(*assignment));
}

Vertex& Vertex::operator=(const Vertex& other) {
    // Without this test, clearBoneAssignments would free the source's own records before they were
    // cloned.
    if (this == &other) return *this;
    Vector3::operator=(other);
    restNormal = other.restNormal;
    restPosition = other.restPosition;
    normal = other.normal;
    tangent = other.tangent;
    vertexColor = other.vertexColor;
    texCoord = other.texCoord;
    useVertexColor = other.useVertexColor;
    // The old records are freed first, so the vertex ends up with exactly as many records as the
    // source.
    clearBoneAssignments();
    for (const BoneAssignment* assignment : other.boneAssignments)
        boneAssignments.push_back(new BoneAssignment(*assignment));
    return *this;
}

Vertex::~Vertex() {
    clearBoneAssignments();
}

void Vertex::clearBoneAssignments() {
    for (BoneAssignment* assignment : boneAssignments) delete assignment;
    boneAssignments.clear();
}

void Vertex::setNormal(double x, double y, double z) {
    normal.set(x, y, z);
}

void Vertex::setTexCoord(double u, double v) {
    texCoord.set(u, v);
}

void Vertex::addBoneAssignment(uint32_t boneID, double weight) {
    // Written so that a weight that is not a number fails the first test and becomes 0.
    if (!(weight >= 0))
        weight = 0;
    else if (weight > 1)
        weight = 1;
    // Records are only appended, so a bone added twice has two records, and 1.5 is stored as 1.
    boneAssignments.push_back(new BoneAssignment{boneID, weight, nullptr});
}

BoneAssignment* Vertex::getBoneAssignment(unsigned int index) const {
    // A negative int passed in converts to a large unsigned value and also yields null.
    return index < boneAssignments.size() ? boneAssignments[index] : nullptr;
}

void Vertex::normalizeWeights() {
    if (boneAssignments.empty()) return;
    double sum = 0;
    // For weights 0.2 and 0.6 the sum is 0.8 and the scale is 1.25, which gives 0.25 and 0.75.
    for (const BoneAssignment* assignment : boneAssignments) sum += assignment->weight;
    // A sum of 0 has no finite scale; weights are then kept rather than turned into NaN.
    if (!(sum > 0)) return;
    double scale = 1.0 / sum;
    for (BoneAssignment* assignment : boneAssignments) assignment->weight *= scale;
}

} // namespace Facet

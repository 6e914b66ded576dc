#include "FacetEntity.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>

#include "FacetLogger.h"
#include "FacetRenderer.h"

namespace Facet {

Entity::Entity()
    : ownsChildren(false), billboardMode(false), billboardRoll(false), alphaTest(false), backfaceCulled(true),
      renderWireframe(false), enabled(true), visible(true), depthWrite(true), depthTest(true),
      blendingMode(0), colorAffectsChildren(true), visibilityAffectsChildren(true), depthOnly(false),
      ignoreParentMatrix(false), enableScissor(false), scale(1, 1, 1), userData(nullptr), bBoxRadius(0),
      lastScale(0, 0, 0), matrixDirty(true), positionMultiplier(1.0), renderer(nullptr) {}

Entity::~Entity() {
    beginDeletion();
    // Out of every child list that still holds this entity, so that a deleted child is never drawn,
    // updated or hit-tested through its old parent.
    std::vector<Entity*> holders;
    holders.swap(listedBy);
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    for (Entity* holder : holders) {
        holder->childWalks.eraseAll(holder->children, this);
    }

    // The children are detached before any of them is deleted: a child's destructor must find
    // nothing of this entity to unlink from, and the list must not change under the loop.
    std::vector<Entity*> ownChildren;
    ownChildren.swap(children);
    for (Entity* child : ownChildren) {
        if (!child) continue;
        child->listedBy.erase(std::remove(child->listedBy.begin(), child->listedBy.end(), this),
                              child->listedBy.end());
    }
    if (ownsChildren) {
        deleteOwned(ownChildren);
    } else {
        for (Entity* child : ownChildren) {
            // This entity's own count ends with it: the link alone is cleared.
            if (child && child->getParentEntity() == this) child->parentEntity.reset();
        }
    }
    // Last, after every call out of here (a child's deletion may run a script that links this entity
    // again): the parent it names now counts it no more. The link itself goes with the entity.
    if (Entity* parent = parentEntity.get()) parent->namedAsParentBy--;
}

void Entity::beginDeletion() {
    lifeMarks.objectDeleted();
    deletionBegun = true;
}

void Entity::deleteOwned(const std::vector<Entity*>& entities) {
    // A mark on each entity first, so that a delete that takes another one with it is seen; an
    // entity whose deletion has begun gets none, and its mark ends when another one's delete begins
    // its deletion.
    struct Marked {
        explicit Marked(Entity* entity) : entity(entity), mark(entity) {}
        Entity* entity;
        LifeMark mark;
    };
    std::deque<Marked> marks;
    for (Entity* entity : entities) {
        if (entity && !entity->deletionBegun) marks.emplace_back(entity);
    }
    for (Marked& marked : marks) {
        if (marked.mark.alive) delete marked.entity;
    }
}

void Entity::transformAndRender() {
    if (!renderer || !enabled) return;

    if (depthOnly) renderer->drawToColorBuffer(false);
    if (enableScissor) {
        renderer->enableScissor(true);
        renderer->setScissorBox(scissorBox);
    }

    renderer->pushMatrix();
    Entity* parent = ignoreParentMatrix ? getParentEntity() : nullptr;
    if (parent) {
        const Matrix4 inverse = parent->getConcatenatedMatrix().inverse();
        renderer->multModelviewMatrix(inverse);
        renderer->setCurrentModelMatrix(inverse);
    } else {
        renderer->multModelviewMatrix(transformMatrix);
        renderer->setCurrentModelMatrix(transformMatrix);
    }

    if (billboardMode) {
        renderer->billboardMatrixWithScale(getCompoundScale());
        if (billboardRoll) renderer->multModelviewMatrix(getConcatenatedRollMatrix());
    }

    renderer->enableDepthWrite(depthWrite);
    renderer->enableDepthTest(depthTest);
    renderer->enableAlphaTest(alphaTest);

    const Color combined = getCombinedColor();
    renderer->setVertexColor(combined.r, combined.g, combined.b, combined.a);

    renderer->setBlendingMode(blendingMode);
    renderer->enableBackfaceCulling(backfaceCulled);

    const int previousRenderMode = renderer->getRenderMode();
    renderer->setRenderMode(renderWireframe ? 1 : 0);

    if (visible) Render();
    if (visible || !visibilityAffectsChildren) {
        adjustMatrixForChildren();
        for (size_t i = 0; i < children.size(); ++i) children[i]->transformAndRender();
    }

    renderer->setRenderMode(previousRenderMode);
    renderer->popMatrix();

    if (!depthWrite) renderer->enableDepthWrite(true);
    if (depthOnly) renderer->drawToColorBuffer(true);
    if (enableScissor) renderer->enableScissor(false);
}

bool Entity::addEntity(Entity* newChild) {
    if (!newChild) return false;
    if (closesCycleAsChild(newChild)) {
        Logger::log("Entity: refused to add an entity to itself or to one of its descendants\n");
        return false;
    }
    newChild->setRenderer(renderer);
    newChild->linkParent(this);
    children.push_back(newChild);
    newChild->listedBy.push_back(this);
    return true;
}

Matrix4 Entity::buildPositionMatrix() {
    Matrix4 positionMatrix;
    positionMatrix.m[3][0] = position.x * positionMultiplier;
    positionMatrix.m[3][1] = position.y * positionMultiplier;
    positionMatrix.m[3][2] = position.z * positionMultiplier;
    return positionMatrix;
}

void Entity::setPosition(const Vector3& newPosition) {
    position = newPosition;
    matrixDirty = true;
}

void Entity::setPosition(double x, double y, double z) {
    position.set(x, y, z);
    matrixDirty = true;
}

void Entity::setPositionX(double x) {
    position.x = x;
    matrixDirty = true;
}

void Entity::setPositionY(double y) {
    position.y = y;
    matrixDirty = true;
}

void Entity::setPositionZ(double z) {
    position.z = z;
    matrixDirty = true;
}

void Entity::Translate(const Vector3& offset) {
    position += offset;
    matrixDirty = true;
}

void Entity::Translate(double x, double y, double z) {
    position += Vector3(x, y, z);
    matrixDirty = true;
}

void Entity::setScale(const Vector3& newScale) {
    scale = newScale;
    matrixDirty = true;
}

void Entity::setScale(double x, double y, double z) {
    scale.set(x, y, z);
    matrixDirty = true;
}

void Entity::setScaleX(double x) {
    scale.x = x;
    matrixDirty = true;
}

void Entity::setScaleY(double y) {
    scale.y = y;
    matrixDirty = true;
}

void Entity::setScaleZ(double z) {
    scale.z = z;
    matrixDirty = true;
}

void Entity::Scale(double x, double y, double z) {
    scale.x *= x;
    scale.y *= y;
    scale.z *= z;
    matrixDirty = true;
}

void Entity::setPitch(double degrees) {
    rotation.pitch = degrees;
    matrixDirty = true;
}

void Entity::setYaw(double degrees) {
    rotation.yaw = degrees;
    matrixDirty = true;
}

void Entity::setRoll(double degrees) {
    rotation.roll = degrees;
    matrixDirty = true;
}

void Entity::Pitch(double degrees) {
    rotation.pitch += degrees;
    matrixDirty = true;
}

void Entity::Yaw(double degrees) {
    rotation.yaw += degrees;
    matrixDirty = true;
}

void Entity::Roll(double degrees) {
    rotation.roll += degrees;
    matrixDirty = true;
}

void Entity::setRotationQuat(double w, double x, double y, double z) {
    rotationQuat.set(w, x, y, z);
    matrixDirty = true;
}

void Entity::setColor(double r, double g, double b, double a) {
    color.setColor(r, g, b, a);
}

void Entity::setColor(Color newColor) {
    color.setColor(newColor.r, newColor.g, newColor.b, newColor.a);
}

void Entity::setColorInt(int r, int g, int b, int a) {
    color.setColorRGBA(r, g, b, a);
}

void Entity::setRenderer(Renderer* newRenderer) {
    renderer = newRenderer;
    for (Entity* child : children) child->setRenderer(newRenderer);
}

bool Entity::addChild(Entity* newChild) {
    return addEntity(newChild);
}

bool Entity::isSelfOrAncestor(const Entity* entity) const {
    for (const Entity* ancestor = this; ancestor; ancestor = ancestor->getParentEntity()) {
        if (ancestor == entity) return true;
    }
    return false;
}

const Entity* Entity::unlistedLinkUpTo(const Entity* ancestor) const {
    for (const Entity* linked = this; linked && linked != ancestor; linked = linked->getParentEntity()) {
        const Entity* parent = linked->getParentEntity();
        if (parent && std::find(linked->listedBy.begin(), linked->listedBy.end(), parent) == linked->listedBy.end())
            return linked;
    }
    return nullptr;
}

bool Entity::closesCycleThrough(const Entity* entity) const {
    // Only an entity some entity names as its parent can be an ancestor of this one.
    if (entity->namedAsParentBy != 0 && isSelfOrAncestor(entity)) return true;
    // Only an entity that lists children can have lists that lead down to this one.
    if (entity->children.empty()) return false;
    // Up the lists that hold this entity. They make no cycle (every addition is checked here), so the
    // walk ends; an entity listed once, the usual case, is passed without a list of its own, and the
    // seen set keeps an entity reached along several paths from being walked again.
    const Entity* held = this;
    while (held->listedBy.size() == 1) {
        if (held == entity) return true;
        held = held->listedBy.front();
    }
    if (held == entity) return true;
    if (held->listedBy.empty()) return false;
    std::vector<const Entity*> pending{held};
    std::unordered_set<const Entity*> seen{held};
    while (!pending.empty()) {
        const Entity* next = pending.back();
        pending.pop_back();
        if (next == entity) return true;
        for (const Entity* holder : next->listedBy) {
            if (seen.insert(holder).second) pending.push_back(holder);
        }
    }
    return false;
}

bool Entity::setParentEntity(Entity* entity) {
    // The parent it has already: nothing changes, and a link that changes nothing closes no cycle.
    if (parentEntity.holds(entity)) return true;
    if (closesCycleAsParent(entity)) {
        Logger::log("Entity: refused a parent that is the entity itself or one of its descendants\n");
        return false;
    }
    linkParent(entity);
    return true;
}

void Entity::linkParent(Entity* parent) {
    // A parent deleted since is counted no more.
    if (Entity* old = parentEntity.get()) old->namedAsParentBy--;
    parentEntity.reset(parent);
    if (parent) parent->namedAsParentBy++;
}

void Entity::removeChild(Entity* entityToRemove) {
    if (std::find(children.begin(), children.end(), entityToRemove) == children.end()) return;
    childWalks.eraseAll(children, entityToRemove,
                        [entityToRemove] { return Watched<Entity>(entityToRemove); });
    entityToRemove->listedBy.erase(
        std::remove(entityToRemove->listedBy.begin(), entityToRemove->listedBy.end(), this),
        entityToRemove->listedBy.end());
}

Entity* Entity::getChildAtIndex(unsigned int index) const {
    if (index >= children.size()) return nullptr;
    return children[index];
}

void Entity::doUpdates() {
    // An Update may run listeners that delete this entity or one of its children.
    LifeMark self(this);
    Update();
    // Most entities have no children: they are left without a walk, which writes to the entity.
    // A child that an Update takes out and puts back (to the end of the list) is not updated twice.
    if (!self.alive || children.empty()) return;
    for (BasicListWalk walk(childWalks, 0, children.size()); walk.position < children.size();) {
        const size_t index = walk.position++;
        Entity* child = children[index];
        if (walk.memberCameBack(index, child)) continue;
        child->doUpdates();
        if (!self.alive) return;
    }
}

void Entity::renderChildren() {
    for (size_t i = 0; i < children.size(); ++i) children[i]->transformAndRender();
}

String Entity::getEntityProp(const String& propName) const {
    for (const EntityProp& prop : entityProps) {
        if (prop.propName == propName) return prop.propValue;
    }
    return "null";
}

Vector3 Entity::getCombinedPosition() const {
    const Entity* parent = getParentEntity();
    if (!parent) return position;
    return position + parent->getCombinedPosition();
}

Vector3 Entity::getCompoundScale() const {
    const Entity* parent = getParentEntity();
    if (!parent) return scale;
    const Vector3 parentScale = parent->getCompoundScale();
    return Vector3(scale.x * parentScale.x, scale.y * parentScale.y, scale.z * parentScale.z);
}

double Entity::getCombinedPitch() const {
    const Entity* parent = getParentEntity();
    if (!parent) return rotation.pitch;
    return rotation.pitch + parent->getCombinedPitch();
}

double Entity::getCombinedYaw() const {
    const Entity* parent = getParentEntity();
    if (!parent) return rotation.yaw;
    return rotation.yaw + parent->getCombinedYaw();
}

double Entity::getCombinedRoll() const {
    const Entity* parent = getParentEntity();
    if (!parent) return rotation.roll;
    return rotation.roll + parent->getCombinedRoll();
}

Color Entity::getCombinedColor() const {
    const Entity* parent = getParentEntity();
    if (!parent || !parent->colorAffectsChildren) return color;
    const Color parentColor = parent->getCombinedColor();
    return Color(color.r * parentColor.r, color.g * parentColor.g, color.b * parentColor.b,
                 color.a * parentColor.a);
}

double Entity::getBBoxRadius() const {
    double radius = bBoxRadius;
    for (const Entity* child : children) radius = std::max(radius, child->getCompoundBBoxRadius());
    return radius;
}

double Entity::getCompoundBBoxRadius() const {
    double radius = bBoxRadius + position.distance(Vector3(0, 0, 0));
    for (const Entity* child : children) radius = std::max(radius, child->getCompoundBBoxRadius());
    return radius;
}

void Entity::rebuildRotation() {
    // This shortened factor, not pi / 180 at full precision.
    const double toRadians = 0.0174532925;
    const double hp = lastRotation.pitch * toRadians * 0.5;
    const double hy = lastRotation.yaw * toRadians * 0.5;
    const double hr = lastRotation.roll * toRadians * 0.5;
    const double sp = std::sin(hp), cp = std::cos(hp);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sr = std::sin(hr), cr = std::cos(hr);
    rotationQuat.x = sp * cy * cr + cp * sy * sr;
    rotationQuat.y = cp * sy * cr + sp * cy * sr;
    rotationQuat.z = cp * cy * sr - sp * sy * cr;
    rotationQuat.w = cp * cy * cr - sp * sy * sr;
}

void Entity::rebuildTransformMatrix() {
    Matrix4 rotationMatrix;
    if (!billboardMode) rotationMatrix = rotationQuat.createMatrix();
    Matrix4 scaleMatrix;
    scaleMatrix.m[0][0] *= scale.x;
    scaleMatrix.m[1][1] *= scale.y;
    scaleMatrix.m[2][2] *= scale.z;
    const Matrix4 positionMatrix = buildPositionMatrix();
    transformMatrix = scaleMatrix * rotationMatrix * positionMatrix;
    matrixDirty = false;
}

void Entity::checkTransformSetters() {
    // Exact comparisons: a NaN always counts as a change.
    if (position.x != lastPosition.x || position.y != lastPosition.y || position.z != lastPosition.z) {
        lastPosition = position;
        matrixDirty = true;
    }
    if (scale.x != lastScale.x || scale.y != lastScale.y || scale.z != lastScale.z) {
        lastScale = scale;
        matrixDirty = true;
    }
    if (rotation.pitch != lastRotation.pitch || rotation.yaw != lastRotation.yaw ||
        rotation.roll != lastRotation.roll) {
        lastRotation = rotation;
        rebuildRotation();
        matrixDirty = true;
    }
}

void Entity::updateEntityMatrix() {
    checkTransformSetters();
    if (matrixDirty) rebuildTransformMatrix();
    for (size_t i = 0; i < children.size(); ++i) children[i]->updateEntityMatrix();
}

Matrix4 Entity::getConcatenatedMatrix() {
    checkTransformSetters();
    if (matrixDirty) rebuildTransformMatrix();
    Entity* parent = getParentEntity();
    if (!parent) return transformMatrix;
    return transformMatrix * parent->getConcatenatedMatrix();
}

Matrix4 Entity::getConcatenatedRollMatrix() const {
    Quaternion roll;
    roll.createFromAxisAngle(0, 0, 1, lastRotation.roll * positionMultiplier);
    const Matrix4 rollMatrix = roll.createMatrix();
    const Entity* parent = getParentEntity();
    if (!parent) return rollMatrix;
    return rollMatrix * parent->getConcatenatedRollMatrix();
}

void Entity::setTransformByMatrix(const Matrix4& matrix) {
    position.set(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]);
    // The angles as the matrix's Euler reading gives them: pitch negated, every angle brought into
    // [0, 360), in the single-precision steps of that reading.
    double pitch, yaw, roll;
    matrix.getEulerAngles(&pitch, &yaw, &roll);
    rotation.pitch = pitch;
    rotation.yaw = yaw;
    rotation.roll = roll;
    matrixDirty = true;
}

Matrix4 Entity::getLookAtMatrix(const Vector3& target, const Vector3& upVector) {
    rebuildTransformMatrix();
    Vector3 worldPosition = position;
    if (Entity* parent = getParentEntity()) worldPosition = parent->getConcatenatedMatrix() * position;

    Vector3 back = worldPosition - target;
    back.Normalize();
    Vector3 right = back.crossProduct(upVector);
    right.Normalize();
    right = right * -1.0;
    const Vector3 up = back.crossProduct(right);

    Matrix4 result;
    result.m[0][0] = right.x;
    result.m[0][1] = right.y;
    result.m[0][2] = right.z;
    result.m[0][3] = 0;
    result.m[1][0] = up.x;
    result.m[1][1] = up.y;
    result.m[1][2] = up.z;
    result.m[1][3] = 0;
    result.m[2][0] = back.x;
    result.m[2][1] = back.y;
    result.m[2][2] = back.z;
    result.m[2][3] = 0;
    return result;
}

void Entity::lookAt(const Vector3& target, const Vector3& upVector) {
    rotationQuat.createFromMatrix(getLookAtMatrix(target, upVector));
    matrixDirty = true;
}

void Entity::lookAtEntity(Entity* entity, const Vector3& upVector) {
    Vector3 target = entity->position;
    if (Entity* parent = entity->getParentEntity()) target = parent->getConcatenatedMatrix() * target;
    lookAt(target, upVector);
}

} // namespace Facet

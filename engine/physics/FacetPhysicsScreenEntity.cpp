/*
 * Makes and drives the record that ties one screen entity to one Box2D body. The constructor
 * builds the body and its single fixture at once or, while the world is locked, keeps its settings
 * and sets bodyAwaited, so that makeAwaitedBody builds the body after the step. Update copies the
 * pose each step, entity from body, or body from entity when collisionOnly is set, and the force,
 * torque and transform calls do nothing without a body. The destructor tells its listing screen
 * first, then destroys whatever body it still holds. It also defines the contact event and the
 * joint holder.
 */
#include "FacetPhysicsScreenEntity.h"

#include <cmath>
#include <vector>

#include "FacetLogger.h"
#include "FacetMatrix4.h"
#include "FacetMesh.h"
#include "FacetPhysicsScreen.h"
#include "FacetPolygon.h"
#include "FacetScreenEntity.h"
#include "FacetScreenMesh.h"
#include "FacetVertex.h"

namespace Facet {

namespace {

constexpr double kDegreesToRadians = 0.017453292500000002; // 3.14159265 / 180
constexpr double kRadiansToDegrees = 57.29577957855229;    // 180 / 3.14159265

// Box2D asserts on a polygon it cannot take: fewer than 3 or more than 8 points, points closer than
// its weld distance, or a hull that drops a point (not convex). Only a strictly convex polygon with
// distinct points and an area passes, in either winding.
bool acceptablePolygon(const std::vector<b2Vec2>& points) {
    // Rejects non-finite points and any pair no farther apart than half b2_linearSlop: the squared
    // distance is compared with 0.25 times slop squared, so with a slop of 0.005 two points 0.002
    // apart fail.
    const size_t n = points.size();
    if (n < 3 || n > static_cast<size_t>(b2_maxPolygonVertices)) return false;
    for (size_t i = 0; i < n; i++) {
        if (!points[i].IsValid()) return false;
        for (size_t j = i + 1; j < n; j++)
            if (b2DistanceSquared(points[i], points[j]) <= 0.25f * b2_linearSlop * b2_linearSlop)
                return false;
    }
    // Every corner must turn by a nonzero cross product of one sign, and area gathers twice the
    // signed shoelace area: the square (0,0),(1,0),(1,1),(0,1) turns +1 at each corner and sums
    // area to 2.
    int sign = 0;
    float area = 0;
    for (size_t i = 0; i < n; i++) {
        b2Vec2 a = points[i], b = points[(i + 1) % n], c = points[(i + 2) % n];
        float turn = b2Cross(b - a, c - b);
        if (std::fabs(turn) <= b2_epsilon) return false;
        int s = turn > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
        area += b2Cross(a, b);
    }
    // A star polygon turns one way at every corner but winds more than once.
    float winding = 0;
    // Adds each corner's signed exterior angle: a simple convex polygon totals 2π in either
    // winding, while a five-point star totals 4π and fails the 0.01 radian tolerance below.
    for (size_t i = 0; i < n; i++) {
        b2Vec2 d1 = points[(i + 1) % n] - points[i], d2 = points[(i + 2) % n] - points[(i + 1) % n];
        winding += std::atan2(b2Cross(d1, d2), b2Dot(d1, d2));
    }
    return std::fabs(area) > b2_epsilon && std::fabs(std::fabs(winding) - 2 * b2_pi) < 0.01f;
}

} // namespace

PhysicsScreenEntity::PhysicsScreenEntity(ScreenEntity* entity, b2World* world, double worldScale, int entType,
                                         bool isStatic, double friction, double density, double restitution,
                                         bool isSensor, bool fixedRotation)
    : fixture(nullptr), body(nullptr), shape(nullptr), collisionOnly(false), worldScale(worldScale),
      screenEntity(entity), screen(nullptr), world(world), entType(entType), isStatic(isStatic), friction(friction),
      density(density), restitution(restitution), isSensor(isSensor), fixedRotation(fixedRotation),
      bodyAwaited(false) {
    // Entered before any early return, so even a record without a body counts as live until its
    // destructor leaves the set.
    live.enter(this);
    if (!entity || !world) {
        Logger::log("Physics entity without an entity or a world: no body\n");
        return;
    }
    // Box2D refuses CreateBody during a step; the screen calls makeAwaitedBody once the step is
    // over.
    if (world->IsLocked()) {
        bodyAwaited = true;
        return;
    }
    makeBody();
}

bool PhysicsScreenEntity::makeAwaitedBody() {
    // The flag is cleared before makeBody, so a failed attempt (deleted entity, non-finite pose)
    // is not retried; the result says whether a body now exists.
    if (!bodyAwaited || world->IsLocked()) return false;
    bodyAwaited = false;
    makeBody();
    return body != nullptr;
}

void PhysicsScreenEntity::makeBody() {
    ScreenEntity* entity = screenEntity.get();
    // An entity deleted while its record awaited a body leaves the record with none.
    if (!entity) return;
    Vector3 scale = entity->getCompoundScale();
    Vector3 position = entity->getPosition();

    b2BodyDef bodyDef;
    bodyDef.type = isStatic ? b2_staticBody : b2_dynamicBody;
    // Screen units divided by worldScale: an entity at (100, 50) with worldScale 10 gets a body at
    // (10, 5).
    bodyDef.position.Set(static_cast<float>(position.x / worldScale),
                         static_cast<float>(position.y / worldScale));
    bodyDef.angle = static_cast<float>(entity->getRotation() * kDegreesToRadians);
    bodyDef.fixedRotation = fixedRotation;
    bodyDef.bullet = isSensor;
    // Checked before CreateBody, so a non-finite pose leaves no body at all rather than a body
    // without a fixture.
    if (!bodyDef.position.IsValid() || !b2IsValid(bodyDef.angle)) {
        Logger::log("Cannot make a physics body at a position or angle that is not finite\n");
        return;
    }
    body = world->CreateBody(&bodyDef);

    b2FixtureDef fixtureDef;
    fixtureDef.friction = static_cast<float>(friction);
    fixtureDef.restitution = static_cast<float>(restitution);
    fixtureDef.density = static_cast<float>(density);
    fixtureDef.isSensor = isSensor;
    // These are Box2D's default filter values: every fixture collides with every other.
    fixtureDef.filter.categoryBits = 0x0001;
    fixtureDef.filter.maskBits = 0xFFFF;
    fixtureDef.filter.groupIndex = 0;
    // Box2D computes a mass from a polygon's area and asserts that it has one.
    const bool needsArea = !isStatic && fixtureDef.density > 0;

    switch (entType) {
    case 1: {
        // Half-extents as magnitudes: a mirrored entity still gets a box Box2D can weigh.
        float hx = static_cast<float>(std::fabs(entity->getWidth() / (worldScale * 2.0) * scale.x));
        float hy = static_cast<float>(std::fabs(entity->getHeight() / (worldScale * 2.0) * scale.y));
        if (!b2IsValid(hx) || !b2IsValid(hy) || (needsArea && 4.0f * hx * hy <= b2_epsilon)) {
            Logger::log("Cannot make a physics box of that size: no shape\n");
            break;
        }
        auto* box = new b2PolygonShape();
        box->SetAsBox(hx, hy);
        shape = box;
        break;
    }
    case 2: {
        // The circle takes half the entity's width and ignores the compound scale.
        float radius = static_cast<float>(entity->getWidth() / (worldScale * 2.0));
        if (!b2IsValid(radius)) {
            Logger::log("Cannot make a physics circle of that size: no shape\n");
            break;
        }
        auto* circle = new b2CircleShape();
        circle->m_radius = radius;
        shape = circle;
        break;
    }
    case 3: {
        auto* screenMesh = dynamic_cast<ScreenMesh*>(entity);
        if (!screenMesh) {
            Logger::log("Tried to make a mesh collision object from a non-mesh\n");
            break;
        }
        std::vector<b2Vec2> points;
        Mesh* mesh = screenMesh->getMesh();
        // The vertices of every polygon of the mesh go into one list, so a mesh of two triangles
        // gives six points and passes only if those six form one convex polygon with distinct
        // points.
        for (unsigned int i = 0; mesh && i < mesh->getPolygonCount(); i++) {
            Polygon* polygon = mesh->getPolygon(i);
            for (unsigned int j = 0; j < polygon->getVertexCount(); j++) {
                Vertex* v = polygon->getVertex(j);
                points.push_back(
                    b2Vec2(static_cast<float>(v->x / worldScale), static_cast<float>(v->y / worldScale)));
            }
        }
        if (!acceptablePolygon(points)) {
            Logger::log("A mesh collision object needs one convex polygon of 3 to 8 vertices: no shape\n");
            break;
        }
        auto* polygonShape = new b2PolygonShape();
        polygonShape->Set(points.data(), static_cast<int32>(points.size()));
        shape = polygonShape;
        break;
    }
    default:
        break;
    }
    // Without a shape the body stays in the world with no fixture, so it collides with nothing.
    if (shape) {
        fixtureDef.shape = shape;
        fixture = body->CreateFixture(&fixtureDef);
    }
}

PhysicsScreenEntity::~PhysicsScreenEntity() {
    live.leave(this);
    // The screen takes the record off first, as removePhysicsChild would, so the body below is one
    // that no screen has taken.
    if (screen) screen->recordDeleted(this);
    if (body) {
        b2World* world = body->GetWorld();
        if (world->IsLocked()) {
            // Box2D would abort; the body stays in its world, which destroys it with itself.
            Logger::log("Cannot destroy a physics body while the world steps: it stays in the world\n");
        } else {
            if (fixture) body->DestroyFixture(fixture);
            world->DestroyBody(body);
        }
    }
    // Box2D copies the shape into the fixture when CreateFixture runs, so deleting the record's
    // own shape leaves the fixture intact.
    delete shape;
}

LiveSet PhysicsScreenEntity::live;

void PhysicsScreenEntity::releaseBody() {
    // Clearing bodyAwaited as well keeps a later makeAwaitedBody from making a body for a record
    // its screen has let go.
    body = nullptr;
    fixture = nullptr;
    bodyAwaited = false;
}

void PhysicsScreenEntity::Update() {
    ScreenEntity* entity = screenEntity.get();
    if (!body || !entity) return;
    // Worked: a body at (3, 4) turned π/2 radians puts the entity at (30, 40), rotated 90 degrees,
    // when worldScale is 10.
    if (!collisionOnly) {
        entity->setRotation(body->GetAngle() * kRadiansToDegrees);
        b2Vec2 position = body->GetPosition();
        entity->setPosition(position.x * worldScale, position.y * worldScale);
        entity->rebuildTransformMatrix();
        return;
    }
    // The body takes the entity's world pose. An entity turned by r degrees has M[0][1] = sin r times
    // its x scale, so atan2(M[0][1], M[0][0]) is its turn with the same sign as its rotation, as the
    // bodies of ordinary records show theirs.
    Matrix4 matrix = entity->getConcatenatedMatrix();
    double angle = std::atan2(static_cast<float>(matrix.m[0][1]), static_cast<float>(matrix.m[0][0]));
    body->SetAwake(true);
    if (body->GetWorld()->IsLocked()) {
        Logger::log("Cannot move a collision body while the world steps\n");
        return;
    }
    b2Vec2 point(static_cast<float>(matrix.m[3][0] / worldScale),
                 static_cast<float>(matrix.m[3][1] / worldScale));
    // A non-finite world pose leaves the body where it was.
    if (!point.IsValid()) return;
    body->SetTransform(point, static_cast<float>(angle));
}

void PhysicsScreenEntity::applyTorque(double torque) {
    // Static and kinematic bodies take no torque, so only dynamic ones are woken and turned.
    if (!body || body->GetType() != b2_dynamicBody) return;
    body->SetAwake(true);
    body->ApplyTorque(static_cast<float>(torque), true);
}

void PhysicsScreenEntity::applyForce(Vector2 force) {
    if (!body) return;
    body->SetAwake(true);
    // The force acts at the body's origin; boxes and circles are centred there, so for them it
    // adds no spin.
    body->ApplyForce(b2Vec2(static_cast<float>(force.x), static_cast<float>(force.y)), body->GetPosition(),
                     true);
}

void PhysicsScreenEntity::setTransform(Vector2 pos, double angle) {
    if (!body) return;
    if (body->GetWorld()->IsLocked()) {
        Logger::log("Cannot move a physics body while the world steps\n");
        return;
    }
    // Worked: (50, 20) at 180 degrees with worldScale 10 becomes (5, 2) at π radians.
    b2Vec2 point(static_cast<float>(pos.x / worldScale), static_cast<float>(pos.y / worldScale));
    float radians = static_cast<float>(angle * kDegreesToRadians);
    if (!point.IsValid() || !b2IsValid(radians)) return;
    body->SetTransform(point, radians);
}

PhysicsScreenEvent::PhysicsScreenEvent()
    : Event(), localCollisionNormal(0, 0), worldCollisionNormal(0, 0), localCollisionPoint(0, 0),
      worldCollisionPoint(0, 0), impactStrength(0), frictionStrength(0) {}

PhysicsScreenEvent::~PhysicsScreenEvent() = default;

// Watched pointers, so each getter returns null once its entity is deleted, even for listeners
// later in the same dispatch.
void PhysicsScreenEvent::setEntities(ScreenEntity* first, ScreenEntity* second) {
    firstEntity.reset(first);
    secondEntity.reset(second);
}

// A holder starts with no joint, as a screen returns it when it cannot make the joint.
PhysicsJoint::PhysicsJoint() : joint(nullptr), serial(0) {}

PhysicsJoint::~PhysicsJoint() = default;

} // namespace Facet

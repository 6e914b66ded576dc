/*
 * Places screen entities in 2D, tests pointer hits, moves keyboard focus, drags, and routes input
 * through the entity tree. A mouse event enters an _onMouse method. That method hit-tests the
 * pointer plus an adjust vector against the hitbox as mapped by the concatenated matrix, calls the
 * entity's hook and dispatches an InputEvent, then passes the event to the children last to first.
 * Keys go to the hook, then to each child in list order. Any hook or dispatch may delete the
 * entity or a child, so a LifeMark is checked before either is touched again.
 */
#include "FacetScreenEntity.h"

#include <cmath>
#include <cstdint>

#include "FacetCoreServices.h"
#include "FacetRenderer.h"
#include "FacetScreen.h"

namespace Facet {

namespace {

// Whether the point lies in the polygon, by the winding angle: the signed angles that the edges
// subtend at the point add up to a full turn inside and to about nothing outside. The shortened
// constants are those the system has always used.
bool isPointInsidePolygon2D(const Vector2* vertices, int count, double x, double y) {
    const double halfTurn = 3.14159265;
    const double fullTurn = 6.2831853;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const Vector2& a = vertices[i];
        const Vector2& b = vertices[(i + 1) % count];
        // The turn from a to b as seen from the point, brought into about [-π, π] so that each
        // edge adds the smaller of its two possible turns.
        double d = std::atan2(b.y - y, b.x - x) - std::atan2(a.y - y, a.x - x);
        while (d > halfTurn) d -= fullTurn;
        while (d < -halfTurn) d += fullTurn;
        sum += d;
    }
    // Inside, the turns add up to about ±2π and outside to about 0, so half a turn splits them: a
    // square around the point gives four quarter turns, 2π in all. A count of 0 gives false.
    return std::fabs(sum) >= halfTurn;
}

ScreenEntity* asScreenEntity(Entity* entity) {
    return dynamic_cast<ScreenEntity*>(entity);
}

} // namespace

ScreenEntity::ScreenEntity()
    : hasFocus(false), blockMouseInput(false), zindex(0), snapToPixels(false), processInputEvents(false),
      width(1), height(1), focusable(false), dragging(false), mouseInside(false),
      positionMode(POSITION_TOPLEFT), lastClickTime(0) {
    hitbox.setRect(-0.5, -0.5, 1, 1);
    color.setColor(1, 1, 1, 1);
    // With depth test and depth writes off, what is drawn later covers what was drawn earlier,
    // whatever its z.
    backfaceCulled = false;
    depthWrite = false;
    depthTest = false;
}

ScreenEntity::~ScreenEntity() {
    // Before the screens hear of it: their listeners may delete an owner that still lists it.
    beginDeletion();
    // getExistingInstance may return null, hence the check; clearing the pointer keeps the focus
    // from naming a deleted entity.
    CoreServices* services = CoreServices::getExistingInstance();
    if (services && services->focusedEntity == this) services->focusedEntity = nullptr;
    // A top-level entity has no parent to leave: its screen forgets it here.
    Screen::entityDestroyed(this);
}

bool ScreenEntity::addEntity(Entity* newChild) {
    // A refused child (Entity::addEntity logs it) does not take this entity's options either.
    if (!Entity::addEntity(newChild)) return false;
    if (ScreenEntity* screenChild = asScreenEntity(newChild)) screenChild->setDefaultScreenOptions(snapToPixels);
    return true;
}

Matrix4 ScreenEntity::buildPositionMatrix() {
    const double m = positionMultiplier;
    double tx = 0, ty = 0, tz = 0;
    // Top-left mode moves the centre past position by half the size, floored and scaled: width
    // 101, scale.x 2, position.x 10 and multiplier 1 give tx = 50 * 2 + 10 = 110.
    if (positionMode == POSITION_TOPLEFT) {
        tx = (std::floor(width * 0.5) * scale.x + position.x) * m;
        ty = (std::floor(height * 0.5) * scale.y + position.y) * m;
        tz = position.z * m;
    } else if (positionMode == POSITION_CENTER) {
        tx = position.x * m;
        ty = position.y * m;
        tz = position.z * m;
    }
    // Rounds half up: 110.5 becomes 111 and -2.5 becomes -2.
    if (snapToPixels) {
        tx = std::floor(tx + 0.5);
        ty = std::floor(ty + 0.5);
        tz = std::floor(tz + 0.5);
    }
    Matrix4 positionMatrix;
    positionMatrix.setPosition(tx, ty, tz);
    return positionMatrix;
}

void ScreenEntity::adjustMatrixForChildren() {
    if (positionMode != POSITION_TOPLEFT || !renderer) return;
    if (snapToPixels) {
        // Undoes the half-size shift for the children, floored when snapping as
        // buildPositionMatrix floors it: width 101 moves by -50 here and by -50.5 unsnapped. A
        // null renderer does nothing.
        renderer->translate2D(-std::floor(width * 0.5), -std::floor(height * 0.5));
    } else {
        renderer->translate2D(-width * 0.5, -height * 0.5);
    }
}

void ScreenEntity::setPosition(double x, double y) {
    position.x = x;
    position.y = y;
    matrixDirty = true;
}

void ScreenEntity::setPosition(const Vector2& v) {
    setPosition(v.x, v.y);
}

void ScreenEntity::setScale(double x, double y) {
    scale.x = x;
    scale.y = y;
    matrixDirty = true;
}

void ScreenEntity::setScale(const Vector2& v) {
    setScale(v.x, v.y);
}

void ScreenEntity::setWidth(double w) {
    width = w;
    // The hitbox follows the width and stays centred: width 40 gives a hitbox 40 wide from x -20.
    hitbox.w = w;
    hitbox.x = -w / 2;
}

void ScreenEntity::setHeight(double h) {
    height = h;
    hitbox.h = h;
    hitbox.y = -h / 2;
}

void ScreenEntity::setHitbox(double w, double h) {
    hitbox.setRect(-w / 2, -h / 2, w, h);
}

void ScreenEntity::setHitbox(double w, double h, double left, double top) {
    hitbox.setRect(left, top, w, h);
}

Vector2 ScreenEntity::getScreenPosition() const {
    Vector2 sum(position.x, position.y);
    // Adds up the raw positions of all ancestors, ignoring scale, rotation and position mode: a
    // child at (5, 5) under a parent at (100, 0) gives (105, 5).
    for (const Entity* ancestor = getParentEntity(); ancestor; ancestor = ancestor->getParentEntity()) {
        sum.x += ancestor->position.x;
        sum.y += ancestor->position.y;
    }
    return sum;
}

Matrix4 ScreenEntity::getScreenConcatenatedMatrix() const {
    Matrix4 matrix = transformMatrix;
    // In top-left mode, half the unfloored, unscaled size is added to m[3][0] and m[3][1] and
    // m[3][2] is zeroed; width 101 adds 50.5.
    if (positionMode == POSITION_TOPLEFT) {
        matrix.m[3][0] += width * 0.5;
        matrix.m[3][1] += height * 0.5;
        matrix.m[3][2] = 0;
    }
    if (const ScreenEntity* parent = dynamic_cast<const ScreenEntity*>(getParentEntity())) {
        return matrix * parent->getScreenConcatenatedMatrix();
    }
    return matrix;
}

bool ScreenEntity::hitTest(double x, double y) {
    // The hitbox corners go through the full matrix, so rotation and scale shape the hit area,
    // which is then tested in x and y alone.
    const Matrix4 matrix = getConcatenatedMatrix();
    const Vector3 corners[4] = {Vector3(hitbox.x, hitbox.y, 0), Vector3(hitbox.x + hitbox.w, hitbox.y, 0),
                                Vector3(hitbox.x + hitbox.w, hitbox.y + hitbox.h, 0),
                                Vector3(hitbox.x, hitbox.y + hitbox.h, 0)};
    Vector2 polygon[4];
    for (int i = 0; i < 4; ++i) {
        const Vector3 placed = matrix * corners[i];
        polygon[i] = Vector2(placed.x, placed.y);
    }
    return isPointInsidePolygon2D(polygon, 4, x, y);
}

void ScreenEntity::setDefaultScreenOptions(bool snap) {
    snapToPixels = snap;
    for (Entity* child : children) {
        if (ScreenEntity* screenChild = asScreenEntity(child)) screenChild->setDefaultScreenOptions(snap);
    }
}

void ScreenEntity::startDrag(double offsetX, double offsetY) {
    dragging = true;
    // _onMouseMove subtracts this offset from the pointer, so an offset equal to the pointer minus
    // the position at the press leaves the entity in place until the pointer moves.
    dragOffset.set(offsetX, offsetY);
}

void ScreenEntity::setDragLimits(Rectangle rect) {
    if (!dragLimits) dragLimits = std::make_unique<Rectangle>();
    *dragLimits = rect;
}

void ScreenEntity::clearDragLimits() {
    dragLimits.reset();
}

void ScreenEntity::focusChild(ScreenEntity* entity) {
    if (!entity) return;
    CoreServices* services = CoreServices::getInstance();
    if (ScreenEntity* previous = services->focusedEntity) {
        LifeMark previousMark(previous);
        // The hook may delete the old entity, so its flag is cleared only while the mark says it
        // lives. Refocusing the entity that already holds the focus still runs lose, then gain.
        previous->onLoseFocus();
        if (previousMark.alive) previous->hasFocus = false;
    }
    services->focusedEntity = entity;
    entity->hasFocus = true;
    entity->onGainFocus();
}

void ScreenEntity::focusNextChild() {
    ScreenEntity* focused = CoreServices::getInstance()->focusedEntity;
    if (!focused || children.empty()) return;
    const size_t count = children.size();
    size_t start = count;
    // There is no break: an entity listed twice starts from its last occurrence. If it is not
    // listed at all, start stays at count and the method returns.
    for (size_t i = 0; i < count; ++i) {
        if (children[i] == focused) start = i;
    }
    if (start == count) return;
    // Walks on from the focused child and wraps; step 0 is the focused child itself, which is
    // skipped. With A, B (focused), C, D the order is C, D, A; if none is focusable, the focus
    // stays.
    for (size_t step = 0; step < count; ++step) {
        ScreenEntity* candidate = asScreenEntity(children[(start + step) % count]);
        if (candidate && candidate->focusable && candidate != focused) {
            focusChild(candidate);
            return;
        }
    }
}

Vector2 ScreenEntity::localPoint(double x, double y, const Vector2& adjust) {
    // The pointer gets twice the adjust before the inverse concatenated matrix takes it into the
    // entity's space.
    const Vector3 pointer(x + 2 * adjust.x, y + 2 * adjust.y, 0);
    Vector3 local = getConcatenatedMatrix().inverse() * pointer;
    // Shifts by half the hitbox, not the width: a centred hitbox 40 wide puts the entity's centre
    // at local x 20.
    if (positionMode == POSITION_TOPLEFT) {
        local.x += hitbox.w * 0.5;
        local.y += hitbox.h * 0.5;
    }
    return Vector2(local.x, local.y);
}

Vector2 ScreenEntity::childAdjust(const Vector2& adjust) const {
    // Top-left mode adds half this entity's size to what its children get, so the adjust grows
    // down the tree: width 100, height 50 and adjust (0, 0) give (50, 25).
    if (positionMode != POSITION_TOPLEFT) return adjust;
    return Vector2(adjust.x + width * 0.5, adjust.y + height * 0.5);
}

void ScreenEntity::dispatchInput(int code, const Vector2& point, int timestamp, int mouseButton,
                                 bool withButton) {
    InputEvent* event = new InputEvent(point, timestamp);
    if (withButton) event->mouseButton = mouseButton;
    dispatchEvent(event, code);
}

template <typename Call>
bool ScreenEntity::mouseToChildren(double x, double y, const Vector2& adjust, Call call) {
    LifeMark self(this);
    const Vector2 adjustForChildren = childAdjust(adjust);
    // Starts past the last child and counts down, so the last child is offered the event first.
    for (BasicListWalk walk(childWalks, children.size()); walk.position > 0;) {
        ScreenEntity* child = asScreenEntity(children[--walk.position]);
        if (!child) continue;
        LifeMark childMark(child);
        call(child, adjustForChildren);
        if (!self.alive) return false;
        if (!childMark.alive) continue;
        // The test comes after the child had the event, so a hit, enabled, blocking child still
        // gets it; only the children before it in the list lose it.
        if (child->blockMouseInput && child->enabled &&
            child->hitTest(x + adjustForChildren.x, y + adjustForChildren.y)) {
            break;
        }
    }
    return true;
}

bool ScreenEntity::_onMouseDown(double x, double y, int mouseButton, int timestamp, Vector2 parentAdjust) {
    // A disabled or non-processing entity returns at once, so its children get nothing either.
    if (!processInputEvents || !enabled) return false;
    LifeMark self(this);
    bool hit = false;
    if (hitTest(x + parentAdjust.x, y + parentAdjust.y)) {
        hit = true;
        const Vector2 local = localPoint(x, y, parentAdjust);
        onMouseDown(local.x, local.y);
        if (!self.alive) return hit;
        dispatchInput(InputEvent::EVENT_MOUSEDOWN, local - parentAdjust, timestamp, mouseButton, true);
        if (!self.alive) return hit;
        // The gap wraps at 32 bits, as the tick count it comes from does.
        const int32_t gap =
            static_cast<int32_t>(static_cast<uint32_t>(timestamp) - static_cast<uint32_t>(lastClickTime));
        // lastClickTime 2147483600 and a wrapped timestamp of -2147483596 differ by 100 as
        // unsigned values, so the gap is 100. A timestamp earlier than the last click gives a
        // negative gap, which also counts.
        if (gap <= DOUBLE_CLICK_MS) {
            dispatchInput(InputEvent::EVENT_DOUBLECLICK, Vector2(x, y), timestamp, mouseButton, true);
            if (!self.alive) return hit;
        }
        lastClickTime = timestamp;
    }
    // Children are offered the press whether or not this entity was hit; the return value reports
    // on this entity alone.
    mouseToChildren(x, y, parentAdjust, [&](ScreenEntity* child, const Vector2& adjust) {
        child->_onMouseDown(x, y, mouseButton, timestamp, adjust);
    });
    return hit;
}

bool ScreenEntity::_onMouseUp(double x, double y, int mouseButton, int timestamp, Vector2 parentAdjust) {
    if (!processInputEvents || !enabled) return false;
    LifeMark self(this);
    // A release outside the hitbox is still reported, as MOUSEUP_OUTSIDE, so an entity that was
    // pressed and then left still hears it.
    const bool hit = hitTest(x + parentAdjust.x, y + parentAdjust.y);
    const Vector2 local = localPoint(x, y, parentAdjust);
    if (hit) {
        onMouseUp(local.x, local.y);
        if (!self.alive) return hit;
        dispatchInput(InputEvent::EVENT_MOUSEUP, local - parentAdjust, timestamp, mouseButton, true);
    } else {
        dispatchInput(InputEvent::EVENT_MOUSEUP_OUTSIDE, local - parentAdjust, timestamp, mouseButton, true);
    }
    if (!self.alive) return hit;
    mouseToChildren(x, y, parentAdjust, [&](ScreenEntity* child, const Vector2& adjust) {
        child->_onMouseUp(x, y, mouseButton, timestamp, adjust);
    });
    return hit;
}

void ScreenEntity::_onMouseWheelUp(double x, double y, int timestamp, Vector2 parentAdjust) {
    if (!processInputEvents || !enabled) return;
    LifeMark self(this);
    if (hitTest(x + parentAdjust.x, y + parentAdjust.y)) {
        const Vector2 local = localPoint(x, y, parentAdjust);
        onMouseWheelUp(local.x, local.y);
        if (!self.alive) return;
        dispatchInput(InputEvent::EVENT_MOUSEWHEEL_UP, local - parentAdjust, timestamp, 0, false);
        if (!self.alive) return;
    }
    mouseToChildren(x, y, parentAdjust, [&](ScreenEntity* child, const Vector2& adjust) {
        child->_onMouseWheelUp(x, y, timestamp, adjust);
    });
}

void ScreenEntity::_onMouseWheelDown(double x, double y, int timestamp, Vector2 parentAdjust) {
    if (!processInputEvents || !enabled) return;
    LifeMark self(this);
    if (hitTest(x + parentAdjust.x, y + parentAdjust.y)) {
        const Vector2 local = localPoint(x, y, parentAdjust);
        onMouseWheelDown(local.x, local.y);
        if (!self.alive) return;
        dispatchInput(InputEvent::EVENT_MOUSEWHEEL_DOWN, local - parentAdjust, timestamp, 0, false);
        if (!self.alive) return;
    }
    mouseToChildren(x, y, parentAdjust, [&](ScreenEntity* child, const Vector2& adjust) {
        child->_onMouseWheelDown(x, y, timestamp, adjust);
    });
}

void ScreenEntity::_onMouseMove(double x, double y, int timestamp, Vector2 parentAdjust) {
    // Dragging runs before the enabled and processInputEvents check, so a disabled entity still
    // follows the pointer.
    if (dragging) {
        Vector3 pointer(x + 2 * parentAdjust.x, y + 2 * parentAdjust.y, 0);
        if (const ScreenEntity* parent = dynamic_cast<const ScreenEntity*>(getParentEntity())) {
            // The pointer, with twice the adjust, goes into the parent's space; an entity without
            // a screen-entity parent takes it as it is.
            pointer = parent->getScreenConcatenatedMatrix().inverse() * pointer;
        }
        position.x = pointer.x - dragOffset.x;
        position.y = pointer.y - dragOffset.y;
        matrixDirty = true;
        // Each axis is clamped to [x, x + w] and [y, y + h]: limits with x 0 and w 100 turn a
        // dragged x of 130 into 100.
        if (dragLimits) {
            if (position.x < dragLimits->x) position.x = dragLimits->x;
            if (position.x > dragLimits->x + dragLimits->w) position.x = dragLimits->x + dragLimits->w;
            if (position.y < dragLimits->y) position.y = dragLimits->y;
            if (position.y > dragLimits->y + dragLimits->h) position.y = dragLimits->y + dragLimits->h;
        }
    }

    if (!processInputEvents || !enabled) return;
    LifeMark self(this);
    if (hitTest(x + parentAdjust.x, y + parentAdjust.y)) {
        const Vector2 local = localPoint(x, y, parentAdjust);
        onMouseMove(local.x, local.y);
        if (!self.alive) return;
        dispatchInput(InputEvent::EVENT_MOUSEMOVE, local - parentAdjust, timestamp, 0, false);
        if (!self.alive) return;
        // MOUSEOVER is sent only on the first move inside; the flag is set after the event, and
        // only if the entity survived it.
        if (!mouseInside) {
            dispatchInput(InputEvent::EVENT_MOUSEOVER, local - parentAdjust, timestamp, 0, false);
            if (!self.alive) return;
            mouseInside = true;
        }
    } else if (mouseInside) {
        const Vector2 local = localPoint(x, y, parentAdjust);
        dispatchInput(InputEvent::EVENT_MOUSEOUT, local - parentAdjust, timestamp, 0, false);
        if (!self.alive) return;
        mouseInside = false;
    }
    mouseToChildren(x, y, parentAdjust, [&](ScreenEntity* child, const Vector2& adjust) {
        child->_onMouseMove(x, y, timestamp, adjust);
    });
}

template <typename Call> void ScreenEntity::keysToChildren(Call call) {
    LifeMark self(this);
    // A child that a key hook takes out and puts back (to the end of the list) is not offered the key
    // twice.
    for (BasicListWalk walk(childWalks, 0, children.size()); walk.position < children.size();) {
        const size_t index = walk.position++;
        Entity* member = children[index];
        if (walk.memberCameBack(index, member)) continue;
        if (ScreenEntity* child = asScreenEntity(member)) call(child);
        if (!self.alive) return;
    }
}

// Keys skip the enabled and processInputEvents checks: the hook runs, then every screen-entity
// child in list order.
void ScreenEntity::_onKeyDown(FacetKEY key, char16_t charCode) {
    LifeMark self(this);
    onKeyDown(key, charCode);
    if (!self.alive) return;
    keysToChildren([&](ScreenEntity* child) { child->_onKeyDown(key, charCode); });
}

void ScreenEntity::_onKeyUp(FacetKEY key, char16_t charCode) {
    LifeMark self(this);
    onKeyUp(key, charCode);
    if (!self.alive) return;
    keysToChildren([&](ScreenEntity* child) { child->_onKeyUp(key, charCode); });
}

} // namespace Facet

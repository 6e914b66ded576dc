// The node of every 2D screen: an entity that is also an event dispatcher, with a size, a hit box, a
// position mode (top-left corner or centre), pixel snapping and a z-index. A screen routes the pointer
// and keys into its top-level entities through the _on... entry points; each entity turns the pointer
// into its local coordinates, calls its hook, dispatches InputEvents to its listeners and passes the
// input on to its children, last to first. Dragging and the process-wide keyboard focus (held by the
// core services) live here too. Every child of a screen entity is a screen entity.
//
// Ownership: the drag-limit rectangle is owned; children as for Entity.
#pragma once

#include <memory>
#include <vector>

#include "FacetEntity.h"
#include "FacetEventDispatcher.h"
#include "FacetInputEvent.h"
#include "FacetRectangle.h"
#include "FacetVector2.h"

namespace Facet {

class Screen;

// The z-index of a screen entity: an int in every use. Every write made outside the screens (a script,
// a direct assignment) is counted, so that a screen can tell in constant time whether its children
// still carry the numbers 1 to n it gave them.
class ZIndex {
public:
    ZIndex(int value = 0) : value(value) {}
    ZIndex(const ZIndex& other) = default;
    ZIndex& operator=(const ZIndex& other) { return *this = other.value; }
    ZIndex& operator=(int newValue) {
        value = newValue;
        ++outsideWrites;
        return *this;
    }
    operator int() const { return value; }

    // The number of writes made outside the screens so far.
    static unsigned long writesOutsideScreens() { return outsideWrites; }

private:
    friend class Screen;
    int value;
    static inline unsigned long outsideWrites = 0;
};

class ScreenEntity : public Entity, public EventDispatcher {
public:
    // Watchers of the entity follow the entity's token; an event it delivered follows the
    // dispatcher's.
    using Entity::getLifetime;

    // What the position names.
    static constexpr int POSITION_TOPLEFT = 0;
    static constexpr int POSITION_CENTER = 1;

    ScreenEntity();
    // Clears the services' focus slot when it holds this entity (without onLoseFocus).
    virtual ~ScreenEntity();

    // Attaches the child as Entity does, then hands this entity's snapToPixels to its whole subtree.
    bool addEntity(Entity* newChild) override;
    // Mode 0: the centre of the width x height box whose top-left corner is the position; mode 1: the
    // position; other modes: no translation. Snapped to whole units when snapToPixels is set.
    Matrix4 buildPositionMatrix() override;
    // Mode 0: moves the origin to the top-left corner for the children.
    void adjustMatrixForChildren() override;

    // Hooks called by the entry points with the local point; empty here.
    virtual void onMouseDown(double x, double y) {
        (void)x;
        (void)y;
    }
    virtual void onMouseUp(double x, double y) {
        (void)x;
        (void)y;
    }
    virtual void onMouseMove(double x, double y) {
        (void)x;
        (void)y;
    }
    virtual void onMouseWheelUp(double x, double y) {
        (void)x;
        (void)y;
    }
    virtual void onMouseWheelDown(double x, double y) {
        (void)x;
        (void)y;
    }
    virtual void onKeyDown(FacetKEY key, char16_t charCode) {
        (void)key;
        (void)charCode;
    }
    virtual void onKeyUp(FacetKEY key, char16_t charCode) {
        (void)key;
        (void)charCode;
    }
    virtual void onGainFocus() {}
    virtual void onLoseFocus() {}

    // x and y of the position (z kept); the matrix is marked dirty.
    using Entity::setPosition;
    void setPosition(double x, double y);
    void setPosition(const Vector2& v);
    Vector2 getPosition2D() const { return Vector2(position.x, position.y); }
    using Entity::setScale;
    void setScale(double x, double y);
    void setScale(const Vector2& v);
    // The roll, in degrees.
    void setRotation(double rotation) { setRoll(rotation); }
    double getRotation() const { return getRoll(); }
    void setBlendingMode(int newBlendingMode) { blendingMode = newBlendingMode; }

    double getWidth() const { return width; }
    double getHeight() const { return height; }
    // Also the hit box's width, centred on the origin.
    void setWidth(double w);
    // Also the hit box's height, centred on the origin.
    void setHeight(double h);
    void setPositionMode(int newPositionMode) { positionMode = newPositionMode; }
    int getPositionMode() const { return positionMode; }

    Rectangle getHitbox() const { return hitbox; }
    // (-w/2, -h/2, w, h).
    void setHitbox(double w, double h);
    // (left, top, w, h): width and height come first.
    void setHitbox(double w, double h, double left, double top);
    bool isFocusable() const { return focusable; }

    // The sum of the x and y positions of the entity and its ancestors.
    Vector2 getScreenPosition() const;
    // The stored transform matrices up the chain, each moved to its top-left corner in mode 0.
    Matrix4 getScreenConcatenatedMatrix() const;
    // Whether the point, in the screen's coordinates, lies in the hit box as placed by the
    // concatenated matrix. Ignores enabled and processInputEvents.
    bool hitTest(double x, double y);

    // Sets snapToPixels on the entity and every descendant.
    void setDefaultScreenOptions(bool snap);

    // The entity follows the pointer, minus the offset, from now on until stopDrag.
    void startDrag(double offsetX, double offsetY);
    void stopDrag() { dragging = false; }
    // Bounds for the dragged position (not the entity's extent): x..x+w, y..y+h.
    void setDragLimits(Rectangle rect);
    void clearDragLimits();

    // Gives the process-wide focus to entity (not null), taking it from the entity that held it.
    void focusChild(ScreenEntity* entity);
    // Moves the focus from the focused child to the next focusable child, wrapping around.
    void focusNextChild();

    // Input entry points. A screen calls them on its top-level entities with the pointer minus its
    // offset and adjustment (0, 0); each handles this entity, then its children from the last to the
    // first. A listener may delete the entity (or any other) while it is being delivered to: the walk
    // then stops without touching it. The two press entry points return whether this entity itself
    // was hit with input enabled.
    bool _onMouseDown(double x, double y, int mouseButton, int timestamp, Vector2 parentAdjust = Vector2());
    bool _onMouseUp(double x, double y, int mouseButton, int timestamp, Vector2 parentAdjust = Vector2());
    void _onMouseMove(double x, double y, int timestamp, Vector2 parentAdjust = Vector2());
    void _onMouseWheelUp(double x, double y, int timestamp, Vector2 parentAdjust = Vector2());
    void _onMouseWheelDown(double x, double y, int timestamp, Vector2 parentAdjust = Vector2());
    // The hook on this entity, then every descendant first to last; no guard of any kind.
    void _onKeyDown(FacetKEY key, char16_t charCode);
    void _onKeyUp(FacetKEY key, char16_t charCode);

    // The longest gap, in milliseconds, between two hitting presses that make a double click.
    static constexpr int DOUBLE_CLICK_MS = 399;

    bool hasFocus;
    bool blockMouseInput;
    ZIndex zindex;
    bool snapToPixels;
    bool processInputEvents;
    double width;
    double height;
    bool focusable;
    bool dragging;
    Vector2 dragOffset;
    bool mouseInside;
    Rectangle hitbox;
    int positionMode;
    // Owned; null when there are no limits.
    std::unique_ptr<Rectangle> dragLimits;
    // Time stamp of the last press that hit the entity.
    int lastClickTime;

private:
    friend class Screen;
    // The screens whose child lists hold this entity, once per occurrence: only they are told when
    // it is deleted, and a screen can tell at once whether it lists the entity.
    std::vector<Screen*> listingScreens;

    // The point handed to hooks: (x + 2 adj.x, y + 2 adj.y) through the inverse concatenated matrix,
    // moved by half the hit box in mode 0.
    Vector2 localPoint(double x, double y, const Vector2& adjust);
    // The adjustment handed to the children.
    Vector2 childAdjust(const Vector2& adjust) const;
    // Dispatches a new InputEvent with the button only when withButton is set.
    void dispatchInput(int code, const Vector2& point, int timestamp, int mouseButton, bool withButton);
    // The children loop of the mouse entry points with the blocking rule; false when this entity was
    // deleted meanwhile.
    template <typename Call> bool mouseToChildren(double x, double y, const Vector2& adjust, Call call);
    template <typename Call> void keysToChildren(Call call);
};

} // namespace Facet

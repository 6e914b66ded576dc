// A 2D layer: top-level screen entities kept in z-order (drawn first to last, so the last lies on top;
// pointer input visits them last to first), a root entity whose transform applies to the whole layer,
// an offset, an optional normalized coordinate space and an optional chain of full-screen filter
// shaders. A screen registers with the services' screen manager when made and unregisters when
// destroyed; the manager draws it every frame and hands it every input event. Screens are flat: the
// top-level entities have no parent entity.
#pragma once

#include <memory>
#include <vector>

#include "FacetEventDispatcher.h"
#include "FacetLifetime.h"
#include "FacetString.h"
#include "FacetVector2.h"

namespace Facet {

class InputEvent;
class Material;
class Renderer;
class ScreenEntity;
class ShaderBinding;
class Texture;

class Screen : public EventDispatcher {
public:
    // Registers with the services' screen manager (which hands over the renderer) and adds a new root
    // entity as the first child.
    Screen();
    // Deletes every child when ownsChildren is set, else the root entity alone and stops listening to
    // the other children; unregisters from the manager; deletes the filter bindings and texture.
    virtual ~Screen();

    // Z-order requests (ScreenEvent) of the children; their own input events, which reach the screen
    // under the same codes, are ignored.
    void handleEvent(Event* event) override;

    // Adds a top-level entity above every other child, gives it the screen's renderer and listens to
    // its z-order requests. Null adds nothing. Returns the entity.
    ScreenEntity* addChild(ScreenEntity* entity);
    ScreenEntity* addEntity(ScreenEntity* entity);
    // Stops listening to the entity and takes every occurrence of it out of the children; never
    // deletes it. When it holds the process's keyboard focus (itself or an entity below it), the focus
    // is cleared. Null does nothing. Returns the entity.
    virtual ScreenEntity* removeChild(ScreenEntity* entity);

    // Called by a screen entity's destructor: every screen forgets the entity, so a top-level child
    // deleted without removeChild is never drawn or offered input again. Only the screens that list
    // the entity touch their child lists, so deleting n entities costs O(n) in all.
    static void entityDestroyed(ScreenEntity* entity);

    // Null for an index outside the list.
    ScreenEntity* getChild(int index) const {
        return index >= 0 && index < getNumChildren() ? children[index] : nullptr;
    }
    int getNumChildren() const {
        compact();
        return static_cast<int>(children.size());
    }
    ScreenEntity* getRootEntity() const { return rootEntity; }

    void setScreenOffset(double x, double y);
    Vector2 getScreenOffset() const { return screenOffset; }
    void setNormalizedCoordinates(bool on, double yCoordinateSize = 1.0);
    bool usesNormalizedCoordinates() const { return useNormalizedCoordinates; }
    double getYCoordinateSize() const { return yCoordinateSize; }
    // Entities added later get this renderer; those already added keep theirs.
    void setRenderer(Renderer* renderer);

    // The largest zindex of the children, at least 1.
    int getHighestZIndex() const;
    // Sorts the children by ascending zindex (stable), then renumbers them 1 to n. While the children
    // are being drawn or offered input (a child that brings itself to the top in its update or on a
    // press), the numbers change at once, but the list keeps its order until the walk ends, so that
    // the walk draws or offers each child once; the children take their new places before the list
    // is next read outside a walk (the next frame draws them in the new order).
    void sortChildren();
    static bool cmpZindex(const ScreenEntity* a, const ScreenEntity* b);

    // Routes an input event to the top-level entities, last to first, with the pointer minus the
    // screen offset; a press or release stops at a hit, enabled entity that blocks mouse input.
    void handleInputEvent(InputEvent* event);
    // The topmost child whose hit test passes at (x, y), taken as they are; null when none.
    ScreenEntity* getEntityAt(double x, double y);

    virtual void Shutdown();
    // Per-frame logic of derived screens; runs first in Render.
    virtual void Update();
    // Update, then the children in z-order under the offset and the root entity's matrix. An update
    // may delete or remove any child, or the screen: the walk goes on with the child after the one
    // updated (as the list then stands) and ends at once when the screen is gone.
    virtual void Render();

    // Draws the screen through the material of that name: one binding per shader of the material,
    // the first one reading the screen's colour buffer as "screenColorBuffer". A second call replaces
    // the bindings of the first. A name that names no material with a shader keeps the filter as it
    // was and logs a line. A script may delete the material or one of its shaders later: the screen
    // then draws as without a filter.
    void setScreenShader(const String& materialName);
    void clearScreenShader();
    // False once the filter material or one of its shaders was deleted.
    bool hasFilterShader() const;
    // Null once deleted.
    Material* getScreenShaderMaterial() const { return screenShaderMaterial.get(); }
    // The screen into the filter texture, then the material's passes, the last one onto the screen.
    // When drawing the screen deletes it, the framebuffer is unbound and nothing else is drawn.
    void drawFilter();

    bool enabled;
    bool processTouchEventsAsMouse;
    bool ownsChildren;
    bool snapToPixelsByDefault;

protected:
    // What this screen does when a screen entity is deleted: takes it out of the children and forgets
    // it as the focused child or the root.
    virtual void entityGone(ScreenEntity* entity);
    // Takes out of the children the entities deleted since the last call (see departed), and outside
    // walks puts them in the order a sort during a walk gave them (see sortChildren).
    void compact() const;

    bool useNormalizedCoordinates;
    double yCoordinateSize;
    // Owned.
    ScreenEntity* rootEntity;
    Vector2 screenOffset;
    // Borrowed.
    Renderer* renderer;
    // The top-level child that last took the focus while the screen was drawn; forgotten when removed.
    ScreenEntity* focusedChild;
    // Borrowed unless ownsChildren is set; the root entity is always owned. Read it after compact().
    mutable std::vector<ScreenEntity*> children;
    // Borrowed from the resource manager; forgotten once deleted.
    Watched<Material> screenShaderMaterial;
    // Owned, made by the first filter set-up.
    Texture* filterTexture;
    // Owned, one per shader of the filter material.
    std::vector<ShaderBinding*> filterBindings;
    bool filterShaderOn;

private:
    // A walk over the children in progress (drawing, input). Its mark reads not alive once a callee
    // deleted the screen, and the walk then touches nothing of it; its position follows the children
    // that leave the list meanwhile. A walk to the end (drawing) is made with the list's size: it
    // keeps the children it visited that were taken out since, so that one put back meanwhile is not
    // visited again.
    struct Walk {
        Walk(Screen* screen, size_t position) : mark(screen), list(screen->walks, position) {}
        Walk(Screen* screen, size_t position, size_t size)
            : mark(screen), list(screen->walks, position, size) {}
        LifeMark mark;
        BasicListWalk<Watched<ScreenEntity>> list;
    };
    // Every occurrence of entity out of the list and its listing of this screen; nothing when this
    // screen does not list it. An entity that is being deleted is not kept by the walks.
    void eraseChild(ScreenEntity* entity, bool deleted);
    // Writes a number the screen gives; another screen that lists the entity must renumber.
    void setZIndex(ScreenEntity* entity, int value);
    // Whether the children carry 1 to n in order, as the last numbering left them.
    bool isNumbered() const;

    // The walks over the children in progress.
    BasicListWalks<Watched<ScreenEntity>> walks;
    // Deleted entities still in the children, taken out by compact() before the list is next read:
    // deleting n children one by one then costs one pass instead of n. Only outside walks; a walk
    // sees each deletion at once.
    mutable std::vector<ScreenEntity*> departed;
    // The children's numbers were changed during a walk and the list awaits its sort (sortChildren).
    mutable bool reorderPending = false;
    // Set by a numbering (sortChildren) and kept by appends; cleared by anything else that changes
    // the numbers. numberedAt holds ZIndex's outside write count at the numbering.
    bool numbered;
    unsigned long numberedAt;
    // The calls in progress on this screen (its walks, contact reports); ended first thing in the
    // destructor.
    friend class LifeMark;
    LifeMarks lifeMarks;
};

} // namespace Facet

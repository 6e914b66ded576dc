#include "FacetScreen.h"

#include <algorithm>
#include <cmath>

#include "FacetCore.h"
#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetLogger.h"
#include "FacetMaterial.h"
#include "FacetRenderer.h"
#include "FacetResourceManager.h"
#include "FacetScreenEntity.h"
#include "FacetScreenEvent.h"
#include "FacetScreenManager.h"
#include "FacetShader.h"
#include "FacetTexture.h"

namespace Facet {

namespace {

// The codes under which a screen listens to each of its entities, in the order it registers them.
const int kScreenEventCodes[] = {ScreenEvent::ENTITY_MOVE_TOP, ScreenEvent::ENTITY_MOVE_BOTTOM,
                                 ScreenEvent::ENTITY_MOVE_DOWN, ScreenEvent::ENTITY_MOVE_UP};

const int kMaterialResource = 1;

// Every screen alive, so that a screen entity deleted while still a top-level child can be taken
// out of its screen, with the walks over them in progress.
struct LiveScreens {
    std::vector<Screen*> list;
    ListWalks walks;
};

LiveScreens& liveScreens() {
    // Never destroyed: a screen of static storage may outlive any other static at exit.
    static auto* screens = new LiveScreens();
    return *screens;
}

bool isBelowOrSame(Entity* entity, Entity* ancestor) {
    for (; entity; entity = entity->getParentEntity()) {
        if (entity == ancestor) return true;
    }
    return false;
}

} // namespace

Screen::Screen()
    : enabled(true), processTouchEventsAsMouse(false), ownsChildren(false), snapToPixelsByDefault(false),
      useNormalizedCoordinates(false), yCoordinateSize(1.0), rootEntity(nullptr), renderer(nullptr),
      focusedChild(nullptr), filterTexture(nullptr), filterShaderOn(false), numbered(true),
      numberedAt(ZIndex::writesOutsideScreens()) {
    liveScreens().list.push_back(this);
    CoreServices::getInstance()->getScreenManager()->addScreen(this);
    rootEntity = new ScreenEntity();
    addEntity(rootEntity);
}

Screen::~Screen() {
    lifeMarks.objectDeleted();
    LiveScreens& live = liveScreens();
    live.walks.eraseAll(live.list, this);

    // Emptied first: the entities deleted below must not find themselves in this screen.
    compact();
    std::vector<ScreenEntity*> leaving;
    leaving.swap(children);
    for (ScreenEntity* child : leaving) {
        if (!child) continue;
        std::vector<Screen*>& listing = child->listingScreens;
        listing.erase(std::remove(listing.begin(), listing.end(), this), listing.end());
    }
    ScreenEntity* root = rootEntity;
    rootEntity = nullptr;
    focusedChild = nullptr;
    if (ownsChildren) {
        // The root entity is the screen's even when it was taken out of the children.
        if (root && std::find(leaving.begin(), leaving.end(), root) == leaving.end())
            leaving.insert(leaving.begin(), root);
        Entity::deleteOwned(leaving);
    } else {
        // The children outlive the screen: they must not keep notifying it.
        for (ScreenEntity* child : leaving) {
            if (child == root) continue;
            for (int code : kScreenEventCodes) child->removeEventListener(this, code);
        }
        delete root;
    }
    ScreenManager::screenDestroyed(this);
    for (ShaderBinding* binding : filterBindings) delete binding;
    delete filterTexture;
}

void Screen::entityDestroyed(ScreenEntity* entity) {
    // Every screen hears of it (a derived screen may keep records of entities it does not list); a
    // screen that does not list the entity answers in constant time. A screen's hook may run
    // listeners (the end of a deleted body's contacts) that delete screens, or make them.
    LiveScreens& live = liveScreens();
    for (ListWalk walk(live.walks, 0); walk.position < live.list.size();)
        live.list[walk.position++]->entityGone(entity);
}

void Screen::entityGone(ScreenEntity* entity) {
    if (focusedChild == entity) focusedChild = nullptr;
    if (rootEntity == entity) rootEntity = nullptr;
    const std::vector<Screen*>& listing = entity->listingScreens;
    if (std::find(listing.begin(), listing.end(), this) == listing.end()) return;
    numbered = false;
    if (walks.walking())
        eraseChild(entity, true);
    else
        departed.push_back(entity);
}

void Screen::compact() const {
    if (!departed.empty()) {
        std::sort(departed.begin(), departed.end());
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [this](ScreenEntity* child) {
                                          return std::binary_search(departed.begin(), departed.end(), child);
                                      }),
                       children.end());
        departed.clear();
    }
    if (reorderPending && !walks.walking()) {
        // The numbers the sort gave are 1 to n, so this order is the one it chose.
        std::stable_sort(children.begin(), children.end(), cmpZindex);
        reorderPending = false;
    }
}

void Screen::eraseChild(ScreenEntity* entity, bool deleted) {
    std::vector<Screen*>& listing = entity->listingScreens;
    auto mine = std::remove(listing.begin(), listing.end(), this);
    if (mine == listing.end()) return;
    listing.erase(mine, listing.end());
    compact();
    numbered = false;
    if (deleted)
        walks.eraseAll(children, entity);
    else
        walks.eraseAll(children, entity, [entity] { return Watched<ScreenEntity>(entity); });
}

void Screen::setZIndex(ScreenEntity* entity, int value) {
    if (entity->zindex.value == value) return;
    entity->zindex.value = value;
    for (Screen* other : entity->listingScreens) {
        if (other != this) other->numbered = false;
    }
}

bool Screen::isNumbered() const {
    return numbered && departed.empty() && numberedAt == ZIndex::writesOutsideScreens();
}

ScreenEntity* Screen::addChild(ScreenEntity* entity) {
    return addEntity(entity);
}

ScreenEntity* Screen::addEntity(ScreenEntity* entity) {
    if (!entity) return nullptr;
    compact();
    std::vector<Screen*>& listing = entity->listingScreens;
    // Appended to children numbered 1 to n, a new entity is numbered n + 1 and the sort would move
    // nothing: the same result as the general path below, without its passes over the list.
    const bool append = isNumbered() && std::find(listing.begin(), listing.end(), this) == listing.end();
    children.push_back(entity);
    listing.push_back(this);
    entity->setRenderer(renderer);
    for (int code : kScreenEventCodes) entity->addEventListener(this, code);
    setZIndex(entity, append ? static_cast<int>(children.size()) : getHighestZIndex() + 1);
    entity->setDefaultScreenOptions(snapToPixelsByDefault);
    if (!append) sortChildren();
    return entity;
}

ScreenEntity* Screen::removeChild(ScreenEntity* entity) {
    if (!entity) return nullptr;
    for (int code : kScreenEventCodes) entity->removeEventListener(this, code);
    eraseChild(entity, false);
    if (focusedChild == entity) focusedChild = nullptr;

    // An entity that leaves the screen takes no keys any more: the focus it (or an entity below it)
    // holds is given up.
    CoreServices* services = CoreServices::getExistingInstance();
    ScreenEntity* focused = services ? services->focusedEntity : nullptr;
    if (focused && isBelowOrSame(focused, entity)) {
        focused->onLoseFocus();
        focused->hasFocus = false;
        services->focusedEntity = nullptr;
    }
    return entity;
}

void Screen::setScreenOffset(double x, double y) {
    screenOffset = Vector2(x, y);
}

void Screen::setNormalizedCoordinates(bool on, double yCoordinateSize) {
    useNormalizedCoordinates = on;
    this->yCoordinateSize = yCoordinateSize;
}

void Screen::setRenderer(Renderer* renderer) {
    this->renderer = renderer;
}

int Screen::getHighestZIndex() const {
    compact();
    if (isNumbered()) return std::max(1, static_cast<int>(children.size()));
    int highest = 1;
    for (ScreenEntity* child : children) highest = std::max(highest, static_cast<int>(child->zindex));
    return highest;
}

bool Screen::cmpZindex(const ScreenEntity* a, const ScreenEntity* b) {
    return a->zindex < b->zindex;
}

void Screen::sortChildren() {
    compact();
    if (walks.walking()) {
        // A walk's position holds only in the list's order: the sort is applied to a copy and to
        // the numbers, and compact() reorders the list once the walks have ended.
        std::vector<ScreenEntity*> sorted(children);
        std::stable_sort(sorted.begin(), sorted.end(), cmpZindex);
        for (size_t i = 0; i < sorted.size(); i++) setZIndex(sorted[i], static_cast<int>(i) + 1);
        reorderPending = true;
        numbered = false;
        return;
    }
    // An entity just added is numbered above the rest, so the list is usually in order already.
    if (!std::is_sorted(children.begin(), children.end(), cmpZindex))
        std::stable_sort(children.begin(), children.end(), cmpZindex);
    for (size_t i = 0; i < children.size(); i++) setZIndex(children[i], static_cast<int>(i) + 1);
    numbered = true;
    numberedAt = ZIndex::writesOutsideScreens();
}

void Screen::handleEvent(Event* event) {
    static const String kScreenEventType("ScreenEvent");
    if (event->getEventType() != kScreenEventType) return;
    compact();
    for (size_t i = 0; i < children.size(); i++) {
        ScreenEntity* child = children[i];
        if (static_cast<EventDispatcher*>(child) != event->getDispatcher()) continue;
        switch (event->getEventCode()) {
        case ScreenEvent::ENTITY_MOVE_TOP:
            setZIndex(child, getHighestZIndex() + 1);
            break;
        case ScreenEvent::ENTITY_MOVE_BOTTOM:
            setZIndex(child, 0);
            break;
        case ScreenEvent::ENTITY_MOVE_UP:
            setZIndex(child, child->zindex + 1);
            break;
        case ScreenEvent::ENTITY_MOVE_DOWN:
            setZIndex(child, child->zindex - 1);
            break;
        default:
            continue;
        }
        sortChildren();
    }
}

void Screen::handleInputEvent(InputEvent* event) {
    const double x = event->mousePosition.x - screenOffset.x;
    const double y = event->mousePosition.y - screenOffset.y;
    const int code = event->getEventCode();
    const int timestamp = event->timestamp;
    const Vector2 noAdjust(0, 0);

    // A listener reached through an entry point may remove or delete entities, or delete this screen:
    // the walk goes on with the entity below the one it reached last (as the list then stands), an
    // entity is read after its call only while it lives, and the walk ends when the screen is gone.
    // Entities added meanwhile lie above the walk and are not reached.
    compact();
    Walk walk(this, children.size());
    while (walk.list.position > 0) {
        ScreenEntity* child = children[--walk.list.position];
        LifeMark mark(child);
        bool stop = false;
        switch (code) {
        case InputEvent::EVENT_MOUSEDOWN:
        case InputEvent::EVENT_MOUSEUP: {
            bool hit = code == InputEvent::EVENT_MOUSEDOWN
                           ? child->_onMouseDown(x, y, event->mouseButton, timestamp, noAdjust)
                           : child->_onMouseUp(x, y, event->mouseButton, timestamp, noAdjust);
            stop = walk.mark.alive && hit && mark.alive && child->blockMouseInput;
            break;
        }
        case InputEvent::EVENT_MOUSEMOVE:
            child->_onMouseMove(x, y, timestamp, noAdjust);
            break;
        case InputEvent::EVENT_MOUSEWHEEL_UP:
            child->_onMouseWheelUp(x, y, timestamp, noAdjust);
            break;
        case InputEvent::EVENT_MOUSEWHEEL_DOWN:
            child->_onMouseWheelDown(x, y, timestamp, noAdjust);
            break;
        case InputEvent::EVENT_KEYDOWN:
            child->_onKeyDown(event->key, event->charCode);
            break;
        case InputEvent::EVENT_KEYUP:
            child->_onKeyUp(event->key, event->charCode);
            break;
        case InputEvent::EVENT_TOUCHES_BEGAN:
            if (!processTouchEventsAsMouse) break;
            for (size_t t = 0; t < event->touches.size(); t++) {
                const Vector2& touch = event->touches[t].position;
                child->_onMouseDown(touch.x - screenOffset.x, touch.y - screenOffset.y, 0, timestamp,
                                    noAdjust);
                if (!walk.mark.alive || !mark.alive) break;
            }
            break;
        default:
            break;
        }
        if (!walk.mark.alive) return;
        if (stop) break;
    }
}

ScreenEntity* Screen::getEntityAt(double x, double y) {
    compact();
    for (size_t n = children.size(); n-- > 0;) {
        if (children[n]->hitTest(x, y)) return children[n];
    }
    return nullptr;
}

void Screen::Shutdown() {}

void Screen::Update() {}

void Screen::Render() {
    compact();
    Walk walk(this, 0, children.size());
    Update();
    if (!walk.mark.alive) return;
    if (renderer) {
        renderer->loadIdentity();
        renderer->translate2D(screenOffset.x, screenOffset.y);
        if (rootEntity) renderer->multModelviewMatrix(rootEntity->getConcatenatedMatrix());
        compact();
        while (walk.list.position < children.size()) {
            const size_t index = walk.list.position++;
            ScreenEntity* child = children[index];
            // A child taken out and put back (to the top) since it was drawn is not drawn twice.
            if (walk.list.memberCameBack(index, child)) continue;
            LifeMark mark(child);
            if (child->hasFocus && child != focusedChild && child->isFocusable()) {
                if (focusedChild) {
                    focusedChild->hasFocus = false;
                    focusedChild->onLoseFocus();
                }
                focusedChild = child;
                child->onGainFocus();
                if (!walk.mark.alive) return;
                if (!mark.alive) continue;
            }
            // An update may delete the child (a listener finishing an effect), another child or
            // the screen.
            child->doUpdates();
            if (!walk.mark.alive) return;
            if (!mark.alive) continue;
            child->updateEntityMatrix();
            child->transformAndRender();
        }
    }
}

void Screen::setScreenShader(const String& materialName) {
    Material* material = static_cast<Material*>(
        CoreServices::getInstance()->getResourceManager()->getResource(kMaterialResource, materialName));
    if (!material || !material->shadersLive()) {
        Logger::log("Screen filter material %s not found or without shaders: keeping the previous filter\n",
                    materialName.c_str());
        return;
    }
    screenShaderMaterial.reset(material);
    if (!filterTexture) {
        Core* core = CoreServices::getInstance()->getCore();
        renderer->createRenderTextures(
            &filterTexture, nullptr, static_cast<int>(std::lround(core->getXRes())),
            static_cast<int>(std::lround(core->getYRes())), material->fp16RenderTargets);
    }
    // The bindings of an earlier filter would be met first by drawFilter's passes.
    for (ShaderBinding* binding : filterBindings) delete binding;
    filterBindings.clear();
    for (unsigned int i = 0; i < material->getNumShaders(); i++) {
        ShaderBinding* binding = material->getShader(i)->createBinding();
        if (i == 0) binding->addTexture("screenColorBuffer", filterTexture);
        filterBindings.push_back(binding);
    }
    filterShaderOn = true;
}

void Screen::clearScreenShader() {
    if (!filterShaderOn) return;
    filterShaderOn = false;
    screenShaderMaterial.reset();
}

bool Screen::hasFilterShader() const {
    if (!filterShaderOn) return false;
    Material* material = screenShaderMaterial.get();
    return material && material->shadersLive();
}

void Screen::drawFilter() {
    if (!hasFilterShader() || !renderer) return;
    Material* material = screenShaderMaterial.get();
    // Render may delete the screen (a contact listener ending the level), or the filter material or one
    // of its shaders: its framebuffer is let go on the renderer, which the screen only borrows, and the
    // filter passes, which read the screen's bindings and the material, are not drawn.
    Renderer* drawing = renderer;
    LifeMark self(this);
    drawing->bindFrameBufferTexture(filterTexture);
    Render();
    drawing->unbindFramebuffers();
    if (!self.alive || !hasFilterShader()) return;
    for (unsigned int i = 0; i < material->getNumShaders() && i < filterBindings.size(); i++) {
        renderer->applyMaterial(material, filterBindings[i], i);
        if (i == material->getNumShaders() - 1) {
            renderer->loadIdentity();
            renderer->drawScreenQuad(renderer->getXRes(), renderer->getYRes());
        } else {
            ShaderBinding* materialBinding = material->getShaderBinding(i);
            for (unsigned int t = 0; t < materialBinding->getNumOutTargetBindings(); t++) {
                RenderTargetBinding* target = materialBinding->getOutTargetBinding(t);
                renderer->bindFrameBufferTexture(target->texture);
                renderer->drawScreenQuad(target->width, target->height);
                renderer->unbindFramebuffers();
            }
        }
        renderer->clearShader();
        renderer->loadIdentity();
        renderer->setOrthoMode(0, 0);
    }
}

} // namespace Facet

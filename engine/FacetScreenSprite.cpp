#include "FacetScreenSprite.h"

#include <climits>

#include "FacetCore.h"
#include "FacetCoreServices.h"
#include "FacetEvent.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetTexture.h"
#include "FacetVertex.h"

namespace Facet {

namespace {

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The runtime's atoi: leading white space, an optional sign, then digits up to the first other
// character; no digits gives 0. The runtime the sheets were made for clamps an overflow to the int
// range, so this does too.
int readCellNumber(const char* text) {
    while (isSpace(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > limit) magnitude = limit;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

} // namespace

ScreenSprite::ScreenSprite(const String& fileName, double frameWidth, double frameHeight)
    : ScreenShape(SHAPE_RECTANGLE, frameWidth, frameHeight, 0, 0), paused(false), frameWidth(frameWidth),
      frameHeight(frameHeight), playOnce(false), lastFrameTime(0), frameUVWidth(1), frameUVHeight(1),
      currentFrame(0), currentAnimation(nullptr) {
    loadTexture(fileName);
    // Without any texture (not even the default one) the sheet counts as a single cell.
    if (Texture* sheet = getTexture()) {
        frameUVWidth = 1.0 / (sheet->getWidth() / frameWidth);
        frameUVHeight = 1.0 / (sheet->getHeight() / frameHeight);
    }
}

ScreenSprite::~ScreenSprite() = default;

int ScreenSprite::cellsPerRow() const {
    // A sheet deleted since counts as none.
    Texture* sheet = getTexture();
    const double cells = sheet ? sheet->getWidth() / frameWidth : 1.0;
    // Fewer than one whole cell, a negative count (a negative frame width) and NaN all count as one;
    // a frame width of 0 gives more cells than an int holds.
    if (!(cells >= 1.0)) return 1;
    if (cells >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(cells);
}

void ScreenSprite::addAnimation(const String& name, const String& frames, double frameDuration) {
    auto animation = std::make_unique<SpriteAnimation>();
    const int perRow = cellsPerRow();
    for (const String& field : frames.split(",")) {
        const int cell = readCellNumber(field.c_str());
        animation->frameOffsets.push_back(
            Vector2((cell % perRow) * frameUVWidth, (cell / perRow) * frameUVHeight));
    }
    animation->frameDuration = frameDuration;
    animation->name = name;
    animation->numFrames = static_cast<int>(animation->frameOffsets.size());
    animations.push_back(std::move(animation));
}

void ScreenSprite::playAnimation(const String& name, int startFrame, bool once) {
    paused = false;
    for (const auto& animation : animations) {
        if (!(animation->name == name)) continue;
        if (animation.get() == currentAnimation && !playOnce) return;
        currentAnimation = animation.get();
        currentFrame = 0;
        // A frame before the first would index before the first cell.
        if (animation->numFrames > 0 && startFrame > 0) currentFrame = startFrame;
        playOnce = once;
        lastFrameTime = 0;
    }
}

void ScreenSprite::showFrame(unsigned int frameIndex) {
    if (!currentAnimation || frameIndex >= static_cast<unsigned int>(currentAnimation->numFrames)) return;
    currentFrame = static_cast<int>(frameIndex);
    updateSprite();
}

void ScreenSprite::updateSprite() {
    if (!currentAnimation || currentFrame < 0 ||
        static_cast<size_t>(currentFrame) >= currentAnimation->frameOffsets.size())
        return;
    if (!mesh || mesh->getPolygonCount() == 0) return;
    Polygon* rectangle = mesh->getPolygon(0);
    if (rectangle->getVertexCount() < 4) return;

    const Vector2 offset = currentAnimation->frameOffsets[static_cast<size_t>(currentFrame)];
    // Texture coordinates count from the bottom of the sheet, offsets from its top.
    const double bottom = 1.0 - offset.y - frameUVHeight;
    rectangle->getVertex(0)->setTexCoord(offset.x, bottom + frameUVHeight);
    rectangle->getVertex(1)->setTexCoord(offset.x + frameUVWidth, bottom + frameUVHeight);
    rectangle->getVertex(2)->setTexCoord(offset.x + frameUVWidth, bottom);
    rectangle->getVertex(3)->setTexCoord(offset.x, bottom);
    mesh->dataArrayDirty[RenderDataArray::TEXCOORD_DATA_ARRAY] = true;
}

void ScreenSprite::Update() {
    if (!currentAnimation) return;
    Core* core = CoreServices::getInstance()->getCore();
    if (!core) return;
    const double now = core->getTicksFloat();
    if (paused) return;
    if (!(now - lastFrameTime > currentAnimation->frameDuration)) return;

    // An ended once-played animation keeps counting at every update; it stops short of overflowing.
    if (currentFrame < INT_MAX) currentFrame++;
    if (currentFrame >= currentAnimation->numFrames) {
        if (playOnce) {
            // A listener may delete the sprite: nothing of it is touched after the dispatch.
            dispatchEvent(new Event(), EVENT_ANIMATION_END);
            return;
        }
        currentFrame = 0;
    }
    updateSprite();
    lastFrameTime = now;
}

} // namespace Facet

// A rectangle shape that plays frame animations from a sprite sheet: one texture divided into equal
// cells, numbered from 0 left to right and then row by row from the top, shown one cell at a time by
// changing the rectangle's texture coordinates. Animations are named lists of cell numbers with a
// time per frame, advanced by Update from the core's clock. Scripts create and drive sprites; the
// screen updates and draws them like any other screen entity.
//
// Ownership: the sprite owns its animations; the sheet texture is borrowed from the material manager
// and forgotten once deleted (the sprite then draws untextured).
#pragma once

#include <memory>
#include <vector>

#include "FacetScreenShape.h"
#include "FacetString.h"
#include "FacetVector2.h"

namespace Facet {

// One named animation of a sprite.
class SpriteAnimation {
public:
    // Seconds each frame stays on screen.
    double frameDuration = 0;
    String name;
    // Entries in frameOffsets.
    int numFrames = 0;
    // Per frame, the texture-coordinate offset of its cell: x from the left edge, y from the top edge.
    std::vector<Vector2> frameOffsets;
};

class ScreenSprite : public ScreenShape {
public:
    // Dispatched (a plain Event) at every update once a once-played animation has passed its last
    // frame, until another animation plays or the sprite is paused.
    static constexpr int EVENT_ANIMATION_END = 0;

    // A rectangle of one frame's size, placed by its centre, showing the sheet loaded through the
    // material manager (the default texture when the file cannot be loaded). No cell is selected
    // until an animation plays.
    ScreenSprite(const String& fileName, double frameWidth, double frameHeight);
    virtual ~ScreenSprite();

    // Appends an animation; frames is a comma-separated list of cell numbers, each read as atoi
    // reads it (a field without digits is cell 0). A name may be added more than once.
    void addAnimation(const String& name, const String& frames, double frameDuration);
    // Unpauses, then selects the last animation of that name, from startFrame (a negative one counts
    // as 0); a looping animation that is already playing goes on undisturbed. Shows nothing itself:
    // the next Update advances at once, so startFrame + 1 is the first frame shown. An unknown name
    // changes nothing else.
    void playAnimation(const String& name, int startFrame, bool once);
    // Shows that frame of the current animation at once; ignored without an animation or when the
    // frame is not one of it.
    void showFrame(unsigned int frameIndex);
    // True freezes the frame and the end event; false resumes.
    void Pause(bool val) { paused = val; }
    // Sets the rectangle's texture coordinates to the cell of currentFrame; does nothing without a
    // current animation or when currentFrame is not one of its frames.
    void updateSprite();

    // Advances one frame when more than the frame duration has passed since the last frame was
    // shown; at the end wraps to frame 0, or for a once-played animation dispatches
    // EVENT_ANIMATION_END and keeps the last frame.
    void Update() override;

    bool paused;
    double frameWidth;
    double frameHeight;
    bool playOnce;
    // Clock reading, in seconds, when the last frame was shown.
    double lastFrameTime;
    // One cell's size in texture coordinates.
    double frameUVWidth;
    double frameUVHeight;
    // Index into the current animation's frames.
    int currentFrame;
    // One of animations, or null.
    SpriteAnimation* currentAnimation;
    // Owned, in the order added.
    std::vector<std::unique_ptr<SpriteAnimation>> animations;

private:
    // Whole cells across the sheet, at least 1 (a sheet narrower than a frame still has one column).
    int cellsPerRow() const;
};

} // namespace Facet

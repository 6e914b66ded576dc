/*
 * Checks sprite-sheet sprites: how a sheet splits into cells, how frame lists become cell offsets
 * and texture coordinates, how frames advance with the core's clock, and when the animation-end
 * event fires. The fixture writes blank PNG sheets into a scratch folder and builds a test core
 * with a stub renderer, so textures load without a graphics library. Before each sprite update it
 * advances a settable tick count. A listener records event codes and can delete the sprite inside
 * its handler. The last tests use it to show that an update by the sprite itself, its parent
 * entity or its screen survives that deletion.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetEvent.h"
#include "FacetEventHandler.h"
#include "FacetImage.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetScreen.h"
#include "FacetScreenEntity.h"
#include "FacetScreenSprite.h"
#include "FacetTexture.h"
#include "FacetVertex.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"

using Facet::ScreenSprite;
using Facet::Vector2;

namespace {

// The texture coordinates of the sprite's four corners.
std::vector<Vector2> texCoords(const ScreenSprite& sprite) {
    std::vector<Vector2> coords;
    // Polygon 0 of the sprite's mesh is the one rectangle whose four vertices carry the shown
    // cell's coordinates.
    Facet::Polygon* rectangle = sprite.getMesh()->getPolygon(0);
    for (unsigned int i = 0; i < rectangle->getVertexCount(); i++)
        coords.push_back(rectangle->getVertex(i)->getTexCoord());
    return coords;
}

// The corners' coordinates of the cell whose top-left offset is (u, t) in a sheet of cells du x dv.
std::vector<Vector2> cellCoords(double u, double t, double du, double dv) {
    // v is flipped as 1 - t, so the top edge is at 1 - t and the bottom at 1 - t - dv; corners run
    // top-left, top-right, bottom-right, bottom-left. cellCoords(0, 0, 1, 1) gives (0, 1), (1, 1),
    // (1, 0), (0, 0).
    return {Vector2(u, 1 - t), Vector2(u + du, 1 - t), Vector2(u + du, 1 - t - dv), Vector2(u, 1 - t - dv)};
}

std::string describe(const std::vector<Vector2>& coords) {
    std::string text;
    for (const Vector2& c : coords) text += "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") ";
    return text;
}

testing::AssertionResult sameCoords(const std::vector<Vector2>& actual,
                                    const std::vector<Vector2>& expected) {
    // A size mismatch fails at once; otherwise each component must lie within 1e-12, since the
    // offsets come from divisions.
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); i++)
        same =
            std::fabs(actual[i].x - expected[i].x) < 1e-12 && std::fabs(actual[i].y - expected[i].y) < 1e-12;
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure() << describe(actual) << "instead of " << describe(expected);
}

// Records the code of every event it receives; optionally deletes the sprite that sent it.
class EndListener : public Facet::EventHandler {
public:
    void handleEvent(Facet::Event* event) override {
        codes.push_back(event->getEventCode());
        if (spriteToDelete) {
            ScreenSprite* sprite = spriteToDelete;
            // The pointer is cleared before the delete, so a later event cannot delete the sprite
            // twice, and tests read the null to learn the deletion happened.
            spriteToDelete = nullptr;
            delete sprite;
        }
    }
    std::vector<int> codes;
    ScreenSprite* spriteToDelete = nullptr;
};

// Sprites on a core whose clock the test sets; the sheets are PNG files in a scratch folder, loaded
// as managed textures through a renderer without a graphics library.
class FacetScreenSprite : public testing::Test {
protected:
    FacetScreenSprite() {
        // The core's startup messages are captured and discarded to keep them out of test output.
        testing::internal::CaptureStderr();
        core = std::make_unique<FacetTest::TestCore>();
        testing::internal::GetCapturedStderr();
        core->useRenderer(&renderer);
        writeSheet("sheet.png", 256, 128);
    }
    ~FacetScreenSprite() override {
        // The manager never deletes its textures itself.
        Facet::MaterialManager* manager = core->getServices()->getMaterialManager();
        for (const char* path : {"sheet.png", "narrow.png"}) {
            if (Facet::Texture* texture = manager->getTextureByResourcePath(path))
                manager->deleteTexture(texture);
        }
        testing::internal::CaptureStderr();
        core.reset();
        testing::internal::GetCapturedStderr();
    }

    void writeSheet(const std::string& name, unsigned int width, unsigned int height) {
        Facet::Image image(width, height, 1);
        ASSERT_TRUE(image.savePNG(name.c_str()));
    }

    // Advances the core's clock, then runs one update of the sprite.
    void updateAfter(ScreenSprite& sprite, unsigned int milliseconds) {
        // The clock counts milliseconds, while lastFrameTime and frame durations are in seconds,
        // as the check against ticks / 1000.0 shows.
        core->ticks += milliseconds;
        sprite.Update();
    }

    FacetTest::TestFolder folder;
    FacetTest::StubRenderer renderer;
    std::unique_ptr<FacetTest::TestCore> core;
};

} // namespace

TEST_F(FacetScreenSprite, SheetCellsGiveOffsetsAndTextureCoordinates) {
    // 256 x 128 in cells of 64 x 64: four cells per row, two rows.
    ScreenSprite sprite("sheet.png", 64, 64);
    EXPECT_EQ(sprite.getTexture()->getWidth(), 256);
    // 64 / 256 gives 0.25 of u per cell and 64 / 128 gives 0.5 of v.
    EXPECT_EQ(sprite.frameUVWidth, 0.25);
    EXPECT_EQ(sprite.frameUVHeight, 0.5);
    EXPECT_EQ(sprite.width, 64.0);
    EXPECT_EQ(sprite.height, 64.0);
    EXPECT_EQ(sprite.positionMode, Facet::ScreenEntity::POSITION_CENTER);
    EXPECT_TRUE(sameCoords(texCoords(sprite), cellCoords(0, 0, 1, 1)))
        << "the whole sheet until a cell is shown";

    // Frames 0 to 3 of this animation map to cells 5, 0, 3 and 7.
    sprite.addAnimation("walk", "5,0,3,7", 0.1);
    sprite.playAnimation("walk", 0, false);
    struct Case {
        unsigned int frame;
        double u, t;
    };
    // Cell n is at column n % 4 and row n / 4: cell 5 gives (0.25, 0.5), cell 0 (0, 0), cell 3
    // (0.75, 0) and cell 7 (0.75, 0.5).
    for (Case c : {Case{0, 0.25, 0.5}, Case{1, 0, 0}, Case{2, 0.75, 0}, Case{3, 0.75, 0.5}}) {
        // The dirty flag is cleared first so the check after showFrame proves that this call set
        // it.
        sprite.getMesh()->dataArrayDirty[Facet::RenderDataArray::TEXCOORD_DATA_ARRAY] = false;
        sprite.showFrame(c.frame);
        EXPECT_EQ(sprite.currentFrame, static_cast<int>(c.frame));
        EXPECT_TRUE(sameCoords(texCoords(sprite), cellCoords(c.u, c.t, 0.25, 0.5))) << "frame " << c.frame;
        EXPECT_TRUE(sprite.getMesh()->dataArrayDirty[Facet::RenderDataArray::TEXCOORD_DATA_ARRAY])
            << "frame " << c.frame << ": the renderer must rebuild the coordinates";
    }
    // Cell 5 spans u 0.25..0.5 and v 0..0.5.
    sprite.showFrame(0);
    EXPECT_TRUE(sameCoords(texCoords(sprite),
                           {Vector2(0.25, 0.5), Vector2(0.5, 0.5), Vector2(0.5, 0), Vector2(0.25, 0)}));

    // Frames outside the animation are ignored.
    sprite.showFrame(4);
    sprite.showFrame(UINT_MAX);
    // Both out-of-range calls leave currentFrame at the last valid value.
    EXPECT_EQ(sprite.currentFrame, 0);
}

TEST_F(FacetScreenSprite, FrameListsAreReadAsAtoiReadsThem) {
    ScreenSprite sprite("sheet.png", 64, 64);
    struct Case {
        const char* frames;
        std::vector<int> cells;
    };
    // Each piece between commas is read as atoi would. An empty piece, or one starting with a
    // letter, is 0. Leading spaces and a plus sign are skipped and anything after the digits is
    // dropped. A trailing comma adds a cell 0, and an empty list is a single cell 0.
    const Case cases[] = {
        {"", {0}},
        {"1,,2", {1, 0, 2}},
        {" 6, 2x,x2,+3", {6, 2, 0, 3}},
        {"0,1,2,3,4,5,6,7,", {0, 1, 2, 3, 4, 5, 6, 7, 0}},
    };
    for (const Case& c : cases) {
        // The frame list doubles as the name so each case is reported by its own text.
        sprite.addAnimation(c.frames, c.frames, 0.1);
        const Facet::SpriteAnimation& animation = *sprite.animations.back();
        EXPECT_EQ(animation.name, Facet::String(c.frames));
        ASSERT_EQ(animation.numFrames, static_cast<int>(c.cells.size())) << '"' << c.frames << '"';
        ASSERT_EQ(animation.frameOffsets.size(), c.cells.size()) << '"' << c.frames << '"';
        for (size_t i = 0; i < c.cells.size(); i++) {
            // With four cells of 0.25 x 0.5 per row, cell 6 sits at x 0.5 and y 0.5.
            EXPECT_EQ(animation.frameOffsets[i].x, (c.cells[i] % 4) * 0.25)
                << '"' << c.frames << "\" frame " << i;
            EXPECT_EQ(animation.frameOffsets[i].y, (c.cells[i] / 4) * 0.5)
                << '"' << c.frames << "\" frame " << i;
        }
    }
}

TEST_F(FacetScreenSprite, LoopingAnimationAdvancesOneFramePerElapsedDuration) {
    ScreenSprite sprite("sheet.png", 64, 64);
    sprite.addAnimation("spin", "0,1,2,3", 0.1);
    // Without playAnimation there is no current animation, so Update leaves the frame at 0.
    sprite.Update();
    EXPECT_EQ(sprite.currentFrame, 0) << "nothing plays before playAnimation";

    sprite.playAnimation("spin", 0, false);
    // The first update advances at once; after that, with updates 30 ms apart, every fourth update
    // has seen more than 0.1 s pass.
    std::vector<int> frames;
    // The first update advances from frame 0 to 1 at once.
    sprite.Update();
    frames.push_back(sprite.currentFrame);
    for (int i = 0; i < 16; i++) {
        updateAfter(sprite, 30);
        frames.push_back(sprite.currentFrame);
    }
    // After each advance, the fourth 30 ms step reaches 120 ms, past 0.1 s; after frame 3 the loop
    // wraps to 0, and the sixteenth step lands on 1.
    EXPECT_EQ(frames, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 0, 0, 0, 0, 1}));
    // The final update was an advance, so lastFrameTime holds the clock at that moment.
    EXPECT_EQ(sprite.lastFrameTime, core->ticks / 1000.0);
    // Frame 1 shows cell 1, at u 0.25 in the top row.
    EXPECT_TRUE(sameCoords(texCoords(sprite), cellCoords(0.25, 0, 0.25, 0.5)));

    // A slow frame rate slows the animation: one frame per update, however long the gap.
    updateAfter(sprite, 5000);
    // A 5 s gap still advances only once, from 1 to 2.
    EXPECT_EQ(sprite.currentFrame, 2);
}

TEST_F(FacetScreenSprite, OnceAnimationSignalsItsEndAtEveryUpdate) {
    ScreenSprite sprite("sheet.png", 64, 64);
    EndListener listener;
    sprite.addEventListener(&listener, ScreenSprite::EVENT_ANIMATION_END);
    sprite.addAnimation("pop", "4,5,6", 0.1);
    sprite.addAnimation("idle", "0", 0.1);

    sprite.playAnimation("pop", 0, true);
    std::vector<int> frames;
    for (int i = 0; i < 3; i++) {
        updateAfter(sprite, 150);
        frames.push_back(sprite.currentFrame);
    }
    // Each 150 ms step passes the 0.1 s duration; reaching 3, one past the last index, ends the
    // animation and fires the first end event.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(listener.codes, (std::vector<int>{ScreenSprite::EVENT_ANIMATION_END}));
    // Cell 6 is at column 2 and row 1, so u 0.5 and t 0.5.
    EXPECT_TRUE(sameCoords(texCoords(sprite), cellCoords(0.5, 0.5, 0.25, 0.5))) << "the last frame stays";
    const double shownAt = sprite.lastFrameTime;

    updateAfter(sprite, 150);
    EXPECT_EQ(listener.codes.size(), 2u);
    // Each further update fires the event again and counts the frame on, but lastFrameTime no
    // longer moves.
    EXPECT_EQ(sprite.currentFrame, 4) << "the frame counts on past the end";
    EXPECT_EQ(sprite.lastFrameTime, shownAt);

    // Pausing silences it; playing another animation ends it.
    sprite.Pause(true);
    updateAfter(sprite, 150);
    EXPECT_EQ(listener.codes.size(), 2u);
    sprite.playAnimation("idle", 0, false);
    // Playing another animation also clears the pause.
    EXPECT_FALSE(sprite.paused);
    for (int i = 0; i < 3; i++) updateAfter(sprite, 150);
    // idle loops, so it fires no end events.
    EXPECT_EQ(listener.codes.size(), 2u);
}

TEST_F(FacetScreenSprite, StartFrameDecidesTheFirstFrameShown) {
    struct Case {
        int startFrame;
        bool once;
        int firstFrame; // after the first update
        size_t endEvents;
    };
    const Case cases[] = {
        {0, false, 1, 0},
        {1, true, 2, 0},
        // At or beyond the last frame: a looping animation wraps to frame 0, a once-played one ends.
        {2, false, 0, 0},
        {7, false, 0, 0},
        {2, true, 3, 1},
        {INT_MAX, true, INT_MAX, 1},
        // A frame before the first counts as frame 0.
        {-1, false, 1, 0},
        {-5, true, 1, 0},
        {INT_MIN, false, 1, 0},
    };
    // With three frames, start 2 advances to 3, which a loop wraps to 0 and a once-played
    // animation keeps while firing the end event. INT_MAX stays INT_MAX rather than wrapping.
    for (const Case& c : cases) {
        ScreenSprite sprite("sheet.png", 64, 64);
        EndListener listener;
        sprite.addEventListener(&listener, ScreenSprite::EVENT_ANIMATION_END);
        sprite.addAnimation("three", "1,2,3", 0.1);
        sprite.playAnimation("three", c.startFrame, c.once);
        // A negative start is stored as 0; any other start is kept as given, even past the last
        // frame.
        EXPECT_EQ(sprite.currentFrame, c.startFrame < 0 ? 0 : c.startFrame) << "start " << c.startFrame;
        // updateSprite runs with the start frame still in place, which for starts of 3 or more
        // lies outside the animation.
        sprite.updateSprite();
        updateAfter(sprite, 30);
        EXPECT_EQ(sprite.currentFrame, c.firstFrame) << "start " << c.startFrame << (c.once ? ", once" : "");
        EXPECT_EQ(listener.codes.size(), c.endEvents) << "start " << c.startFrame << (c.once ? ", once" : "");
    }
}

TEST_F(FacetScreenSprite, PlayingSelectsByNameWithoutRestartingALoop) {
    ScreenSprite sprite("sheet.png", 64, 64);
    sprite.addAnimation("run", "0,1,2,3", 0.1);
    sprite.addAnimation("jump", "4,5", 0.1);
    sprite.addAnimation("jump", "6,7", 0.1);

    sprite.playAnimation("jump", 0, false);
    EXPECT_EQ(sprite.currentAnimation, sprite.animations[2].get()) << "the later of two equal names";

    sprite.playAnimation("run", 0, false);
    // From frame 0, the first step advances at once to 1, and 150 ms later to 2.
    updateAfter(sprite, 30);
    updateAfter(sprite, 150);
    ASSERT_EQ(sprite.currentFrame, 2);
    const double shownAt = sprite.lastFrameTime;
    sprite.Pause(true);
    // Replaying the loop already playing keeps its frame and timing, ignores the once flag and
    // only clears the pause.
    sprite.playAnimation("run", 0, true);
    EXPECT_EQ(sprite.currentFrame, 2) << "a looping animation already playing goes on";
    EXPECT_FALSE(sprite.playOnce);
    EXPECT_EQ(sprite.lastFrameTime, shownAt);
    EXPECT_FALSE(sprite.paused);

    // Once-played animations restart, and unknown names change nothing but the pause.
    sprite.playAnimation("jump", 1, true);
    sprite.playAnimation("jump", 0, true);
    // A once-played animation restarts at the start given, and its timing resets to 0.
    EXPECT_EQ(sprite.currentFrame, 0);
    EXPECT_EQ(sprite.lastFrameTime, 0.0);
    sprite.Pause(true);
    // An unknown name keeps the later jump as current, with its once flag, but still unpauses.
    sprite.playAnimation("fly", 1, false);
    EXPECT_FALSE(sprite.paused);
    EXPECT_EQ(sprite.currentAnimation, sprite.animations[2].get());
    EXPECT_TRUE(sprite.playOnce);
}

TEST_F(FacetScreenSprite, ResumingAfterALongPauseAdvancesOneFrame) {
    ScreenSprite sprite("sheet.png", 64, 64);
    sprite.addAnimation("spin", "0,1,2,3", 0.1);
    sprite.playAnimation("spin", 0, false);
    updateAfter(sprite, 30);
    ASSERT_EQ(sprite.currentFrame, 1);

    sprite.Pause(true);
    // Paused updates leave the frame at 1 while a full second passes.
    for (int i = 0; i < 10; i++) updateAfter(sprite, 100);
    EXPECT_EQ(sprite.currentFrame, 1);
    sprite.Pause(false);
    // After resuming, that second of paused time yields a single advance, and the next 30 ms step
    // yields none.
    updateAfter(sprite, 30);
    EXPECT_EQ(sprite.currentFrame, 2);
    updateAfter(sprite, 30);
    EXPECT_EQ(sprite.currentFrame, 2);
}

TEST_F(FacetScreenSprite, SheetsNarrowerThanAFrameKeepOneCellPerRow) {
    // Zero whole cells across would make the cell arithmetic divide by zero; a negative count, from
    // a negative frame width, counts as one cell too, and a frame width of 0 leaves every cell in the
    // first row.
    writeSheet("narrow.png", 32, 256);
    struct Case {
        const char* file;
        double frameWidth;
        double uvWidth, uvHeight;
        double cell3Top; // the offset from the top of cell 3
    };
    // 32 / 64 gives 0 whole cells across, counted as one, with u width 64 / 32 = 2 and v height 64
    // / 256 = 0.25, so cell 3 is row 3 at 0.75. With -64, u width is -0.25 and cell 3 is row 3 at
    // 1.5; with 0, cell 3 stays in row 0.
    for (Case c : {Case{"narrow.png", 64, 2, 0.25, 0.75}, Case{"sheet.png", -64, -0.25, 0.5, 1.5},
                   Case{"sheet.png", 0, 0, 0.5, 0}}) {
        ScreenSprite sprite(c.file, c.frameWidth, 64);
        const std::string what = std::string(c.file) + " in cells " + std::to_string(c.frameWidth) + " wide";
        EXPECT_EQ(sprite.frameUVWidth, c.uvWidth) << what;
        EXPECT_EQ(sprite.frameUVHeight, c.uvHeight) << what;
        sprite.addAnimation("all", "0,3", 0.1);
        const Facet::SpriteAnimation& animation = *sprite.animations.back();
        EXPECT_EQ(animation.frameOffsets[1].x, 0.0) << what;
        EXPECT_EQ(animation.frameOffsets[1].y, c.cell3Top) << what;
        sprite.playAnimation("all", 0, false);
        updateAfter(sprite, 30);
        EXPECT_EQ(sprite.currentFrame, 1) << what;
    }
}

TEST_F(FacetScreenSprite, SheetThatDoesNotLoadWithoutADefaultTextureCountsAsOneCell) {
    testing::internal::CaptureStderr();
    ScreenSprite sprite("missing.png", 64, 64);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error loading image"), std::string::npos) << log;
    ASSERT_EQ(sprite.getTexture(), nullptr);
    EXPECT_EQ(sprite.frameUVWidth, 1.0);
    EXPECT_EQ(sprite.frameUVHeight, 1.0);
    sprite.addAnimation("all", "0,3", 0.1);
    sprite.playAnimation("all", 0, false);
    updateAfter(sprite, 30);
    // With one cell per row and a v height of 1, cell 3 sits three sheets down, so v runs from 1 -
    // 3 = -2 to -3.
    EXPECT_TRUE(sameCoords(texCoords(sprite), cellCoords(0, 3, 1, 1)));
}

TEST_F(FacetScreenSprite, UpdateSpriteIgnoresFramesOutsideTheAnimation) {
    ScreenSprite sprite("sheet.png", 64, 64);
    // These are the whole-sheet coordinates the constructor sets.
    const std::vector<Vector2> untouched = texCoords(sprite);
    sprite.updateSprite();
    EXPECT_TRUE(sameCoords(texCoords(sprite), untouched)) << "without an animation";

    sprite.addAnimation("two", "6,7", 0.1);
    sprite.playAnimation("two", 0, false);
    // Scripts write the field directly.
    for (int frame : {-1, 2, INT_MAX, INT_MIN}) {
        sprite.currentFrame = frame;
        sprite.updateSprite();
        // -1, 2 and both extremes lie outside the two-frame animation, so the coordinates stay as
        // they were.
        EXPECT_TRUE(sameCoords(texCoords(sprite), untouched)) << "frame " << frame;
    }
}

TEST_F(FacetScreenSprite, EndListenerMayDeleteTheSprite) {
    auto* sprite = new ScreenSprite("sheet.png", 64, 64);
    EndListener listener;
    listener.spriteToDelete = sprite;
    sprite->addEventListener(&listener, ScreenSprite::EVENT_ANIMATION_END);
    sprite->addAnimation("once", "0", 0.1);
    sprite->playAnimation("once", 0, true);
    // The single-frame, once-played animation ends on its first update, and the handler deletes
    // the sprite inside Update.
    updateAfter(*sprite, 30);
    EXPECT_EQ(listener.codes, (std::vector<int>{ScreenSprite::EVENT_ANIMATION_END}));
    EXPECT_EQ(listener.spriteToDelete, nullptr);
}

// The same, when the sprite is updated by its parent entity or by its screen: neither reads the sprite
// after its update, and its sibling after it is still updated in that frame.
TEST_F(FacetScreenSprite, EndListenerMayDeleteTheSpriteWhileItsParentOrScreenUpdatesIt) {
    for (bool onScreen : {false, true}) {
        Facet::Screen screen;
        Facet::ScreenEntity parent;
        // Both sprites are heap-allocated and handed to the container; the deleted one must drop
        // out of its child list.
        auto* sprite = new ScreenSprite("sheet.png", 64, 64);
        auto* sibling = new ScreenSprite("sheet.png", 64, 64);
        EndListener listener;
        listener.spriteToDelete = sprite;
        sprite->addEventListener(&listener, ScreenSprite::EVENT_ANIMATION_END);
        sprite->addAnimation("once", "0", 0.1);
        sprite->playAnimation("once", 0, true);
        sibling->addAnimation("walk", "0,1", 0.01);
        sibling->playAnimation("walk", 0, false);
        if (onScreen) {
            screen.addChild(sprite);
            screen.addChild(sibling);
        } else {
            parent.addChild(sprite);
            parent.addChild(sibling);
        }
        auto count = [&] {
            return onScreen ? screen.getNumChildren() : static_cast<int>(parent.getNumChildren());
        };
        int before = count();
        // The sibling's first update after playAnimation advances it to frame 1 in this same pass.
        core->ticks += 30;
        if (onScreen)
            screen.Render();
        else
            parent.doUpdates();
        EXPECT_EQ(listener.spriteToDelete, nullptr) << "on screen " << onScreen;
        EXPECT_EQ(sibling->currentFrame, 1) << "the sibling after the deleted sprite was updated";
        // The deleted sprite is gone from the children, so the count drops by one.
        EXPECT_EQ(count(), before - 1) << "on screen " << onScreen;
        // The sibling is detached from the screen before it is deleted.
        if (onScreen) screen.removeChild(sibling);
        delete sibling;
    }
}

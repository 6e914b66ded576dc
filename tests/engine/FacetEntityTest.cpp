#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FacetEntity.h"
#include "NearMatchers.h"
#include "StubRenderer.h"

using Facet::Color;
using Facet::Entity;
using Facet::EntityProp;
using Facet::Matrix4;
using Facet::Quaternion;
using Facet::Vector3;
using FacetTest::near;
using FacetTest::StubRenderer;

namespace {

// An entity that writes its Render into the renderer's call record, with the render mode in force.
class MarkedEntity : public Entity {
public:
    MarkedEntity(StubRenderer* stub, const char* name) : stub(stub), name(name) {}
    void Render() override {
        stub->calls.push_back({"Render " + name, {double(stub->getRenderMode())}, nullptr});
    }
    void Update() override { stub->calls.push_back({"Update " + name, {}, nullptr}); }

    StubRenderer* stub;
    std::string name;
};

Vector3 transformed(const Matrix4& m, double x, double y, double z) {
    return m * Vector3(x, y, z);
}

testing::AssertionResult sameMatrix(const Matrix4& actual, const Matrix4& expected, double tolerance = 1e-9) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (std::fabs(actual.m[i][j] - expected.m[i][j]) > tolerance) {
                return testing::AssertionFailure() << "element [" << i << "][" << j << "] is "
                                                   << actual.m[i][j] << " instead of " << expected.m[i][j];
            }
        }
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST(FacetEntityTest, NewEntityGetsTheIdentityAtItsFirstMatrixUpdate) {
    Entity entity;
    EXPECT_TRUE(entity.matrixDirty);
    EXPECT_TRUE(near(entity.lastScale, Vector3(0, 0, 0)));
    entity.transformMatrix.m[0][1] = 5; // anything left over must be replaced
    entity.updateEntityMatrix();
    EXPECT_TRUE(sameMatrix(entity.getTransformMatrix(), Matrix4()));
    EXPECT_FALSE(entity.matrixDirty);
    EXPECT_TRUE(near(entity.lastScale, Vector3(1, 1, 1)));
}

TEST(FacetEntityTest, DirectEditsOfTheFieldsAreFoundByTheSnapshot) {
    Entity entity;
    entity.updateEntityMatrix();

    entity.position.x = 7; // as a script does through the field's address
    entity.checkTransformSetters();
    EXPECT_TRUE(entity.matrixDirty);
    entity.updateEntityMatrix();
    EXPECT_TRUE(near(transformed(entity.getTransformMatrix(), 0, 0, 0), Vector3(7, 0, 0)));

    entity.scale.y = 3;
    EXPECT_TRUE(near(transformed(entity.getConcatenatedMatrix(), 0, 1, 0), Vector3(7, 3, 0)));

    // Writing one angle rebuilds the quaternion from all three.
    entity.rotation.pitch = 30;
    entity.rotation.roll = 50;
    entity.updateEntityMatrix();
    entity.rotation.yaw = 40;
    entity.updateEntityMatrix();
    const double k = 0.0174532925 * 0.5;
    const double hp = 30 * k, hy = 40 * k, hr = 50 * k;
    const Quaternion expected(
        std::cos(hp) * std::cos(hy) * std::cos(hr) - std::sin(hp) * std::sin(hy) * std::sin(hr),
        std::sin(hp) * std::cos(hy) * std::cos(hr) + std::cos(hp) * std::sin(hy) * std::sin(hr),
        std::cos(hp) * std::sin(hy) * std::cos(hr) + std::sin(hp) * std::cos(hy) * std::sin(hr),
        std::cos(hp) * std::cos(hy) * std::sin(hr) - std::sin(hp) * std::sin(hy) * std::cos(hr));
    EXPECT_TRUE(near(entity.getRotationQuat(), expected, 1e-15));

    // Nothing changed: nothing is rebuilt, so a matrix copied in stays.
    Matrix4 pure;
    pure.setPosition(1, 2, 3);
    entity.setTransformByMatrixPure(pure);
    entity.updateEntityMatrix();
    EXPECT_TRUE(sameMatrix(entity.getTransformMatrix(), pure));
}

TEST(FacetEntityTest, NaNInThePositionAlwaysCountsAsAChange) {
    Entity entity;
    entity.position.z = std::numeric_limits<double>::quiet_NaN();
    entity.updateEntityMatrix();
    EXPECT_FALSE(entity.matrixDirty);
    entity.checkTransformSetters();
    EXPECT_TRUE(entity.matrixDirty);
}

TEST(FacetEntityTest, AGivenQuaternionLastsUntilAnAngleChanges) {
    Entity entity;
    entity.setRotationQuat(0, 0, 0, 1); // half a turn about z
    entity.updateEntityMatrix();
    EXPECT_TRUE(near(transformed(entity.getTransformMatrix(), 1, 0, 0), Vector3(-1, 0, 0)));

    entity.setPitch(0); // the same value: the snapshot sees no change
    entity.updateEntityMatrix();
    EXPECT_TRUE(near(transformed(entity.getTransformMatrix(), 1, 0, 0), Vector3(-1, 0, 0)));

    entity.setPitch(90);
    entity.updateEntityMatrix();
    EXPECT_TRUE(near(transformed(entity.getTransformMatrix(), 1, 0, 0), Vector3(1, 0, 0), 1e-8));

    // lookAt behaves the same way: its quaternion is used, the angles are untouched.
    entity.lookAt(Vector3(10, 0, 0), Vector3(0, 1, 0));
    EXPECT_TRUE(entity.matrixDirty);
    EXPECT_EQ(entity.getPitch(), 90);
    entity.updateEntityMatrix();
    // The entity's back (+z) now points away from the target: +z goes to -x.
    EXPECT_TRUE(near(transformed(entity.getTransformMatrix(), 0, 0, 1), Vector3(-1, 0, 0), 1e-7));
}

TEST(FacetEntityTest, MatrixScalesThenRotatesThenTranslates) {
    Entity entity;
    entity.setScale(2, 3, 1);
    entity.setRoll(90);
    entity.setPosition(10, 20, 0);
    entity.updateEntityMatrix();
    // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved to (10, 22, 0).
    EXPECT_TRUE(near(transformed(entity.getTransformMatrix(), 1, 0, 0), Vector3(10, 22, 0), 1e-7));

    entity.billboardMode = true;
    entity.dirtyMatrix(true);
    entity.updateEntityMatrix();
    EXPECT_TRUE(near(transformed(entity.getTransformMatrix(), 1, 0, 0), Vector3(12, 20, 0)));
}

TEST(FacetEntityTest, ConcatenatedMatrixBringsTheChainUpToDateChildFirst) {
    Entity parent, child;
    parent.addChild(&child);
    parent.setScale(2, 2, 2);
    parent.setPosition(10, 0, 0);
    child.position.x = 1;
    // Neither has been updated: the call rebuilds both.
    EXPECT_TRUE(near(transformed(child.getConcatenatedMatrix(), 0, 0, 0), Vector3(12, 0, 0)));
    EXPECT_FALSE(parent.matrixDirty);
    // ignoreParentMatrix plays no part here.
    child.ignoreParentMatrix = true;
    EXPECT_TRUE(near(transformed(child.getConcatenatedMatrix(), 0, 0, 0), Vector3(12, 0, 0)));
}

TEST(FacetEntityTest, RollMatrixAccumulatesTheRollsUpTheChain) {
    Entity parent, child;
    parent.addChild(&child);
    parent.setRoll(30);
    child.setRoll(60);
    parent.updateEntityMatrix(); // the roll matrix reads the angles the snapshot took
    EXPECT_TRUE(near(transformed(child.getConcatenatedRollMatrix(), 1, 0, 0), Vector3(0, 1, 0), 1e-7));
}

TEST(FacetEntityTest, CombinedColourFollowsOnlyTheDirectParentsFlag) {
    struct Case {
        bool grandparentAffects;
        bool parentAffects;
        Color expected;
    };
    const Case cases[] = {
        {true, true, Color(0.125, 0.5, 1.0, 0.25)},
        {true, false, Color(0.5, 1.0, 1.0, 0.5)},
        {false, true, Color(0.25, 1.0, 1.0, 0.5)},
        {false, false, Color(0.5, 1.0, 1.0, 0.5)},
    };
    for (const Case& c : cases) {
        Entity grandparent, parent, child;
        grandparent.addChild(&parent);
        parent.addChild(&child);
        grandparent.setColor(0.5, 0.5, 1, 0.5);
        grandparent.colorAffectsChildren = c.grandparentAffects;
        parent.setColorInt(255, 255, 255, 255);
        parent.color.r = 0.5;
        parent.colorAffectsChildren = c.parentAffects;
        child.setColor(Color(0.5, 1.0, 1.0, 0.5));
        const Color combined = child.getCombinedColor();
        EXPECT_EQ(combined.r, c.expected.r) << c.grandparentAffects << c.parentAffects;
        EXPECT_EQ(combined.g, c.expected.g) << c.grandparentAffects << c.parentAffects;
        EXPECT_EQ(combined.b, c.expected.b) << c.grandparentAffects << c.parentAffects;
        EXPECT_EQ(combined.a, c.expected.a) << c.grandparentAffects << c.parentAffects;
    }
}

TEST(FacetEntityTest, DrawingSendsTheRendererCallsInOrderAndRestoresWhatItChanged) {
    StubRenderer renderer;
    renderer.setRenderMode(0);
    MarkedEntity parent(&renderer, "parent"), child(&renderer, "child");
    parent.addChild(&child);
    parent.setRenderer(&renderer);
    parent.setPosition(5, 6, 0);
    parent.depthOnly = true;
    parent.enableScissor = true;
    parent.scissorBox.setRect(1, 2, 3, 4);
    parent.renderWireframe = true;
    parent.alphaTest = true;
    parent.blendingMode = 2;
    parent.setColor(0.5, 1, 1, 1);
    child.depthWrite = false;
    child.depthTest = false;
    child.backfaceCulled = false;
    parent.updateEntityMatrix();

    parent.transformAndRender();
    const std::vector<std::string> expected = {
        "drawToColorBuffer(0)",
        "enableScissor(1)",
        "setScissorBox(1, 2, 3, 4)",
        "pushMatrix()",
        "multModelviewMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1)",
        "enableDepthWrite(1)",
        "enableDepthTest(1)",
        "enableAlphaTest(1)",
        "setVertexColor(0.5, 1, 1, 1)",
        "setBlendingMode(2)",
        "enableBackfaceCulling(1)",
        "Render parent(1)",
        "pushMatrix()",
        "multModelviewMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)",
        "enableDepthWrite(0)",
        "enableDepthTest(0)",
        "enableAlphaTest(0)",
        "setVertexColor(0.5, 1, 1, 1)",
        "setBlendingMode(0)",
        "enableBackfaceCulling(0)",
        "Render child(0)",
        "popMatrix()",
        "enableDepthWrite(1)",
        "popMatrix()",
        "drawToColorBuffer(1)",
        "enableScissor(0)",
    };
    EXPECT_EQ(renderer.callTexts(), expected);
    EXPECT_EQ(renderer.getRenderMode(), 0);
    EXPECT_TRUE(sameMatrix(renderer.getCurrentModelMatrix(), child.getTransformMatrix()));
}

TEST(FacetEntityTest, BillboardsReplaceTheModelviewRotationThenApplyTheAccumulatedRoll) {
    StubRenderer renderer;
    Entity parent, child;
    parent.addChild(&child);
    parent.setRenderer(&renderer);
    parent.setRoll(30);
    parent.setScale(2, 2, 2);
    child.setRoll(60);
    child.billboardMode = true;
    child.billboardRoll = true;
    parent.updateEntityMatrix();
    renderer.modelview = Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1);

    child.transformAndRender();
    std::vector<std::string> names = renderer.callNames();
    names.resize(6);
    EXPECT_EQ(names,
              (std::vector<std::string>{"pushMatrix", "multModelviewMatrix", "getModelviewMatrix",
                                        "setModelviewMatrix", "multModelviewMatrix", "enableDepthWrite"}));
    // The rotation gives way to the compound scale; the translation stays.
    const std::vector<double> billboard = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1};
    for (size_t i = 0; i < billboard.size(); ++i)
        EXPECT_NEAR(renderer.calls[3].args[i], billboard[i], 1e-12) << i;
    // Then the rolls of child and parent, 90 degrees in all.
    const Matrix4 roll(renderer.calls[4].args.data());
    EXPECT_TRUE(near(transformed(roll, 1, 0, 0), Vector3(0, 1, 0), 1e-7));
}

TEST(FacetEntityTest, IgnoringTheParentMatrixAppliesItsInverseInsteadOfTheOwnMatrix) {
    StubRenderer renderer;
    Entity parent, child;
    parent.addChild(&child);
    parent.setRenderer(&renderer);
    parent.setPosition(4, 0, 0);
    parent.setScale(2, 2, 2);
    child.setPosition(100, 0, 0);
    child.ignoreParentMatrix = true;
    parent.updateEntityMatrix();

    child.transformAndRender();
    const Matrix4 inverse = parent.getConcatenatedMatrix().inverse();
    ASSERT_GE(renderer.calls.size(), 2u);
    EXPECT_EQ(renderer.calls[1].name, "multModelviewMatrix");
    EXPECT_EQ(renderer.calls[1].args, std::vector<double>(&inverse.m[0][0], &inverse.m[0][0] + 16));
    EXPECT_TRUE(sameMatrix(renderer.getCurrentModelMatrix(), inverse));

    // Without a parent the flag changes nothing.
    Entity alone;
    alone.setRenderer(&renderer);
    alone.ignoreParentMatrix = true;
    alone.setPosition(3, 0, 0);
    alone.updateEntityMatrix();
    renderer.clearCalls();
    alone.transformAndRender();
    EXPECT_EQ(renderer.callTexts()[1], "multModelviewMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1)");
}

TEST(FacetEntityTest, VisibilityAndEnabledDecideWhatIsDrawn) {
    struct Case {
        bool enabled;
        bool visible;
        bool visibilityAffectsChildren;
        std::vector<std::string> renders;
    };
    const Case cases[] = {
        {true, true, true, {"Render parent", "Render child"}},
        {true, false, true, {}},
        {true, false, false, {"Render child"}},
        {false, true, false, {}},
    };
    for (const Case& c : cases) {
        StubRenderer renderer;
        MarkedEntity parent(&renderer, "parent"), child(&renderer, "child");
        parent.addChild(&child);
        parent.setRenderer(&renderer);
        parent.enabled = c.enabled;
        parent.visible = c.visible;
        parent.visibilityAffectsChildren = c.visibilityAffectsChildren;
        parent.transformAndRender();
        std::vector<std::string> renders;
        for (const std::string& name : renderer.callNames()) {
            if (name.rfind("Render", 0) == 0) renders.push_back(name);
        }
        EXPECT_EQ(renders, c.renders) << c.enabled << c.visible << c.visibilityAffectsChildren;
    }

    // Without a renderer nothing at all happens.
    StubRenderer renderer;
    MarkedEntity orphan(&renderer, "orphan");
    orphan.transformAndRender();
    EXPECT_TRUE(renderer.calls.empty());
}

TEST(FacetEntityTest, UpdatesRunPreOrderAndTheRendererReachesEveryDescendant) {
    StubRenderer renderer;
    MarkedEntity a(&renderer, "a"), b(&renderer, "b"), c(&renderer, "c"), d(&renderer, "d");
    a.addChild(&b);
    b.addChild(&c);
    a.addChild(&d);
    a.doUpdates();
    EXPECT_EQ(renderer.callNames(),
              (std::vector<std::string>{"Update a", "Update b", "Update c", "Update d"}));
    a.setRenderer(&renderer);
    EXPECT_EQ(c.renderer, &renderer);
    // A child added later takes the parent's renderer with its own subtree.
    Entity e, f;
    e.addChild(&f);
    c.addChild(&e);
    EXPECT_EQ(f.renderer, &renderer);
}

// Children that leave the list during an update, deleted or removed, by their own update or by
// another's: every child still listed is updated once, and none that left before its turn. A child
// taken out and added again after its update (moved to the end) is not updated again; one moved
// before its turn is updated at its new place.
TEST(FacetEntityTest, ChildrenLeavingDuringAnUpdateMakeNoOtherChildMissIt) {
    // Runs its action once, at the end of its first Update; the action may delete it.
    struct Acting : MarkedEntity {
        using MarkedEntity::MarkedEntity;
        void Update() override {
            MarkedEntity::Update();
            if (!action) return;
            const std::function<void()> run = std::move(action);
            action = nullptr;
            run();
        }
        std::function<void()> action;
    };
    enum { A, B, C, D };
    struct Case {
        const char* name;
        int actor;
        std::vector<int> deleted;
        std::vector<int> removed;
        std::vector<std::string> updated;
        // Taken out and added again (to the end), after the others left.
        std::vector<int> putBack = {};
    };
    const Case cases[] = {
        {"c deletes a and itself", C, {A, C}, {}, {"root", "a", "b", "c", "d"}},
        {"c deletes itself and a", C, {C, A}, {}, {"root", "a", "b", "c", "d"}},
        {"b removes a and itself", B, {}, {A, B}, {"root", "a", "b", "c", "d"}},
        {"b deletes a", B, {A}, {}, {"root", "a", "b", "c", "d"}},
        {"b deletes itself", B, {B}, {}, {"root", "a", "b", "c", "d"}},
        {"b deletes c", B, {C}, {}, {"root", "a", "b", "d"}},
        {"a deletes b and d", A, {B, D}, {}, {"root", "a", "c"}},
        {"b moves itself to the end", B, {}, {}, {"root", "a", "b", "c", "d"}, {B}},
        {"c moves a to the end", C, {}, {}, {"root", "a", "b", "c", "d"}, {A}},
        {"a moves c to the end before its turn", A, {}, {}, {"root", "a", "b", "d", "c"}, {C}},
        {"b takes all out and adds them again", B, {}, {}, {"root", "a", "b", "c", "d"}, {A, B, C, D}},
    };
    for (const Case& c : cases) {
        StubRenderer renderer;
        MarkedEntity root(&renderer, "root");
        Acting* children[] = {new Acting(&renderer, "a"), new Acting(&renderer, "b"),
                              new Acting(&renderer, "c"), new Acting(&renderer, "d")};
        for (Acting* child : children) root.addChild(child);
        children[c.actor]->action = [&] {
            for (int index : c.removed) root.removeChild(children[index]);
            for (int index : c.deleted) {
                delete children[index];
                children[index] = nullptr;
            }
            for (int index : c.putBack) root.removeChild(children[index]);
            for (int index : c.putBack) root.addChild(children[index]);
        };
        root.doUpdates();
        std::vector<std::string> updated;
        for (const std::string& call : renderer.callNames()) updated.push_back(call.substr(7));
        EXPECT_EQ(updated, c.updated) << c.name;
        for (Acting* child : children) delete child;
    }
}

TEST(FacetEntityTest, AddingAnEntityToItselfOrItsSubtreeIsRefused) {
    Entity root, middle, leaf;
    root.addChild(&middle);
    middle.addChild(&leaf);
    const struct {
        Entity* parent;
        Entity* child;
    } refused[] = {{&root, &root}, {&leaf, &root}, {&leaf, &middle}, {&leaf, &leaf}};
    for (const auto& r : refused) {
        testing::internal::CaptureStderr();
        r.parent->addChild(r.child);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("refused"), std::string::npos) << log;
    }
    EXPECT_EQ(root.getNumChildren(), 1u);
    EXPECT_EQ(middle.getNumChildren(), 1u);
    EXPECT_EQ(leaf.getNumChildren(), 0u);
    EXPECT_EQ(root.getParentEntity(), nullptr);
    // Drawing and updating still end.
    StubRenderer renderer;
    root.setRenderer(&renderer);
    root.updateEntityMatrix();
    root.transformAndRender();
}

// A link that would close a cycle, of parent links or of child lists, is refused with a log line
// however it is made, and changes nothing: every walk up the parent links and down the child lists
// (the combined getters, updating, drawing) still ends. Each case links four free entities, then tries
// the refused link.
TEST(FacetEntityTest, ALinkThatWouldCloseACycleIsRefused) {
    const struct {
        const char* name;
        std::function<void(Entity*)> links;
        std::function<void(Entity*)> refused;
    } cases[] = {
        {"itself as its parent", [](Entity*) {}, [](Entity* e) { e[0].setParentEntity(&e[0]); }},
        {"a parent two links down",
         [](Entity* e) {
             e[0].addChild(&e[1]);
             e[1].addChild(&e[2]);
         },
         [](Entity* e) { e[0].setParentEntity(&e[2]); }},
        {"each the other's parent", [](Entity* e) { e[1].setParentEntity(&e[0]); },
         [](Entity* e) { e[0].setParentEntity(&e[1]); }},
        {"a child that is the parent by setParentEntity", [](Entity* e) { e[1].setParentEntity(&e[0]); },
         [](Entity* e) { e[1].addChild(&e[0]); }},
        {"a child still the parent after removeChild",
         [](Entity* e) {
             e[0].addChild(&e[1]);
             e[0].removeChild(&e[1]);
         },
         [](Entity* e) { e[1].addEntity(&e[0]); }},
        {"a child whose list holds the entity, its parent link moved by another list",
         [](Entity* e) {
             e[0].addChild(&e[1]);
             e[2].addChild(&e[1]);
         },
         [](Entity* e) { e[1].addChild(&e[0]); }},
        {"a child whose lists lead to the entity along two paths",
         [](Entity* e) {
             e[0].addChild(&e[1]);
             e[0].addChild(&e[2]);
             e[1].addChild(&e[3]);
             e[2].addChild(&e[3]);
         },
         [](Entity* e) { e[3].addChild(&e[0]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entity e[4];
        c.links(e);
        std::vector<Entity*> parents;
        std::vector<unsigned> childCounts;
        for (const Entity& each : e) {
            parents.push_back(each.getParentEntity());
            childCounts.push_back(each.getNumChildren());
        }
        testing::internal::CaptureStderr();
        c.refused(e);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(log.find("refused"), std::string::npos) << log;
        for (size_t i = 0; i < 4; i++) {
            EXPECT_EQ(parents[i], e[i].getParentEntity()) << "entity " << i;
            EXPECT_EQ(childCounts[i], e[i].getNumChildren()) << "entity " << i;
        }
        StubRenderer renderer;
        for (Entity& each : e) {
            each.setRenderer(&renderer);
            each.getCombinedPosition();
            each.getConcatenatedMatrix();
            each.doUpdates();
            each.transformAndRender();
        }
    }
}

// The cycle checks answer most links without a walk, from what an entity knows of itself (whether it
// lists children, whether any entity names it as its parent). Whatever links were made, taken away,
// moved or left behind by a deleted entity, each answer must be the one a full walk gives: random
// steps over six entities, every pair asked after each step.
TEST(FacetEntityTest, TheCycleChecksAgreeWithAFullWalkWhateverTheLinks) {
    constexpr int kCount = 6;
    std::vector<std::unique_ptr<Entity>> e;
    for (int i = 0; i < kCount; i++) e.push_back(std::make_unique<Entity>());
    // Whether to is reached from from: up the parent links, or down the child lists.
    const auto upTo = [](const Entity* from, const Entity* to) {
        for (int steps = 0; from && steps <= kCount; from = from->getParentEntity(), steps++) {
            if (from == to) return true;
        }
        return false;
    };
    const std::function<bool(const Entity*, const Entity*, int)> downTo = [&](const Entity* from, const Entity* to,
                                                                             int depth) {
        if (from == to) return true;
        if (depth > kCount) return false;
        for (unsigned i = 0; i < from->getNumChildren(); i++) {
            if (downTo(from->getChildAtIndex(i), to, depth + 1)) return true;
        }
        return false;
    };
    std::mt19937 random(46);
    testing::internal::CaptureStderr();
    for (int step = 0; step < 3000; step++) {
        Entity* a = e[random() % kCount].get();
        Entity* b = e[random() % kCount].get();
        switch (random() % 6) {
        case 0:
        case 1: a->addChild(b); break;
        case 2: a->removeChild(b); break;
        case 3: a->setParentEntity(b); break;
        case 4: a->setParentEntity(nullptr); break;
        case 5: {
            const int which = static_cast<int>(random() % kCount);
            e[which] = std::make_unique<Entity>();
            break;
        }
        }
        for (const auto& parent : e) {
            for (const auto& child : e) {
                ASSERT_EQ(upTo(parent.get(), child.get()) || downTo(child.get(), parent.get(), 0),
                          parent->closesCycleAsChild(child.get()))
                    << "step " << step;
                ASSERT_EQ(upTo(parent.get(), child.get()), child->closesCycleAsParent(parent.get())) << "step " << step;
            }
        }
    }
    testing::internal::GetCapturedStderr();
}

// A deletion calls out while it runs (an owned child's deletion may run a script), and the entity
// being deleted may be linked to another parent meanwhile. The parents it named before and after must
// both be counted right afterwards: a count left too low would let a link close a cycle.
TEST(FacetEntityTest, ALinkMadeWhileAnEntityIsDeletedKeepsTheCycleChecksRight) {
    struct Relinker : Entity {
        ~Relinker() override { parent->setParentEntity(target); }
        Entity* parent = nullptr;
        Entity* target = nullptr;
    };
    Entity before, after, later;
    auto* dying = new Entity();
    dying->ownsChildren = true;
    ASSERT_TRUE(dying->setParentEntity(&before));
    auto* child = new Relinker();
    child->parent = dying;
    child->target = &after;
    dying->addChild(child);
    delete dying;

    // Now later alone names before as its parent, and nobody names after.
    ASSERT_TRUE(later.setParentEntity(&before));
    ASSERT_TRUE(before.closesCycleAsParent(&later));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(before.setParentEntity(&later));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(before.getParentEntity(), nullptr);
}

// Each entity that names a parent counts once with it, and a deleted one counts no more, however the
// link was made and whoever deletes it: a count left behind would make every later cycle check of that
// parent walk.
TEST(FacetEntityTest, ADeletedEntityNoLongerCountsAsNamingItsParent) {
    Entity* owner = nullptr;
    const struct {
        const char* name;
        std::function<void(Entity& parent, Entity* child)> link;
        std::function<void(Entity* child)> drop;
    } cases[] = {
        {"setParentEntity", [](Entity& parent, Entity* child) { child->setParentEntity(&parent); },
         [](Entity* child) { delete child; }},
        {"addChild", [](Entity& parent, Entity* child) { parent.addChild(child); },
         [](Entity* child) { delete child; }},
        {"addChild then removeChild, which keeps the link",
         [](Entity& parent, Entity* child) {
             parent.addChild(child);
             parent.removeChild(child);
         },
         [](Entity* child) { delete child; }},
        {"listed by an owning entity that deletes it",
         [&owner](Entity& parent, Entity* child) {
             owner = new Entity();
             owner->ownsChildren = true;
             owner->addChild(child);
             child->setParentEntity(&parent);
         },
         [&owner](Entity*) { delete owner; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entity parent;
        auto* first = new Entity();
        auto* second = new Entity();
        c.link(parent, first);
        second->setParentEntity(&parent);
        EXPECT_EQ(parent.getNamedAsParentCount(), 2u);
        c.drop(first);
        EXPECT_EQ(parent.getNamedAsParentCount(), 1u);
        delete second;
        EXPECT_EQ(parent.getNamedAsParentCount(), 0u);
    }
}

// A parent deleted and a new entity made at its address: the child's old link names the address but
// not the new entity, so linking the child to the new one must link it.
TEST(FacetEntityTest, ANewEntityAtADeletedParentsAddressCanBeLinkedAsParent) {
    alignas(Entity) unsigned char place[sizeof(Entity)];
    auto* gone = new (place) Entity();
    Entity child;
    ASSERT_TRUE(child.setParentEntity(gone));
    gone->~Entity();
    EXPECT_EQ(child.getParentEntity(), nullptr);

    auto* fresh = new (place) Entity();
    ASSERT_EQ(static_cast<void*>(fresh), static_cast<void*>(gone));
    EXPECT_TRUE(child.setParentEntity(fresh));
    EXPECT_EQ(child.getParentEntity(), fresh);
    EXPECT_EQ(fresh->getNamedAsParentCount(), 1u);
    child.setParentEntity(nullptr);
    EXPECT_EQ(fresh->getNamedAsParentCount(), 0u);
    fresh->~Entity();
}

TEST(FacetEntityTest, ADeletedEntityLeavesItsParentAndItsParentLeavesNoDanglingLinks) {
    StubRenderer renderer;
    MarkedEntity parent(&renderer, "parent");
    parent.setRenderer(&renderer);
    auto* doomed = new MarkedEntity(&renderer, "doomed");
    MarkedEntity kept(&renderer, "kept");
    parent.addChild(doomed);
    parent.addChild(&kept);
    parent.addChild(doomed); // twice in the list: both entries go
    delete doomed;
    ASSERT_EQ(parent.getNumChildren(), 1u);
    EXPECT_EQ(parent.getChildAtIndex(0), &kept);
    parent.transformAndRender();
    EXPECT_EQ(renderer.callNames().back(), "popMatrix");

    // A parent that does not own its children clears their parent links when it goes.
    auto* owner = new Entity();
    Entity survivor;
    owner->addChild(&survivor);
    delete owner;
    EXPECT_EQ(survivor.getParentEntity(), nullptr);
    survivor.getConcatenatedMatrix();

    // A child removed from a parent that is then deleted can still be deleted itself.
    auto* formerParent = new Entity();
    auto* removed = new Entity();
    formerParent->addChild(removed);
    formerParent->removeChild(removed);
    EXPECT_EQ(removed->getParentEntity(), formerParent); // removal keeps the link
    delete formerParent;
    delete removed;
}

TEST(FacetEntityTest, AnOwningParentDeletesItsChildrenWhoUnlinkNothing) {
    auto* root = new Entity();
    root->ownsChildren = true;
    auto* child = new Entity();
    child->ownsChildren = true;
    root->addChild(child);
    child->addChild(new Entity());
    root->addChild(new Entity());
    delete root; // the leak checker of the sanitizer build sees anything left
}

TEST(FacetEntityTest, AnOwningEntityDeletesEachChildOnce) {
    // Listed twice, and owned by an owning sibling listed before it (ASan reports a second delete).
    struct Counted : Entity {
        explicit Counted(int& deletions) : deletions(deletions) {}
        ~Counted() override { deletions++; }
        int& deletions;
    };
    int deletions = 0;
    auto* root = new Entity();
    root->ownsChildren = true;
    auto* twice = new Counted(deletions);
    auto* sibling = new Counted(deletions);
    auto* shared = new Counted(deletions);
    sibling->ownsChildren = true;
    sibling->addChild(shared);
    root->addChild(twice);
    root->addChild(sibling);
    root->addChild(twice);
    root->addChild(shared);
    delete root;
    EXPECT_EQ(deletions, 3);
}

TEST(FacetEntityTest, ChildListQueriesAndRemoval) {
    Entity parent, a, b, stranger;
    parent.addChild(&a);
    parent.addChild(&b);
    EXPECT_EQ(parent.getChildAtIndex(1), &b);
    EXPECT_EQ(parent.getChildAtIndex(2), nullptr);
    parent.removeChild(&stranger);
    EXPECT_EQ(parent.getNumChildren(), 2u);
    parent.removeChild(&a);
    EXPECT_EQ(parent.getNumChildren(), 1u);
    EXPECT_EQ(a.getParentEntity(), &parent);
}

TEST(FacetEntityTest, TransformFromAMatrix) {
    Entity entity;
    entity.setPosition(5, 5, 5);
    entity.setTransformByMatrix(Matrix4());
    EXPECT_TRUE(near(entity.getPosition(), Vector3(0, 0, 0)));
    EXPECT_EQ(entity.getPitch(), 0);
    EXPECT_TRUE(std::signbit(entity.getPitch()));
    EXPECT_EQ(entity.getYaw(), 0);
    EXPECT_EQ(entity.getRoll(), 0);

    // m[0][2] = 1: the single-precision cosine falls under 0.005 and the roll comes from m[1][0], m[1][1].
    Matrix4 m(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 7, 8, 9, 1);
    entity.setTransformByMatrix(m);
    EXPECT_TRUE(near(entity.getPosition(), Vector3(7, 8, 9)));
    EXPECT_TRUE(std::signbit(entity.getPitch()));
    EXPECT_EQ(entity.getPitch(), 0);
    EXPECT_NEAR(entity.getYaw(), 90, 1e-6);
    EXPECT_EQ(entity.getRoll(), 0);
    EXPECT_TRUE(entity.matrixDirty);

    // The reading measures the roll the other way round: the matrix of roll 90 reads back as 270.
    Entity turned;
    turned.setRoll(90);
    turned.updateEntityMatrix();
    Entity copy;
    copy.setTransformByMatrix(turned.getTransformMatrix());
    EXPECT_NEAR(copy.getRoll(), 270, 1e-5);
}

TEST(FacetEntityTest, PropertiesAndBoundingRadii) {
    Entity entity;
    EXPECT_EQ(entity.getEntityProp("colour"), Facet::String("null"));
    EntityProp first, second;
    first.propName = "colour";
    first.propValue = "red";
    second.propName = "colour";
    second.propValue = "blue";
    entity.entityProps = {first, second};
    EXPECT_EQ(entity.getEntityProp("colour"), Facet::String("red"));

    Entity child;
    entity.addChild(&child);
    entity.setBBoxRadius(1);
    entity.setPosition(100, 0, 0);
    child.setBBoxRadius(2);
    child.setPosition(3, 4, 0);
    EXPECT_DOUBLE_EQ(child.getCompoundBBoxRadius(), 7);
    EXPECT_DOUBLE_EQ(entity.getBBoxRadius(), 7);           // its own position does not count
    EXPECT_DOUBLE_EQ(entity.getCompoundBBoxRadius(), 101); // here it does
}

TEST(FacetEntityTest, CombinedGettersSumAndMultiplyUpTheChain) {
    Entity parent, child;
    parent.addChild(&child);
    parent.setPosition(1, 2, 3);
    parent.setScale(2, 3, 4);
    parent.setYaw(10);
    child.setPosition(1, 1, 1);
    child.setScale(0.5, 2, 1);
    child.setYaw(5);
    EXPECT_TRUE(near(child.getCombinedPosition(), Vector3(2, 3, 4)));
    EXPECT_TRUE(near(child.getCompoundScale(), Vector3(1, 6, 4)));
    EXPECT_EQ(child.getCombinedYaw(), 15);
}

// Drawing text tools and geometry: tokens, commands, transforms, every path command relative and
// absolute with hand-computed points, the shapes, texts and colours a drawing makes, how a drawing is
// fitted to the surface, and what happens to sizes, numbers and transforms that cannot be drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FacetScreenLabel.h"
#include "FacetScreenShape.h"
#include "SvgTestSupport.h"

namespace {

using apptest::DrawingTest;
using apptest::Point;

TEST(SvgTokens, SeparatorsDropOutAndSignsDigitsLettersJoin) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"fill:#00ff80;stroke:none", {"fill", "00ff80", "stroke", "none"}},
        {"font-size:12px", {"font-size", "12px"}},
        {"translate(10,20)", {"translate", "10", "20"}},
        {"M10,20 10-20", {"M10", "20", "10-20"}},
        {" ,; ,\t\n", {}},
        {"a\xC3\xA9z", {"a", "z"}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokenize(c.text), c.tokens) << c.text;
}

// A leading number before any command is dropped. Numbers join the args of the last command:
// "1e-3" becomes 0.001, "12px" gives 12 and "10-20" gives 10. A token that starts with a letter is
// a command name as a whole, so "M10" is its own command and takes the 20.
TEST(SvgCommands, NumbersJoinTheLastCommandAndLeadingNumbersDrop) {
    auto commands = cmdparse("5 M 0,0 L 10,0 1e-3 12px 10-20 M10,20");
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, "M");
    EXPECT_EQ(commands[0].args, (std::vector<double>{0, 0}));
    EXPECT_EQ(commands[1].name, "L");
    EXPECT_EQ(commands[1].args, (std::vector<double>{10, 0, 0.001, 12, 10}));
    EXPECT_EQ(commands[2].name, "M10");
    EXPECT_EQ(commands[2].args, (std::vector<double>{20}));
}

// Unknown or wrongly capitalised commands, translate with one argument, scale with none and matrix
// with five are all ignored. Arguments past the second are dropped, so translate(5,6,7) moves
// (3,4) to (8,10). Each command acts in turn from the left: translate(10,0) scale(2) takes (1,1)
// to (11,1) and then to (22,2).
TEST(SvgTransforms, ParsedCommandsActInTheOrderWritten) {
    struct Case {
        const char* text;
        cpVect in;
        cpVect out;
    } cases[] = {
        {"", cpv(3, 4), cpv(3, 4)},
        {"skewX(30) rotate(45) Translate(1,1)", cpv(3, 4), cpv(3, 4)},
        {"translate(5)", cpv(3, 4), cpv(3, 4)},
        {"translate(5,6,7)", cpv(3, 4), cpv(8, 10)},
        {"scale(2,3)", cpv(3, 4), cpv(6, 8)},
        {"scale()", cpv(3, 4), cpv(3, 4)},
        {"matrix(1,0,0,1,5)", cpv(3, 4), cpv(3, 4)},
        {"matrix(1,2,3,4,5,6)", cpv(1, 1), cpv(9, 12)},
        {"translate(10,0) scale(2)", cpv(1, 1), cpv(22, 2)},
        {"scale(2) translate(10,0)", cpv(1, 1), cpv(12, 2)},
    };
    // The matrix case gives x = 1*1 + 3*1 + 5 = 9 and y = 2*1 + 4*1 + 6 = 12, so the six values
    // read as a, b, c, d, e, f.
    for (const Case& c : cases) {
        cpVect got = svgtransform::parse(c.text).apply(c.in);
        EXPECT_DOUBLE_EQ(got.x, c.out.x) << c.text;
        EXPECT_DOUBLE_EQ(got.y, c.out.y) << c.text;
    }
    // Composition: the left transform acts first.
    cpVect p = (svgtransform::scale(3) + svgtransform::translate(cpv(1, 2))).apply(cpv(1, 1));
    EXPECT_DOUBLE_EQ(p.x, 4);
    EXPECT_DOUBLE_EQ(p.y, 5);
}

// raw_angle of matrix(0,1,-1,0) is a quarter turn, and a flip by scale(-1) reads as half a turn.
// For raw_scale, matrix(2,0,0,8) gives 4, the square root of 2 times 8. The flipped scale(-2)
// gives 2, not -2, and the translation does not change it.
TEST(SvgTransforms, ScaleAndAngle) {
    EXPECT_DOUBLE_EQ(svgtransform().raw_angle(), 0);
    EXPECT_DOUBLE_EQ(svgtransform::parse("matrix(0,1,-1,0,0,0)").raw_angle(), M_PI / 2);
    EXPECT_DOUBLE_EQ(svgtransform::scale(-1).raw_angle(), M_PI);
    EXPECT_DOUBLE_EQ(svgtransform::scale(3).raw_scale(), 3);
    EXPECT_DOUBLE_EQ(svgtransform::parse("matrix(2,0,0,8,0,0)").raw_scale(), 4);
    EXPECT_DOUBLE_EQ(svgtransform::parse("translate(7,9) scale(-2)").raw_scale(), 2);
}

// "ff8000" gives r = 1, g = 128/255, b = 0, with alpha always 1. For "none" ok is false and every
// channel is 1. "12" is the value 0x12 = 18, which lands in the low byte, blue.
TEST(SvgColours, LeadingHexDigitsMakeAnOpaqueColour) {
    bool ok = false;
    Facet::Color c = colorFrom("ff8000", &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(c.r, 1);
    EXPECT_DOUBLE_EQ(c.g, 128 / 255.0);
    EXPECT_DOUBLE_EQ(c.b, 0);
    EXPECT_DOUBLE_EQ(c.a, 1);
    c = colorFrom("none", &ok);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(c.r + c.g + c.b + c.a, 4);
    EXPECT_DOUBLE_EQ(colorFrom("12", nullptr).b, 18 / 255.0);
}

// Every path command, absolute and relative; the points are those of the drawing (fitted 1:1).
TEST_F(DrawingTest, EveryPathCommandCollectsItsPoints) {
    // Relative commands count from the end of the previous segment. "M 5,5 c … 10,0" ends at
    // (15,5), and the next segment's 0,10 ends at (15,15). "l" with no move before it starts at
    // the origin but does not add the origin itself.
    struct Case {
        const char* d;
        std::vector<Point> points;
    } cases[] = {
        {"M 0,0 10,0 10,10", {{0, 0}, {10, 0}, {10, 10}}},
        {"M 0,0 L 10,0 10,10", {{0, 0}, {10, 0}, {10, 10}}},
        {"m 10,10 20,0 0,20", {{10, 10}, {30, 10}, {30, 30}}},
        {"l 10,0 0,10 -10,0", {{10, 0}, {10, 10}, {0, 10}}},
        {"M 0,0 l 10,0 0,10", {{0, 0}, {10, 0}, {10, 10}}},
        // A cubic curve keeps every third pair, a smooth one every second: the segments' end points.
        {"M 0,0 C 1,1 2,2 10,0 3,3 4,4 10,10", {{0, 0}, {10, 0}, {10, 10}}},
        {"M 5,5 c 1,1 2,2 10,0 3,3 4,4 0,10", {{5, 5}, {15, 5}, {15, 15}}},
        {"M 0,0 S 1,1 10,0 2,2 10,10", {{0, 0}, {10, 0}, {10, 10}}},
        {"M 5,5 s 1,1 10,0 2,2 0,10", {{5, 5}, {15, 5}, {15, 15}}},
        // Close, lines along one axis, quadratic curves and arcs add nothing, in either case.
        {"M 0,0 H 50 V 50 Q 1 1 2 2 T 3 3 A 1 1 0 0 0 9 9 z L 10,0 10,10 Z h 1 v 1 q 1 1 1 1 t 1 1 a 1 1 0 0 "
         "0 1 1",
         {{0, 0}, {10, 0}, {10, 10}}},
        // A number without a partner is dropped.
        {"M 0,0 10,0 10,10 7", {{0, 0}, {10, 0}, {10, 10}}},
        {"M 0,0 L 10,0 10,10 0,10", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
    };
    // Each case is loaded, checked, then removed and deleted, so the next case again finds exactly
    // one entity.
    for (const Case& c : cases) {
        ASSERT_TRUE(load(drawing(std::string("<path d=\"") + c.d + "\"/>"))) << c.d;
        auto made = entities();
        ASSERT_EQ(made.size(), 1u) << c.d;
        // Both lists are rounded and sorted because the vertices come back recentred on the
        // centroid, in whatever order the loader turned them.
        EXPECT_EQ(sorted(placedVertices(made[0])), sorted(c.points)) << c.d;
        auto* mesh = static_cast<Facet::ScreenMesh*>(made[0]);
        // The mesh type follows the point count: 1 for the three-point cases, 2 for the four-point
        // one.
        EXPECT_EQ(mesh->getMesh()->getMeshType(), c.points.size() == 3 ? 1 : 2) << c.d;
        // A child taken off the screen is no longer freed with the screen, so the test deletes it.
        screen.removeChild(made[0]);
        delete made[0];
    }
}

// Two points, none, one point (H, V and Z add nothing) and numbers with no command all make no
// entity, and the load still succeeds.
TEST_F(DrawingTest, PathsOfTwoPointsOrFewerMakeNothing) {
    for (const char* d : {"M 0,0 L 10,0", "", "M 1,1 H 9 V 9 Z", "5 6 7 8 9 10"}) {
        ASSERT_TRUE(load(drawing(std::string("<path d=\"") + d + "\"/>"))) << d;
        EXPECT_TRUE(entities().empty()) << d;
    }
}

// Both squares are centred on (10,10). The mesh vertices are relative to that centre, so the sign
// of the cross product of neighbouring vertices gives the turn direction.
TEST_F(DrawingTest, PathCentredOnItsCentroidWithVerticesTurningOneWay) {
    // The same square both ways round.
    ASSERT_TRUE(
        load(drawing("<path d=\"M 0,0 L 20,0 20,20 0,20 Z\"/><path d=\"M 0,0 L 0,20 20,20 20,0 Z\"/>")));
    auto made = entities();
    ASSERT_EQ(made.size(), 2u);
    for (Facet::ScreenEntity* entity : made) {
        EXPECT_DOUBLE_EQ(entity->getPosition().x, 10);
        EXPECT_DOUBLE_EQ(entity->getPosition().y, 10);
        auto* polygon = static_cast<Facet::ScreenMesh*>(entity)->getMesh()->getPolygon(0);
        int positive = 0;
        unsigned n = polygon->getVertexCount();
        for (unsigned i = 0; i < n; i++) {
            auto* p = polygon->getVertex(i);
            auto* q = polygon->getVertex((i + 1) % n);
            // All four positive for both squares means the reversed square's vertices were put
            // back into the same turning order.
            if (p->x * q->y - p->y * q->x > 0) positive++;
        }
        EXPECT_EQ(positive, 4);
    }
}

// Only four of the six elements make entities: the rect without a height and the circle add none.
// The rect at x 10, y 20, 30 by 40 is centred at (25, 40). Of its two fills the later one, green,
// wins.
TEST_F(DrawingTest, RectanglesEllipsesGroupsAndFills) {
    ASSERT_TRUE(load(
        drawing("<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\" style=\"fill:#ff0000;fill:#00ff00\"/>"
                "<g transform=\"translate(100,0)\"><g transform=\"scale(2)\">"
                "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" style=\"fill:none\"/></g></g>"
                "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" transform=\"matrix(0,1,-1,0,0,0)\"/>"
                "<path sodipodi:type=\"arc\" sodipodi:cx=\"50\" sodipodi:cy=\"60\" sodipodi:rx=\"5\" "
                "sodipodi:ry=\"7\" d=\"M 0,0\"/>"
                "<rect x=\"1\" y=\"2\" width=\"3\"/><circle cx=\"1\" cy=\"1\" r=\"5\"/>")));
    auto made = entities();
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0]->getPosition(), Facet::Vector3(25, 40, 0));
    EXPECT_DOUBLE_EQ(made[0]->getWidth(), 30);
    EXPECT_DOUBLE_EQ(made[0]->getHeight(), 40);
    EXPECT_DOUBLE_EQ(made[0]->color.g, 1);
    EXPECT_DOUBLE_EQ(made[0]->color.r, 0);
    // Inner scale first, then the outer translation: centre (5, 5) -> (10, 10) -> (110, 10).
    EXPECT_EQ(made[1]->getPosition(), Facet::Vector3(110, 10, 0));
    EXPECT_DOUBLE_EQ(made[1]->getWidth(), 20);
    // With fill:none the colour stays at all ones, as colorFrom gives for "none".
    EXPECT_DOUBLE_EQ(made[1]->color.r + made[1]->color.g + made[1]->color.b, 3);
    // The quarter-turn matrix takes the square's centre (5,5) to (0*5 - 1*5, 1*5 + 0*5) = (-5,5)
    // and turns it 90 degrees.
    EXPECT_DOUBLE_EQ(made[2]->getRotation(), 90);
    EXPECT_EQ(made[2]->getPosition(), Facet::Vector3(-5, 5, 0));
    // The arc is placed at its sodipodi centre and sized twice its radii: 2*5 wide and 2*7 high.
    EXPECT_EQ(made[3]->getPosition(), Facet::Vector3(50, 60, 0));
    EXPECT_DOUBLE_EQ(made[3]->getWidth(), 10);
    EXPECT_DOUBLE_EQ(made[3]->getHeight(), 14);
}

// A 400 by 400 drawing on a 1280 by 800 surface is scaled by 800/400 = 2. "center" adds (1280 -
// 800)/2 = 240 to x, so x 400 lands at 240 + 800 = 1040. "justify" scales x by 1280/400 = 3.2 and
// y by 2. A "px" suffix on a size is read as the plain number.
TEST_F(DrawingTest, DrawingIsFittedToTheSurface) {
    app::surface_width = 1280;
    app::surface_height = 800;
    struct Case {
        const char* root;
        cpVect at;
        cpVect placed;
    } cases[] = {
        {"width=\"400\" height=\"400\"", cpv(100, 50), cpv(200, 100)},
        {"width=\"400\" height=\"400\" facet:xrule=\"center\"", cpv(0, 0), cpv(240, 0)},
        {"width=\"400\" height=\"400\" facet:xrule=\"center\"", cpv(400, 0), cpv(1040, 0)},
        {"width=\"400\" height=\"400\" facet:xrule=\"justify\"", cpv(400, 400), cpv(1280, 800)},
        {"width=\"640\" height=\"400px\" facet:xrule=\"justify\"", cpv(320, 200), cpv(640, 400)},
    };
    for (const Case& c : cases) {
        // std::to_string writes "100.000000" and so on, which the loader must read as 100.
        std::string rect = "<rect x=\"" + std::to_string(c.at.x) + "\" y=\"" + std::to_string(c.at.y) +
                           "\" width=\"0\" height=\"0\"/>";
        ASSERT_TRUE(load(std::string("<svg ") + c.root + ">" + rect + "</svg>")) << c.root;
        auto made = entities();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_DOUBLE_EQ(made[0]->getPosition().x, c.placed.x) << c.root;
        EXPECT_DOUBLE_EQ(made[0]->getPosition().y, c.placed.y) << c.root;
        screen.removeChild(made[0]);
        delete made[0];
    }
}

// An empty pagecolor, or a namedview without one, leaves the black clear colour. With
// use_pagecolor false even a blue page leaves it black; only the default loader applies it.
TEST_F(DrawingTest, PageColourBecomesTheClearColourOnlyWhenAsked) {
    renderer.setClearColor(0, 0, 0);
    ASSERT_TRUE(load(drawing("<sodipodi:namedview pagecolor=\"\"/><sodipodi:namedview/>")));
    EXPECT_DOUBLE_EQ(renderer.clearColor.r + renderer.clearColor.g + renderer.clearColor.b, 0);
    {
        svgloader standalone(&screen);
        standalone.use_pagecolor = false;
        standalone.loadText(drawing("<sodipodi:namedview pagecolor=\"#0000ff\"/>"), "a.svg");
    }
    EXPECT_DOUBLE_EQ(renderer.clearColor.b, 0);
    ASSERT_TRUE(load(drawing("<sodipodi:namedview pagecolor=\"#0000ff\"/>")));
    EXPECT_DOUBLE_EQ(renderer.clearColor.b, 1);
}

// A tspan's text is appended to its text's, giving "Line onetwo". The label is placed by its
// top-left corner, between one and two line heights above the baseline y 50. The scaled text's x
// 10 becomes 20. The text without an x makes no label.
TEST_F(DrawingTest, TextBecomesATopLeftLabelAboveItsBaseline) {
    registerMono();
    ASSERT_TRUE(
        load(drawing("<text x=\"10\" y=\"50\">Line one<tspan>two</tspan></text>"
                     "<text x=\"10\" y=\"50\" style=\"font-size:12px\" transform=\"scale(2)\">Big</text>"
                     "<text y=\"5\">no x</text>")));
    auto made = entities();
    ASSERT_EQ(made.size(), 2u);
    auto* label = static_cast<Facet::ScreenLabel*>(made[0]);
    EXPECT_EQ(label->getText().getSTLString(), "Line onetwo");
    EXPECT_EQ(label->getPositionMode(), Facet::ScreenEntity::POSITION_TOPLEFT);
    EXPECT_DOUBLE_EQ(label->getPosition().x, 10);
    // The label's top sits one line height (of the 24 pixel size) above the baseline.
    EXPECT_LT(label->getPosition().y, 50 - 24);
    EXPECT_GT(label->getPosition().y, 50 - 2 * 24);
    EXPECT_DOUBLE_EQ(made[1]->getPosition().x, 20);
}

// Mend: a drawing that cannot be fitted, and elements whose numbers, transforms or sizes are not
// finite or would overflow, are skipped with a log line and never crash.
TEST_F(DrawingTest, UnfittableDrawingsAreSkippedWithALogLine) {
    // A root with no height, a zero, negative, nan or unreadable height, or a zero width under
    // "justify" cannot be fitted. The load returns false, logs the file name and makes nothing.
    for (const char* root :
         {"<svg width=\"10\">", "<svg height=\"0\">", "<svg height=\"-5\">", "<svg height=\"nan\">",
          "<svg height=\"x\">", "<svg height=\"10\" width=\"0\" facet:xrule=\"justify\">"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load(std::string(root) + "<rect x=\"0\" y=\"0\" width=\"5\" height=\"5\"/></svg>"))
            << root;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("test.svg"), std::string::npos) << root;
        EXPECT_TRUE(entities().empty()) << root;
    }
}

// Every bad element still lets the drawing load (true) but makes no entity and writes exactly one
// line prefixed with the drawing's name. 1e999 reads as infinity. Three x values of 1e308 are
// finite alone, but their sum exceeds the double range. Nested scales of 1e200 multiply past it
// too.
TEST_F(DrawingTest, MalformedNumbersPathsAndTransformsSkipTheElementWithALogLine) {
    registerMono();
    const char* bad[] = {
        "<path d=\"M 0,0 L nan,0 10,10\"/>",
        "<path d=\"M 0,0 L 1e999,0 10,10\"/>",
        "<path d=\"M 1e308,0 L 1e308,0 1e308,10\"/>",
        "<path sodipodi:type=\"arc\" sodipodi:cx=\"inf\" sodipodi:cy=\"0\" sodipodi:rx=\"1\" "
        "sodipodi:ry=\"1\"/>",
        "<rect x=\"0\" y=\"0\" width=\"nan\" height=\"5\"/>",
        "<rect x=\"1.7e308\" y=\"0\" width=\"1.7e308\" height=\"5\"/>",
        "<rect x=\"0\" y=\"0\" width=\"5\" height=\"5\" transform=\"translate(inf,0)\"/>",
        "<g transform=\"scale(1e200)\"><g transform=\"scale(1e200)\"><rect x=\"0\" y=\"0\" width=\"5\" "
        "height=\"5\"/></g></g>",
        "<text x=\"0\" y=\"50\" style=\"font-size:1e9px\">huge</text>",
        "<text x=\"0\" y=\"50\" style=\"font-size:-3\">negative</text>",
        "<text x=\"infinity\" y=\"50\">far</text>",
    };
    for (const char* element : bad) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(load(drawing(element))) << element;
        std::string log = testing::internal::GetCapturedStderr();
        // One line, naming the drawing it comes from.
        EXPECT_EQ(log.rfind("SVG: test.svg: ", 0), 0u) << element << "\n" << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << element << "\n" << log;
        EXPECT_TRUE(entities().empty()) << element;
    }
    // The elements after a skipped one still load.
    ASSERT_TRUE(load(drawing(std::string(bad[0]) + "<rect x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>")));
    EXPECT_EQ(entities().size(), 1u);
}

// A text whose label could not be one texture, or would hold more pixels than a label may, is
// skipped with one line naming the drawing, and no label is made; the ordinary text after it loads.
TEST_F(DrawingTest, TextWhoseLabelWouldBeTooLargeIsSkippedWithOneLine) {
    // The renderer's largest texture side can be set per case. The 16-high sheet is fitted to the
    // 100-high surface by 6.25, so its 320px caption becomes a label 2000 pixels high and fails on
    // total pixels. The 256 cases fail on the side limit instead.
    registerMono();
    struct SizedTextures : FacetTest::StubRenderer {
        int side = Facet::Renderer::kLargestTextureSide;
        int getMaxTextureSize() override { return side; }
    } sized;
    sized.Resize(640, 480);
    core.useRenderer(&sized);
    const std::string ordinary = "<text x=\"1\" y=\"90\">ok</text>";
    struct Case {
        int side;
        std::string svg;
        const char* reason;
    } cases[] = {
        // An icon sheet 16 high fitted to the surface 100 high: its caption at 320 units is a label
        // 2000 pixels high and over 10000 wide, wholly below the surface.
        {Facet::Renderer::kLargestTextureSide,
         "<svg width=\"16\" height=\"16\"><text id=\"big\" x=\"0\" y=\"40\" style=\"font-size:320px\">"
         "Inventory</text><text x=\"1\" y=\"10\" style=\"font-size:2px\">ok</text></svg>",
         "pixels a label may have in <text id=big>"},
        {256,
         drawing("<text id=\"big\" x=\"1\" y=\"50\" style=\"font-size:48px\">Inventory</text>" + ordinary),
         "pixels wide, more than the largest texture side 256 in <text id=big>"},
        {256, drawing("<text id=\"big\" x=\"1\" y=\"50\" style=\"font-size:200px\">I</text>" + ordinary),
         "pixels, more than the largest texture side 256 in <text id=big>"},
    };
    // Each case clears the labels it made, so only the trailing "ok" text is expected to remain.
    for (const Case& c : cases) {
        sized.side = c.side;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(load(c.svg)) << c.svg;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.rfind("SVG: test.svg: a text label ", 0), 0u) << log;
        EXPECT_NE(log.find(std::string(c.reason) + "; element skipped\n"), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        std::vector<std::string> texts;
        for (Facet::ScreenEntity* entity : entities()) {
            texts.push_back(static_cast<Facet::ScreenLabel*>(entity)->getText().getSTLString());
            screen.removeChild(entity);
            delete entity;
        }
        EXPECT_EQ(texts, std::vector<std::string>{"ok"}) << c.svg;
    }
    // This puts the core back on the fixture's renderer before the local one goes out of scope.
    core.useRenderer(&renderer);
}

// No font is registered in this test, so the text cannot be drawn. It is skipped with a line that
// mentions the font.
TEST_F(DrawingTest, TextWithoutAnyFontIsSkippedWithALogLine) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load(drawing("<text x=\"1\" y=\"50\">no font</text>")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("font"), std::string::npos);
    EXPECT_TRUE(entities().empty());
}

} // namespace

// A core on the recording renderer for loading drawings in tests: the surface size the loader fits
// drawings to, a temporary working folder, the font "mono" on demand, and readers of what a drawing made.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetFontManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetScreen.h"
#include "FacetScreenMesh.h"
#include "FacetTemplateApp.h"
#include "FacetVertex.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"
#include "svgloader.h"

namespace apptest {

using Point = std::pair<double, double>;

class DrawingTest : public testing::Test {
protected:
    DrawingTest() {
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
        screen.ownsChildren = true;
        savedWidth = app::surface_width;
        savedHeight = app::surface_height;
        // Drawings 100 high are then loaded at their own size.
        app::surface_width = 100;
        app::surface_height = 100;
    }
    ~DrawingTest() override {
        app::surface_width = savedWidth;
        app::surface_height = savedHeight;
    }

    void registerMono() {
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                   folder.path() + "/mono.ttf");
        core.getServices()->getFontManager()->registerFont("mono", "mono.ttf");
    }

    // A drawing 100 by 100 around the body.
    static std::string drawing(const std::string& body, const std::string& rootAttributes = "") {
        return "<svg width=\"100\" height=\"100\" " + rootAttributes + ">" + body + "</svg>";
    }

    // Loads the text onto the screen; true when the loader read it.
    bool load(const std::string& text) {
        svgloader loader(&screen);
        return loader.loadText(text, "test.svg");
    }

    // The entities the drawings made, in the order added (the screen's root entity left out).
    std::vector<Facet::ScreenEntity*> entities() const {
        std::vector<Facet::ScreenEntity*> made;
        for (int i = 0; i < screen.getNumChildren(); i++)
            if (screen.getChild(i) != screen.getRootEntity()) made.push_back(screen.getChild(i));
        return made;
    }

    // A path mesh's vertices placed at the entity's position, in vertex order.
    static std::vector<Point> placedVertices(Facet::ScreenEntity* entity) {
        std::vector<Point> points;
        auto* mesh = dynamic_cast<Facet::ScreenMesh*>(entity);
        if (!mesh || !mesh->getMesh()->getPolygon(0)) return points;
        Facet::Vector3 at = entity->getPosition();
        for (const Facet::Vertex* v : mesh->getMesh()->getPolygon(0)->vertices)
            points.push_back({v->x + at.x, v->y + at.y});
        return points;
    }

    static std::vector<Point> sorted(std::vector<Point> points) {
        for (Point& p : points) {
            // Centroid arithmetic leaves a few ulps; the hand-computed points are whole numbers.
            p.first = std::round(p.first * 1e6) / 1e6;
            p.second = std::round(p.second * 1e6) / 1e6;
        }
        std::sort(points.begin(), points.end());
        return points;
    }

    FacetTest::TestFolder folder;
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
    Facet::Screen screen;
    int savedWidth = 0;
    int savedHeight = 0;
};

} // namespace apptest

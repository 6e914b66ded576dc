// Drawing helpers of the tests on a real GL context: read-back pixels and a window-filling quad drawn
// from the renderer's client arrays.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <ostream>

#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetRenderer.h"
#include "opengl/FacetGLRenderer.h"

namespace FacetTest {

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// The pixel at window coordinates (x, y), origin at the bottom left, of the target bound for reading.
// The window's pixel format has no alpha channel: its pixels read alpha 255; render targets keep alpha.
// The pixel is read as the frame's end shows it: the draws the renderer collected are made first.
inline Rgba pixelAt(int x, int y) {
    Facet::OpenGLRenderer::flushPendingDraws();
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// A quad mesh of one polygon covering x0..x1, y0..y1 (y down in orthographic mode), its top edge at
// texture row v = 1, so that an image (bottom row first) appears upright.
inline std::unique_ptr<Facet::Mesh> quadMesh(double x0, double y0, double x1, double y1) {
    auto mesh = std::make_unique<Facet::Mesh>(0);
    auto* polygon = new Facet::Polygon();
    polygon->addVertex(x0, y0, 0, 0, 1);
    polygon->addVertex(x1, y0, 0, 1, 1);
    polygon->addVertex(x1, y1, 0, 1, 0);
    polygon->addVertex(x0, y1, 0, 0, 0);
    mesh->addPolygon(polygon);
    return mesh;
}

inline void drawFromArrays(Facet::Renderer* renderer, Facet::Mesh* mesh) {
    renderer->pushDataArrayForMesh(mesh, Facet::RenderDataArray::VERTEX_DATA_ARRAY);
    renderer->pushDataArrayForMesh(mesh, Facet::RenderDataArray::TEXCOORD_DATA_ARRAY);
    renderer->drawArrays(mesh->getMeshType());
}

} // namespace FacetTest

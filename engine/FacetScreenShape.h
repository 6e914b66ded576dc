// A screen mesh whose mesh the entity builds itself: a rectangle, an ellipse or a custom polygon,
// placed by its centre, with an optional outline and a two-colour gradient. Scripts and the
// application's drawings make them; images, curves, labels and sprites are shapes too.
#pragma once

#include "FacetColor.h"
#include "FacetScreenMesh.h"

namespace Facet {

class Polygon;

class ScreenShape : public ScreenMesh {
public:
    // Shape types; any other value gives a shape without geometry.
    static constexpr int SHAPE_RECTANGLE = 1;
    static constexpr int SHAPE_ELLIPSE = 2;
    static constexpr int SHAPE_CUSTOM = 4;

    // option1 and option2 are the width and height. An ellipse puts a rim vertex every
    // ceil(360 / option3) whole degrees (every degree when option3 is 0 or less) from 0 up to 360; a
    // custom shape starts with an empty polygon that addShapePoint fills. option4 has no effect.
    ScreenShape(int shapeType, double option1, double option2, double option3, double option4);

    // The fill as a screen mesh draws it, then, when strokeEnabled, the outline in strokeColor (not
    // the entity's colour) at strokeWidth; line width 1 and smoothing off afterwards.
    void Render() override;

    void setStrokeWidth(double width) { strokeWidth = width; }
    void setStrokeColor(double r, double g, double b, double a) { strokeColor.setColor(r, g, b, a); }

    // The entity's size and centred hit box. A rectangle's corners move to the new size (the top-left
    // at minus half the size, floored); ellipses and custom shapes keep their vertices.
    void setShapeSize(double newWidth, double newHeight);
    // Vertex colours: a rectangle's top edge takes the first colour and its bottom edge the second; an
    // ellipse's centre the first and its rim the second.
    void setGradient(double r1, double g1, double b1, double a1, double r2, double g2, double b2, double a2);
    void clearGradient();
    // Appends the point (texture coordinate 0, 0) to a custom shape; other shapes ignore it.
    void addShapePoint(double x, double y);

    bool strokeEnabled;
    Color strokeColor;
    double strokeWidth;
    int shapeType;

protected:
    // The polygon addShapePoint extends; null for shapes that are not custom. Owned by the mesh.
    Polygon* customShape;
};

} // namespace Facet

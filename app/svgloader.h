// Drawings as 2D entities: the SVG loader turns one drawing (rectangles, sodipodi ellipses, paths,
// texts and groups with their transforms, the page colour) into shapes, meshes and labels on a screen,
// fitted to the surface height. Rooms derive their loader from it to attach handlers and ids.
// The small tools it reads with live here too: tokens, path commands and 2D transforms.
#pragma once

#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FacetColor.h"
#include "FacetMatrix4.h"

class TiXmlElement;
class TiXmlNode;

namespace Facet {
class Screen;
class ScreenEntity;
} // namespace Facet

// A 2D transform kept as the engine's matrix. Points are row vectors, so the translation lies in the
// last row and in first + then the first one acts first.
class svgtransform {
public:
    svgtransform() {}
    explicit svgtransform(const Facet::Matrix4& matrix) : matrix(matrix) {}
    // first acts first, then after it.
    svgtransform(const svgtransform& first, const svgtransform& then) : matrix(first.matrix * then.matrix) {}

    // This transform, then the other.
    svgtransform operator+(const svgtransform& other) const { return svgtransform(*this, other); }

    static svgtransform scale(double s) { return scalexy(s, s); }
    static svgtransform scalexy(double sx, double sy);
    static svgtransform translate(cpVect v);
    // The transform an SVG "transform" attribute describes: "translate", "scale" and "matrix", each
    // acting after the ones written before it; anything else is left out.
    static svgtransform parse(const std::string& text);

    cpVect apply(cpVect p) const;
    // The uniform scale: square root of the absolute determinant.
    double raw_scale() const;
    // The direction of the transformed x axis, in radians from -pi to pi.
    double raw_angle() const;
    // Whether every element of the matrix is a finite number.
    bool finite() const;

    Facet::Matrix4 matrix;
};

// One command of path or transform text: the word that opened it and the numbers after it.
class svgcommand {
public:
    svgcommand() {}
    explicit svgcommand(const std::string& name) : name(name) {}

    std::string name;
    std::vector<double> args;
};

namespace app {
// Letters A-Z and a-z only; bytes from 128 up arrive negative and are neither.
bool _isalpha(int c);
// Digits 0-9 only.
bool _isnumber(int c);
} // namespace app

// Cuts text into tokens of letters, digits, ".", "+" and "-"; every other byte separates and is dropped.
std::vector<std::string> tokenize(const std::string& text);
// Groups the tokens into commands: a token that does not begin with a number opens a command, a number
// joins the last one (numbers before the first command are dropped).
std::vector<svgcommand> cmdparse(const std::string& text);

// Leading hexadecimal digits as an opaque colour; ok (when given) tells whether any digit was read.
Facet::Color colorFrom(const std::string& text, bool* ok);
// All text below the node, in document order, without separators.
std::string extract_text(TiXmlNode* node);

// The kind of entity handed to addChild.
enum svgtype { SVG_RECT = 0, SVG_ELLIPSE = 1, SVG_PATH = 2, SVG_TEXT = 3 };

// Loads one drawing onto a screen. Lives for one load and is deleted by its creator as its own type.
class svgloader {
public:
    explicit svgloader(Facet::Screen* screen) : _screen(screen), use_pagecolor(true) {}

    // The screen that receives the entities, created with createScreen when none was given.
    Facet::Screen* screen();

    virtual Facet::Screen* createScreen();
    virtual bool addChild(Facet::ScreenEntity* entity, TiXmlElement* element, int kind,
                          const svgtransform& transform);
    virtual bool loadGroup(TiXmlElement* element, const svgtransform& transform);
    // One node; false when it is no element.
    virtual bool loadXml(TiXmlNode* node, const svgtransform& parent);
    virtual bool loadRootXml(TiXmlElement* root, const svgtransform& base);
    // Reads the drawing through the file layer; false when it cannot be read, has no root "svg"
    // element, or its size cannot fit it to the surface.
    virtual bool load(const std::string& path);
    // The same from text held in memory; name only labels log lines.
    bool loadText(const std::string& text, const std::string& name);

    Facet::Screen* _screen;
    bool use_pagecolor;

protected:
    // The drawing being loaded, as load or loadText was given it: its skipped-element lines name it.
    std::string drawingName;
    // The pixels of the text labels the drawing has made so far. The texts whose labels would take
    // them past the bound are counted, the first named, for the one line that reports them all.
    int64_t labelPixels = 0;
    int labelsPastBound = 0;
    std::string firstLabelPastBound;

    bool loadDocumentRoot(TiXmlNode* document, const std::string& name);
    // The entity of one rect, path or text element, or null (skipped; malformed values logged).
    Facet::ScreenEntity* makeRect(TiXmlElement* element, const svgtransform& t);
    Facet::ScreenEntity* makePath(TiXmlElement* element, const svgtransform& t, int* kind);
    Facet::ScreenEntity* makeText(TiXmlElement* element, const svgtransform& t);
};

#include "svgloader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "FacetCoreServices.h"
#include "FacetFont.h"
#include "FacetFontManager.h"
#include "FacetLabel.h"
#include "FacetLogger.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderer.h"
#include "FacetScreen.h"
#include "FacetScreenLabel.h"
#include "FacetScreenShape.h"
#include "FacetTemplateApp.h"
#include "FacetXMLDocument.h"

namespace {

// Text labels larger than this many pixels would ask the font rasteriser for images of many
// megabytes per glyph; such sizes come only from broken drawings.
constexpr double kLargestTextSize = 4096;

// A label lays its text out through the font rasteriser byte by byte, several times over, into one
// image as wide as the whole line. A drawing's text is a few words; a longer one would hold the load
// up for seconds and make an image too wide to draw, so it is skipped.
constexpr size_t kLongestText = 16384;

// A label's image is one RGBA picture, copied again into its texture. A text scaled far beyond the
// surface (a small drawing fitted to a large one) would make one of hundreds of megabytes that is
// mostly off the surface, so a label may hold no more pixels than this (64 MB of image). The labels
// of one drawing share the same bound: a poster of many texts, each within it, could otherwise take
// gigabytes together.
constexpr int64_t kLargestLabelArea = Facet::Label::kLargestImageArea;

// Mesh types of path meshes.
constexpr int kTriangles = 1;
constexpr int kTriangleFan = 2;

bool finite(cpVect v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A numeric attribute as the XML library reads it. Absent or not beginning with a number: false.
// A value it reads but that is no finite number (nan, inf, an overflow) sets bad.
bool numberAttribute(TiXmlElement* element, const char* name, double* value, bool* bad) {
    if (element->QueryDoubleAttribute(name, value) != TIXML_SUCCESS) return false;
    if (!std::isfinite(*value)) {
        *bad = true;
        return false;
    }
    return true;
}

// Reads every one of the attributes (so that each non-finite value is noticed); true when all count.
bool numberAttributes(TiXmlElement* element,
                      std::initializer_list<std::pair<const char*, double*>> attributes, bool* bad) {
    bool all = true;
    for (const auto& attribute : attributes)
        if (!numberAttribute(element, attribute.first, attribute.second, bad)) all = false;
    return all;
}

const char* attributeText(TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// Whether every number of every command is finite.
bool finiteCommands(const std::vector<svgcommand>& commands) {
    for (const svgcommand& command : commands)
        for (double arg : command.args)
            if (!std::isfinite(arg)) return false;
    return true;
}

// The element as log lines name it: its name, with its id when it has one.
std::string elementTag(TiXmlElement* element) {
    const char* id = element->Attribute("id");
    return std::string("<") + element->Value() + (id ? std::string(" id=") + id : std::string()) + ">";
}

// One line naming the drawing, the element and what was wrong with it.
void logSkipped(const std::string& drawing, TiXmlElement* element, const char* what) {
    Facet::Logger::log("SVG: %s: %s in %s; element skipped\n", drawing.c_str(), what,
                       elementTag(element).c_str());
}

// The largest side a texture can have: the renderer's, or the engine's fixed limit without one.
int largestTextureSide() {
    Facet::Renderer* renderer = Facet::CoreServices::getInstance()->getRenderer();
    const int side = renderer ? renderer->getMaxTextureSize() : 0;
    return side > 0 ? side : Facet::Renderer::kLargestTextureSide;
}

// Why the label of the text at the pixel size could not be made into a texture or would take too
// much memory; empty when it fits, and then area holds the pixels of its image. The label measures
// its image the same way, so nothing is laid out beyond what the label itself would do; the height,
// which renders every glyph, is only measured once the width fits.
std::string labelTooLarge(Facet::Font* font, const std::string& text, int size, int64_t& area) {
    const int side = largestTextureSide();
    const int width = Facet::Label::getTextWidth(font, text, size);
    if (width > side)
        return "a text label " + std::to_string(width) + " pixels wide, more than the largest texture side " +
               std::to_string(side);
    const int64_t height = int64_t{Facet::Label::getTextHeight(font, text, size)} + size;
    const std::string dimensions = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (height > side)
        return "a text label of " + dimensions + ", more than the largest texture side " +
               std::to_string(side);
    area = width * height;
    if (area > kLargestLabelArea)
        return "a text label of " + dimensions + ", more than the " + std::to_string(kLargestLabelArea) +
               " pixels a label may have";
    return "";
}

} // namespace

namespace app {
bool _isalpha(int c) {
    return (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
}
bool _isnumber(int c) {
    return c >= 48 && c <= 57;
}
} // namespace app

svgtransform svgtransform::scalexy(double sx, double sy) {
    return svgtransform(Facet::Matrix4(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

svgtransform svgtransform::translate(cpVect v) {
    svgtransform result;
    result.matrix.m[3][0] = v.x;
    result.matrix.m[3][1] = v.y;
    return result;
}

svgtransform svgtransform::parse(const std::string& text) {
    svgtransform result;
    for (const svgcommand& command : cmdparse(text)) {
        const std::vector<double>& a = command.args;
        if (command.name == "translate") {
            if (a.size() >= 2) result = result + translate(cpv(a[0], a[1]));
        } else if (command.name == "scale") {
            if (!a.empty()) result = result + scale(a[0]);
        } else if (command.name == "matrix") {
            if (a.size() >= 6)
                result = result + svgtransform(Facet::Matrix4(a[0], a[1], 0, 0, a[2], a[3], 0, 0, 0, 0, 1, 0,
                                                              a[4], a[5], 0, 1));
        }
        // "rotate" and every other name leave the transform unchanged.
    }
    return result;
}

cpVect svgtransform::apply(cpVect p) const {
    const auto& m = matrix.m;
    return cpv(p.x * m[0][0] + p.y * m[1][0] + m[3][0], p.x * m[0][1] + p.y * m[1][1] + m[3][1]);
}

double svgtransform::raw_scale() const {
    return std::sqrt(std::fabs(matrix.determinant()));
}

double svgtransform::raw_angle() const {
    return cpvtoangle(cpvsub(apply(cpvforangle(0)), apply(cpvzero)));
}

bool svgtransform::finite() const {
    for (const auto& row : matrix.m)
        for (double value : row)
            if (!std::isfinite(value)) return false;
    return true;
}

std::vector<std::string> tokenize(const std::string& text) {
    std::vector<std::string> tokens;
    std::string current;
    for (char byte : text) {
        int c = static_cast<signed char>(byte);
        if (app::_isalpha(c) || app::_isnumber(c) || c == '.' || c == '+' || c == '-') {
            current += byte;
        } else if (!current.empty()) {
            tokens.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

std::vector<svgcommand> cmdparse(const std::string& text) {
    std::vector<svgcommand> commands;
    for (const std::string& token : tokenize(text)) {
        char* end = nullptr;
        double value = std::strtod(token.c_str(), &end);
        if (end == token.c_str())
            commands.emplace_back(token);
        else if (!commands.empty())
            commands.back().args.push_back(value);
    }
    return commands;
}

Facet::Color colorFrom(const std::string& text, bool* ok) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 16);
    bool read = end != text.c_str();
    if (ok) *ok = read;
    if (!read) return Facet::Color();
    return Facet::Color(static_cast<int>((value >> 16) & 255), static_cast<int>((value >> 8) & 255),
                        static_cast<int>(value & 255), 255);
}

namespace {

// Appends the text below the node to text: each piece is copied once, however deep it lies.
void appendText(TiXmlNode* node, std::string& text) {
    if (node->Type() == TiXmlNode::TINYXML_TEXT) text += node->ValueStr();
    if (node->Type() != TiXmlNode::TINYXML_ELEMENT) return;
    for (TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) appendText(child, text);
}

} // namespace

std::string extract_text(TiXmlNode* node) {
    std::string text;
    if (node) appendText(node, text);
    return text;
}

Facet::Screen* svgloader::screen() {
    if (!_screen) _screen = createScreen();
    return _screen;
}

Facet::Screen* svgloader::createScreen() {
    return new Facet::Screen();
}

bool svgloader::addChild(Facet::ScreenEntity* entity, TiXmlElement*, int, const svgtransform&) {
    screen()->addChild(entity);
    return true;
}

bool svgloader::loadGroup(TiXmlElement* element, const svgtransform& transform) {
    for (TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
        loadXml(child, transform);
    return true;
}

bool svgloader::loadRootXml(TiXmlElement* root, const svgtransform& base) {
    return loadGroup(root, base);
}

bool svgloader::load(const std::string& path) {
    Facet::XMLDocument document;
    if (!document.LoadFile(path.c_str())) return false;
    return loadDocumentRoot(&document, path);
}

bool svgloader::loadText(const std::string& text, const std::string& name) {
    Facet::XMLDocument document;
    if (!document.ParseText(text)) return false;
    return loadDocumentRoot(&document, name);
}

bool svgloader::loadDocumentRoot(TiXmlNode* document, const std::string& name) {
    drawingName = name;
    labelPixels = 0;
    labelsPastBound = 0;
    firstLabelPastBound.clear();
    TiXmlNode* node = document->FirstChild("svg");
    TiXmlElement* root = node ? node->ToElement() : nullptr;
    if (!root) return false;
    std::string xrule = attributeText(root, "facet:xrule");
    double width = 0, height = 0;
    bool bad = false;
    if (!numberAttribute(root, "width", &width, &bad)) width = 0;
    if (!numberAttribute(root, "height", &height, &bad)) height = 0;
    // The drawing is fitted to the surface by its height (and its width when justified): without a
    // positive size there is nothing to fit it by.
    if (!(height > 0)) {
        Facet::Logger::log("SVG: %s has no positive height; drawing skipped\n", name.c_str());
        return false;
    }
    double f = static_cast<double>(app::surface_height) / height;
    svgtransform base = svgtransform::scale(f);
    if (xrule == "center") {
        base = svgtransform::scale(f) + svgtransform::translate(cpv((app::surface_width - width * f) / 2, 0));
    } else if (xrule == "justify") {
        if (!(width > 0)) {
            Facet::Logger::log("SVG: %s is justified but has no positive width; drawing skipped\n",
                               name.c_str());
            return false;
        }
        base = svgtransform::scalexy(app::surface_width / width, app::surface_height / height);
    }
    if (!base.finite()) {
        Facet::Logger::log("SVG: %s cannot be fitted to the surface; drawing skipped\n", name.c_str());
        return false;
    }
    loadRootXml(root, base);
    if (labelsPastBound > 0)
        Facet::Logger::log(
            "SVG: %s: %d text labels, the first in %s, would take the drawing's labels past the "
            "%lld pixels they may have together; elements skipped\n",
            name.c_str(), labelsPastBound, firstLabelPastBound.c_str(),
            static_cast<long long>(kLargestLabelArea));
    return true;
}

bool svgloader::loadXml(TiXmlNode* node, const svgtransform& parent) {
    TiXmlElement* element = node->ToElement();
    if (!element) return false;
    std::vector<svgcommand> commands = cmdparse(attributeText(element, "transform"));
    if (!finiteCommands(commands)) {
        logSkipped(drawingName, element, "a transform number that is not finite");
        return true;
    }
    svgtransform t = svgtransform::parse(attributeText(element, "transform")) + parent;
    if (!t.finite()) {
        logSkipped(drawingName, element, "a transform that overflows");
        return true;
    }
    const std::string name = element->Value();
    Facet::ScreenEntity* entity = nullptr;
    int kind = SVG_RECT;
    if (name == "g") {
        loadGroup(element, t);
    } else if (name == "sodipodi:namedview") {
        if (use_pagecolor) {
            std::vector<std::string> tokens = tokenize(attributeText(element, "pagecolor"));
            bool ok = false;
            Facet::Color color = tokens.empty() ? Facet::Color() : colorFrom(tokens[0], &ok);
            Facet::Renderer* renderer = Facet::CoreServices::getInstance()->getRenderer();
            if (ok && renderer) renderer->setClearColor(color);
        }
    } else if (name == "rect") {
        entity = makeRect(element, t);
        kind = SVG_RECT;
    } else if (name == "path") {
        entity = makePath(element, t, &kind);
    } else if (name == "text") {
        entity = makeText(element, t);
        kind = SVG_TEXT;
    }
    if (entity) {
        std::vector<std::string> style = tokenize(attributeText(element, "style"));
        for (size_t i = 0; i + 1 < style.size(); i++) {
            if (style[i] != "fill") continue;
            bool ok = false;
            Facet::Color color = colorFrom(style[i + 1], &ok);
            if (ok) entity->setColor(color);
        }
        addChild(entity, element, kind, t);
    }
    return true;
}

Facet::ScreenEntity* svgloader::makeRect(TiXmlElement* element, const svgtransform& t) {
    double x, y, w, h;
    bool bad = false;
    bool all = numberAttributes(element, {{"x", &x}, {"y", &y}, {"width", &w}, {"height", &h}}, &bad);
    if (bad) logSkipped(drawingName, element, "a number that is not finite");
    if (!all) return nullptr;
    cpVect centre = t.apply(cpvadd(cpv(x, y), cpvmult(cpv(w, h), 0.5)));
    cpVect size = cpvmult(cpv(w, h), t.raw_scale());
    if (!finite(centre) || !finite(size)) {
        logSkipped(drawingName, element, "a size or position that overflows");
        return nullptr;
    }
    auto* shape = new Facet::ScreenShape(Facet::ScreenShape::SHAPE_RECTANGLE, size.x, size.y, 0, 0);
    shape->setPosition(centre.x, centre.y, 0);
    shape->setRotation(t.raw_angle() / M_PI * 180);
    return shape;
}

Facet::ScreenEntity* svgloader::makePath(TiXmlElement* element, const svgtransform& t, int* kind) {
    bool bad = false;
    if (std::string(attributeText(element, "sodipodi:type")) == "arc") {
        double cx, cy, rx, ry;
        bool all = numberAttributes(
            element, {{"sodipodi:cx", &cx}, {"sodipodi:cy", &cy}, {"sodipodi:rx", &rx}, {"sodipodi:ry", &ry}},
            &bad);
        if (bad) {
            logSkipped(drawingName, element, "a number that is not finite");
            return nullptr;
        }
        if (all) {
            cpVect centre = t.apply(cpv(cx, cy));
            cpVect radii = cpvmult(cpv(rx, ry), t.raw_scale());
            if (!finite(centre) || !finite(cpvmult(radii, 2))) {
                logSkipped(drawingName, element, "a size or position that overflows");
                return nullptr;
            }
            auto* shape =
                new Facet::ScreenShape(Facet::ScreenShape::SHAPE_ELLIPSE, 2 * radii.x, 2 * radii.y, 0, 0);
            shape->setPosition(centre.x, centre.y, 0);
            *kind = SVG_ELLIPSE;
            return shape;
        }
    }
    std::vector<cpVect> points;
    {
        // The parsed commands go before the mesh is built: a long path would hold both at once.
        std::vector<svgcommand> commands = cmdparse(attributeText(element, "d"));
        if (!finiteCommands(commands)) {
            logSkipped(drawingName, element, "path data with a number that is not finite");
            return nullptr;
        }
        for (const svgcommand& command : commands) {
            const std::string& n = command.name;
            bool absolute = n == "M" || n == "L" || n == "C" || n == "S";
            bool relative = n == "m" || n == "l" || n == "c" || n == "s";
            if (!absolute && !relative) continue;
            size_t skip = (n == "C" || n == "c") ? 4 : (n == "S" || n == "s") ? 2 : 0;
            for (size_t i = skip; i + 1 < command.args.size(); i += skip + 2) {
                cpVect pair = cpv(command.args[i], command.args[i + 1]);
                if (relative) pair = cpvadd(points.empty() ? cpvzero : points.back(), pair);
                points.push_back(pair);
            }
        }
    }
    if (points.size() <= 2) return nullptr;
    points.shrink_to_fit();
    cpVect centroid = cpvzero;
    for (cpVect& point : points) {
        point = t.apply(point);
        centroid = cpvadd(centroid, point);
    }
    centroid = cpvmult(centroid, 1.0 / points.size());
    bool overflow = !finite(centroid);
    for (cpVect& point : points) {
        point = cpvsub(point, centroid);
        overflow = overflow || !finite(point);
    }
    if (overflow) {
        logSkipped(drawingName, element, "path points that overflow");
        return nullptr;
    }
    size_t positive = 0;
    for (size_t i = 0; i < points.size(); i++)
        if (cpvcross(points[i], points[(i + 1) % points.size()]) > 0) positive++;
    bool reverse = points.size() - positive > positive;
    auto* mesh = new Facet::ScreenMesh(points.size() == 3 ? kTriangles : kTriangleFan);
    auto* polygon = new Facet::Polygon();
    polygon->vertices.reserve(points.size());
    for (size_t i = 0; i < points.size(); i++) {
        const cpVect& p = points[reverse ? points.size() - 1 - i : i];
        polygon->addVertex(p.x, p.y, 0);
    }
    mesh->getMesh()->addPolygon(polygon);
    mesh->updateHitBox();
    mesh->setPosition(centroid.x, centroid.y, 0);
    *kind = SVG_PATH;
    return mesh;
}

Facet::ScreenEntity* svgloader::makeText(TiXmlElement* element, const svgtransform& t) {
    double x, y;
    bool bad = false;
    bool both = numberAttributes(element, {{"x", &x}, {"y", &y}}, &bad);
    if (bad) logSkipped(drawingName, element, "a number that is not finite");
    if (!both) return nullptr;
    double size = 24;
    std::vector<std::string> style = tokenize(attributeText(element, "style"));
    for (size_t i = 0; i + 1 < style.size(); i++) {
        if (style[i] != "font-size") continue;
        const char* text = style[i + 1].c_str();
        char* end = nullptr;
        double value = std::strtod(text, &end);
        if (end != text) size = value;
    }
    size *= t.raw_scale();
    cpVect position = t.apply(cpv(x, y));
    if (!(size >= 0 && size <= kLargestTextSize) || !finite(position)) {
        logSkipped(drawingName, element, "a text size or position out of range");
        return nullptr;
    }
    Facet::Font* font = Facet::CoreServices::getInstance()->getFontManager()->getFontByName("mono");
    if (!font || !font->getFace()) {
        logSkipped(drawingName, element, "text without a registered font");
        return nullptr;
    }
    std::string text = extract_text(element);
    if (text.size() > kLongestText) {
        logSkipped(drawingName, element,
                   ("text longer than " + std::to_string(kLongestText) + " bytes").c_str());
        return nullptr;
    }
    int64_t area = 0;
    const std::string tooLarge = labelTooLarge(font, text, static_cast<int>(size), area);
    if (!tooLarge.empty()) {
        logSkipped(drawingName, element, tooLarge.c_str());
        return nullptr;
    }
    // A label that does not fit in what the drawing's earlier labels left is skipped; a smaller one
    // after it may still fit.
    if (area > kLargestLabelArea - labelPixels) {
        if (labelsPastBound++ == 0) firstLabelPastBound = elementTag(element);
        return nullptr;
    }
    labelPixels += area;
    FT_Face face = font->getFace();
    FT_F26Dot6 s = static_cast<FT_F26Dot6>(size * 64);
    FT_Set_Char_Size(face, s, s, 72, 72);
    double lineHeight = face->size->metrics.height / 64.0;
    position.y -= lineHeight;
    auto* label = new Facet::ScreenLabel(text, static_cast<int>(size), "mono", 0, false);
    label->setPositionMode(Facet::ScreenEntity::POSITION_TOPLEFT);
    label->setPosition(position.x, position.y, 0);
    label->setRotation(t.raw_angle() / M_PI * 180);
    return label;
}

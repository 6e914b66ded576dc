/*
 * Builds a textured rectangle sized to its texture, and lets it show a pixel sub-rectangle of that
 * texture. Each constructor sets or loads the texture first, then takeTextureSize copies the
 * texture's size into the image size, the entity size and the shape. setImageCoordinates later
 * rewrites the four corner vertices and their texture coordinates from that stored image size.
 */
#include "FacetScreenImage.h"

#include <cmath>

#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetTexture.h"
#include "FacetVertex.h"

namespace Facet {

ScreenImage::ScreenImage(Texture* texture)
    : ScreenShape(SHAPE_RECTANGLE, 1, 1, 0, 0), imageWidth(0), imageHeight(0) {
    setTexture(texture);
    takeTextureSize();
}

ScreenImage::ScreenImage(Image* image)
    : ScreenShape(SHAPE_RECTANGLE, 1, 1, 0, 0), imageWidth(0), imageHeight(0) {
    loadTexture(image);
    takeTextureSize();
}

ScreenImage::ScreenImage(const String& fileName)
    : ScreenShape(SHAPE_RECTANGLE, 1, 1, 0, 0), imageWidth(0), imageHeight(0) {
    loadTexture(fileName);
    takeTextureSize();
}

// Without a texture the sizes stay as built, yet the position mode still becomes top-left.
void ScreenImage::takeTextureSize() {
    if (Texture* shown = getTexture()) {
        imageWidth = shown->getWidth();
        imageHeight = shown->getHeight();
        width = imageWidth;
        height = imageHeight;
        setShapeSize(width, height);
    }
    positionMode = POSITION_TOPLEFT;
}

void ScreenImage::setImageCoordinates(double x, double y, double newWidth, double newHeight) {
    // Texture coordinates are pixels divided by the image size.
    if (imageWidth == 0 || imageHeight == 0) return;
    Polygon* corners = mesh ? mesh->getPolygon(0) : nullptr;
    if (!corners || corners->getVertexCount() < 4) return;

    const double tx = 1.0 / imageWidth;
    const double ty = 1.0 / imageHeight;
    // Halving with floor keeps the corners on whole units: a width of 33 gives cx 16, so x runs
    // from -16 to 17.
    const double cx = std::floor(0.5 * newWidth);
    const double cy = std::floor(0.5 * newHeight);
    const double u0 = x * tx;
    // V counts up from the bottom, so the top edge is 1 - y/imageHeight. With a 64 by 32 image and
    // the rectangle (16, 8, 32, 16), u spans 0.25 to 0.75 and v runs from 0.75 down to 0.25.
    const double t0 = 1.0 - y * ty;

    width = newWidth;
    height = newHeight;
    setHitbox(newWidth, newHeight);

    Vertex* v = corners->getVertex(0);
    v->set(-cx, -cy, 0);
    v->setTexCoord(u0, t0);
    v = corners->getVertex(1);
    v->set(newWidth - cx, -cy, 0);
    v->setTexCoord(u0 + newWidth * tx, t0);
    v = corners->getVertex(2);
    v->set(newWidth - cx, newHeight - cy, 0);
    v->setTexCoord(u0 + newWidth * tx, t0 - newHeight * ty);
    v = corners->getVertex(3);
    v->set(-cx, newHeight - cy, 0);
    v->setTexCoord(u0, t0 - newHeight * ty);

    mesh->dataArrayDirty[RenderDataArray::VERTEX_DATA_ARRAY] = true;
    mesh->dataArrayDirty[RenderDataArray::TEXCOORD_DATA_ARRAY] = true;
    rebuildTransformMatrix();
    matrixDirty = true;
}

} // namespace Facet

// A rectangle shape showing a texture at its natural size, placed by its top-left corner, or a pixel
// rectangle cut out of the texture. Scripts make them from image files; labels make their shadows
// from images.
//
// Ownership: the texture is borrowed (the material manager's, or the caller's) and forgotten once
// deleted: the image then draws untextured, at the size it has.
#pragma once

#include "FacetScreenShape.h"

namespace Facet {

class ScreenImage : public ScreenShape {
public:
    // The texture's size becomes the image size, the entity size and the rectangle. Without a texture
    // the image size is 0 by 0 and the entity stays a 1 by 1 rectangle.
    explicit ScreenImage(Texture* texture);
    // The same with a new managed texture of the image's pixels; the image stays the caller's.
    explicit ScreenImage(Image* image);
    // The same with the managed texture of the file (the default texture when it cannot be loaded).
    explicit ScreenImage(const String& fileName);

    double getImageWidth() const { return imageWidth; }
    double getImageHeight() const { return imageHeight; }

    // Shows the texture's pixel rectangle (x, y from the top-left, width, height) at that size,
    // centred hit box included. Nothing happens while the image size is 0 in either direction.
    void setImageCoordinates(double x, double y, double width, double height);

    // The texture's size in pixels when the image was made.
    double imageWidth;
    double imageHeight;

private:
    // Takes the size of the texture just set.
    void takeTextureSize();
};

} // namespace Facet

// A rectangle shape that shows one line of text: the text is rendered into a Label image with a font
// of the font manager, made into a texture, and the rectangle takes the image's size. It is placed by
// its top-left corner and can carry a blurred copy of itself as a drop shadow. Scripts and the
// application's console and drawings make them.
//
// Ownership: the label owns its Label image, its texture (deleted through the material manager) and
// its drop shadow with the shadow's texture.
#pragma once

#include <memory>

#include "FacetColor.h"
#include "FacetLifetime.h"
#include "FacetScreenShape.h"

namespace Facet {

class Label;
class ScreenImage;

class ScreenLabel : public ScreenShape {
public:
    // The font registered under fontName (else the first registered font); size is its pixel size;
    // the anti-alias mode and premultiply flag go to the Label unchanged. Without a valid font the
    // label shows nothing and stays 1 by 1.
    ScreenLabel(const String& text, int size, const String& fontName, int antiAliasMode, bool premultiply);
    virtual ~ScreenLabel();

    // Renders the text, replaces the texture and resizes the label (size and centred hit box) to the
    // new image. Without a valid font the label is left without a texture at its previous size.
    void setText(const String& text);
    const String& getText() const;
    // Still owned by the screen label: a script must not delete it.
    Label* getLabel() const { return label.get(); }

    // Replaces any earlier shadow with a child image of the text blurred by blurSize (truncated to
    // whole pixels), tinted with color and placed at the offset from the label's top-left corner. The
    // shadow does not follow later texts.
    void addDropShadow(Color color, double blurSize, double offsetX, double offsetY);

private:
    // Deletes the texture the label made last and, with a valid font, makes one of the Label image
    // and takes its size.
    void updateTexture();
    // Takes the shadow out of the children and deletes it with its texture.
    void removeDropShadow();

    std::unique_ptr<Label> label;
    // Owned and also a child of the label; watched, as a script may take it away and delete it.
    Watched<ScreenImage> dropShadowImage;
    // The shadow's texture, owned; watched, as a script may delete it.
    Watched<Texture> dropShadowTexture;
    // The texture made from the Label image, owned; what texture shows after every setText. Watched,
    // as a script may delete it: another texture may then take its address.
    Watched<Texture> labelTexture;
};

} // namespace Facet

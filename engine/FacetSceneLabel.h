// A line of text standing in a 3D scene: a Label image rendered with a font of the font manager,
// made into a texture and put on a vertical plane of the label's pixel size times labelScale (world
// units per pixel). Every setText renders the text again and replaces texture and plane. Bones carry
// such labels.
//
// Ownership: the Label and the texture made from it (deleted through the material manager) are owned;
// the plane mesh as for SceneMesh.
#pragma once

#include <memory>

#include "FacetLifetime.h"
#include "FacetScenePrimitive.h"
#include "FacetString.h"

namespace Facet {

class Label;

class SceneLabel : public ScenePrimitive {
public:
    // The font registered under fontName (else the font manager's fallback) at pixel size size; the
    // anti-alias mode and premultiply flag go to the Label unchanged.
    SceneLabel(const String& fontName, const String& text, int size, double scale, int antiAliasMode,
               bool premultiplyAlpha = false);
    virtual ~SceneLabel();

    // Renders the text; the label's texture (also on the material's "diffuse", when there is a
    // material) and its plane are replaced to match the new image, and bBox and bBoxRadius follow.
    void setText(const String& newText);
    // Still owned by the scene label: a script must not delete it.
    Label* getLabel() const { return label.get(); }

protected:
    double labelScale;
    std::unique_ptr<Label> label;

private:
    // Deletes the texture the label made last, when it still lives, and takes it off the mesh; a
    // texture set from outside stays the caller's.
    void dropLabelTexture();

    // The texture made from the Label image last; a texture set from outside is never deleted here.
    // Watched, as a script may delete it: another texture may then take its address.
    Watched<Texture> labelTexture;
};

} // namespace Facet

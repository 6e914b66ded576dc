#include "FacetScreenLabel.h"

#include <cmath>

#include "FacetCoreServices.h"
#include "FacetFont.h"
#include "FacetFontManager.h"
#include "FacetLabel.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetScreenImage.h"
#include "FacetTexture.h"

namespace Facet {

namespace {

// The blur radius in whole pixels, truncated toward zero; values beyond an int's range are cut to it.
int blurRadius(double blurSize) {
    if (!(blurSize > -2147483648.0)) return 0;
    if (blurSize >= 2147483647.0) return 2147483647;
    return static_cast<int>(blurSize);
}

void flipFirstPolygon(ScreenMesh* entity) {
    if (Polygon* polygon = entity->getMesh() ? entity->getMesh()->getPolygon(0) : nullptr) polygon->flipUVY();
}

// Deletes a texture the label made; without the services it went with their renderer.
void deleteLabelTexture(Texture* texture) {
    if (!texture) return;
    if (CoreServices* services = CoreServices::getExistingInstance())
        services->getMaterialManager()->deleteTexture(texture);
}

} // namespace

ScreenLabel::ScreenLabel(const String& text, int size, const String& fontName, int antiAliasMode,
                         bool premultiply)
    : ScreenShape(SHAPE_RECTANGLE, 1, 1, 0, 0) {
    Font* font = CoreServices::getInstance()->getFontManager()->getFontByName(fontName);
    // The Label renders the text as it is made.
    label = std::make_unique<Label>(font, text, size, antiAliasMode, premultiply);
    label->heldBy = "ScreenLabel";
    updateTexture();
    flipFirstPolygon(this);
    positionMode = POSITION_TOPLEFT;
    colorAffectsChildren = false;
}

ScreenLabel::~ScreenLabel() {
    removeDropShadow();
    deleteLabelTexture(labelTexture.get());
}

void ScreenLabel::setText(const String& text) {
    label->setText(text);
    updateTexture();
}

const String& ScreenLabel::getText() const {
    return label->getText();
}

void ScreenLabel::updateTexture() {
    Font* font = label->getFont();
    const bool drawn = font && font->isValid();
    // A label of the same size as before shows its new text in the texture it has: relabelling then
    // makes no new texture object and no new storage.
    Texture* own = labelTexture.get();
    if (drawn && own && own->getWidth() == static_cast<int>(label->getWidth()) &&
        own->getHeight() == static_cast<int>(label->getHeight()) &&
        own->getPixelSize() == Texture::pixelSizeForType(label->getType())) {
        own->setImageData(label.get());
    } else {
        // Only the texture the label made is deleted: one a caller set stays the caller's.
        deleteLabelTexture(own);
        labelTexture.reset();
        texture = nullptr;
        if (!drawn) return;
        own = CoreServices::getInstance()->getMaterialManager()->createTextureFromImage(label.get(), true, false);
        labelTexture.reset(own);
    }
    texture = own;
    width = label->getWidth();
    height = label->getHeight();
    setShapeSize(width, height);
}

void ScreenLabel::addDropShadow(Color color, double blurSize, double offsetX, double offsetY) {
    removeDropShadow();
    ScreenImage* shadow;
    {
        Image blurred(label.get());
        blurred.fastBlur(blurRadius(blurSize));
        shadow = new ScreenImage(&blurred);
    }
    dropShadowImage.reset(shadow);
    dropShadowTexture.reset(shadow->getTexture());
    addChild(shadow);
    shadow->setColor(color);
    shadow->setPositionMode(POSITION_TOPLEFT);
    shadow->setPosition(offsetX, offsetY);
    flipFirstPolygon(shadow);
}

void ScreenLabel::removeDropShadow() {
    // A caller that took the shadow away and deleted it, or deleted its texture, leaves that much less
    // to do.
    ScreenImage* shadow = dropShadowImage.get();
    Texture* shadowTexture = dropShadowTexture.get();
    dropShadowImage.reset();
    dropShadowTexture.reset();
    if (shadow) {
        removeChild(shadow);
        delete shadow;
    }
    deleteLabelTexture(shadowTexture);
}

} // namespace Facet

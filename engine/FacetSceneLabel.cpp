#include "FacetSceneLabel.h"

#include "FacetCoreServices.h"
#include "FacetFont.h"
#include "FacetFontManager.h"
#include "FacetLabel.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetRenderer.h"
#include "FacetShader.h"
#include "FacetTexture.h"

namespace Facet {

namespace {

// Deletes a texture the label made; without the services it went with their renderer.
void deleteLabelTexture(Texture* texture) {
    if (!texture) return;
    if (CoreServices* services = CoreServices::getExistingInstance())
        services->getMaterialManager()->deleteTexture(texture);
}

} // namespace

SceneLabel::SceneLabel(const String& fontName, const String& text, int size, double scale, int antiAliasMode,
                       bool premultiplyAlpha)
    : ScenePrimitive(TYPE_PLANE, 1, 1, 1, 0, 0), labelScale(scale) {
    Font* font = CoreServices::getInstance()->getFontManager()->getFontByName(fontName);
    label = std::make_unique<Label>(font, text, size, antiAliasMode, premultiplyAlpha);
    label->heldBy = "SceneLabel";
    setText(text);
    getMesh()->dataArrayDirty[RenderDataArray::TEXCOORD_DATA_ARRAY] = true;
}

SceneLabel::~SceneLabel() {
    dropLabelTexture();
}

void SceneLabel::dropLabelTexture() {
    Texture* own = labelTexture.get();
    // Once a script deleted the label's texture, the mesh still names it, or whatever took its address.
    if (texture == own || labelTexture.gone()) texture = nullptr;
    labelTexture.reset();
    deleteLabelTexture(own);
}

void SceneLabel::setText(const String& newText) {
    CoreServices* services = CoreServices::getInstance();
    // Only the texture the label made is deleted: one a caller set stays the caller's.
    dropLabelTexture();

    label->setText(newText);
    // A label without a usable font renders nothing and gets no texture.
    Font* font = label->getFont();
    if (font && font->isValid()) {
        texture = services->getMaterialManager()->createTextureFromImage(label.get(), false, true);
        labelTexture.reset(texture);
    }
    ownsTexture = false;
    if (localShaderOptions) {
        localShaderOptions->clearTexture("diffuse");
        if (texture) localShaderOptions->addTexture("diffuse", texture);
    }

    const double width = label->getWidth() * labelScale;
    const double height = label->getHeight() * labelScale;
    // A mesh given from outside (setMesh) is not ours to delete, nor one a script deleted.
    if (ownsMesh) delete mesh.get();
    Mesh* plane = new Mesh(0);
    mesh.reset(plane);
    ownsMesh = true;
    plane->createVPlane(width, height);
    bBox.set(width, height, 0);
    // Upright text: image rows run top down, texture coordinates bottom up.
    for (unsigned int i = 0; i < plane->getPolygonCount(); i++) plane->getPolygon(i)->flipUVY();
    if (useVertexBuffer) {
        if (Renderer* renderer = services->getRenderer()) renderer->createVertexBufferForMesh(plane);
    }
    bBoxRadius = width;
}

} // namespace Facet

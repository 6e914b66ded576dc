// Feeds arbitrary bytes to the scene file reader: the input is written to a file in a private
// temporary folder and loaded into a virtual scene without a renderer or materials. A refused file
// must leave the scene as it was; an accepted one must save, and the saved file must read back into
// as many meshes and custom entities with the same type names and properties.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FacetCamera.h"
#include "FacetScene.h"
#include "FacetSceneEntity.h"
#include "FacetSceneMesh.h"
#include "FuzzScratch.h"

namespace {

// A virtual scene (so no manager lists it) that owns everything the file gives it.
class FuzzScene : public Facet::Scene {
public:
    FuzzScene() : Facet::Scene(true) { ownsChildren = true; }
    // A deleted entity leaves every live scene's lists, this one's included: the list is taken out
    // before its entries are deleted.
    ~FuzzScene() override {
        std::vector<Facet::SceneEntity*> owned;
        owned.swap(customEntities);
        for (Facet::SceneEntity* entity : owned) delete entity;
    }
    size_t customCount() const { return customEntities.size(); }
    Facet::SceneEntity* custom(size_t index) const { return customEntities[index]; }
};

bool sameProperties(const Facet::Entity* a, const Facet::Entity* b) {
    if (a->entityProps.size() != b->entityProps.size()) return false;
    for (size_t i = 0; i < a->entityProps.size(); i++) {
        if (!(a->entityProps[i].propName == b->entityProps[i].propName) ||
            !(a->entityProps[i].propValue == b->entityProps[i].propValue))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = FacetFuzz::scratchPath("input.scene");
    const std::string output = FacetFuzz::scratchPath("output.scene");
    if (!FacetFuzz::writeScratchFile(input, data, size)) return 0;

    FuzzScene scene;
    if (!scene.loadScene(input.c_str())) {
        if (scene.getNumEntities() != 0 || scene.getNumStaticGeometry() != 0 || scene.customCount() != 0 ||
            !scene.getDefaultCamera()->entityProps.empty() || scene.ambientColor.r != 0)
            std::abort();
        return 0;
    }
    if (scene.getNumEntities() != scene.getNumStaticGeometry()) std::abort();

    // Whatever the reader accepted, the writer can write and the reader read back.
    if (!scene.saveScene(output.c_str())) std::abort();
    FuzzScene copy;
    if (!copy.loadScene(output.c_str())) std::abort();
    if (copy.getNumStaticGeometry() != scene.getNumStaticGeometry() ||
        copy.customCount() != scene.customCount())
        std::abort();
    for (int i = 0; i < scene.getNumStaticGeometry(); i++) {
        if (!sameProperties(scene.getStaticGeometry(i), copy.getStaticGeometry(i))) std::abort();
    }
    for (size_t i = 0; i < scene.customCount(); i++) {
        if (!(scene.custom(i)->custEntityType == copy.custom(i)->custEntityType) ||
            !sameProperties(scene.custom(i), copy.custom(i)))
            std::abort();
    }
    return 0;
}

// What a script may delete through the library while something else still holds it: a texture, a cube
// map, a material, a shader, a font or a mesh. The holder forgets it and goes on as if it had none; it
// never draws with, hands out, or deletes again the freed object. Every step is a script's call.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include <lua.hpp>

#include "FacetMesh.h"
#include "FacetRenderer.h"
#include "FacetSceneMesh.h"
#include "FacetVertexBuffer.h"
#include "LuaLibraryTest.h"
#include "NearMatchers.h"
#include "SoundProbe.h"
#include "TestFolder.h"
#include "TestImages.h"

namespace {

// A game's working folder (a picture, a font file that is no font, the default texture and a
// material file with a fixed-function shader of its own) and the helpers its scripts use.
class FacetLUADeletionTest : public FacetTest::LuaLibraryTest<> {
protected:
    FacetLUADeletionTest() : LuaLibraryTest("Facetcore") {
        folder.writeFile("spark.png", FacetTest::kOnePixelPng);
        folder.writeFile("default/default.png", FacetTest::kOnePixelPng);
        folder.writeFile("sans.ttf", "not a font");
        folder.writeFile("media/material/basic.mat", R"(<material>
  <materials>
    <material name="Owned"><shader type="fixed"/></material>
  </materials>
</material>
)");
    }

    void SetUp() override {
        LuaLibraryTest::SetUp();
        ASSERT_EQ("", run(R"(
            F = Facetcore
            services = F.CoreServices_getInstance()
            core = F.CoreServices_getCore(services)
            materials = F.CoreServices_getMaterialManager(services)
            resources = F.CoreServices_getResourceManager(services)
            fonts = F.CoreServices_getFontManager(services)
            zero = F.Vector3(0, 0, 0)
            up = F.Vector3(0, 1, 0)
            function frame() F.Core_Update(core) end
            -- A material of that name (as a resource too) with a fixed-function shader, the script's,
            -- and its binding.
            function fixedMaterial(name)
                local shader = F.FixedShader()
                local material = F.Material(name)
                F.Resource_setResourceName(material, name)
                F.Material_addShader(material, shader, F.Shader_createBinding(shader))
                return material, shader
            end
        )"));
    }
    void TearDown() override {
        EXPECT_EQ("", run("F.delete_Vector3(zero); F.delete_Vector3(up)"));
        LuaLibraryTest::TearDown();
    }

    // The address a global of the script holds.
    const void* global(const char* name) {
        lua_getglobal(L, name);
        const void* address = lua_topointer(L, -1);
        lua_pop(L, 1);
        return address;
    }
    // Whether a renderer call since the last clearCalls carried that address.
    bool drawnWith(const void* address) const {
        for (const FacetTest::RendererCall& call : renderer.calls) {
            if (address && call.object == address) return true;
        }
        return false;
    }

    FacetTest::TestFolder folder;
};

} // namespace

TEST_F(FacetLUADeletionTest, HoldersForgetWhatAScriptDeletedAndGoOnWithout) {
    // hold makes the holder and sets gone to what the script deletes in drop; use then works the
    // holder (during it neither gone nor unused may reach the renderer), after goes on with it, and
    // forgotten must hold. done deletes what the script still has; the services delete the rest.
    struct Case {
        const char* name;
        const char* hold;
        const char* drop;
        const char* use;
        const char* after;
        const char* forgotten;
        const char* done;
        std::function<bool()> check;
    };
    const Case cases[] = {
        {"a screen particle emitter's texture, shared with an image",
         R"(screen = F.Screen(); image = F.ScreenImage("spark.png")
            emitter = F.ScreenParticleEmitter("spark.png", screen, 0, 0, 1, 10, up, zero, zero, zero)
            gone = F.ScreenMesh_getTexture(image))",
         "F.delete_ScreenImage(image); F.delete_Texture(gone)",
         "F.ParticleEmitter_setParticleCount(F.ScreenParticleEmitter_getEmitter(emitter), 30); frame()", "",
         "F.ScreenMesh_getTexture(F.Screen_getChild(screen, F.Screen_getNumChildren(screen) - 1)) == nil",
         "F.delete_ScreenParticleEmitter(emitter); F.delete_Screen(screen)", nullptr},
        {"a scene particle emitter's material",
         R"(scene = F.Scene(); gone, shader = fixedMaterial("spark"); F.ResourceManager_addResource(resources, gone)
            emitter = F.SceneParticleEmitter("spark", scene, 0, 0, 1, 10, up, zero, zero, zero))",
         "F.delete_Material(gone)",
         "F.ParticleEmitter_setParticleCount(F.SceneParticleEmitter_getEmitter(emitter), 30); frame()", "",
         "F.SceneMesh_getMaterial(F.Scene_getEntity(scene, 0)) == nil and "
         "F.SceneMesh_getMaterial(F.Scene_getEntity(scene, F.Scene_getNumEntities(scene) - 1)) == nil",
         "F.delete_SceneParticleEmitter(emitter); F.delete_Scene(scene); F.delete_FixedShader(shader)",
         nullptr},
        {"a scene particle emitter's mesh",
         R"(scene = F.Scene(); gone = F.Mesh(1)
            emitter = F.SceneParticleEmitter("none", scene, 1, 0, 1, 10, up, zero, zero, zero, gone))",
         "F.delete_Mesh(gone)",
         "F.ParticleEmitter_setParticleCount(F.SceneParticleEmitter_getEmitter(emitter), 30); frame()", "",
         "F.SceneMesh_getMesh(F.Scene_getEntity(scene, 0)) == nil and "
         "F.SceneMesh_getMesh(F.Scene_getEntity(scene, F.Scene_getNumEntities(scene) - 1)) == nil",
         "F.delete_SceneParticleEmitter(emitter); F.delete_Scene(scene)", nullptr},
        {"a scene mesh's mesh, given with setMesh",
         R"(scene = F.Scene(); box = F.ScenePrimitive(0, 1, 1, 1); own = F.SceneMesh_getMesh(box)
            gone = F.Mesh(0); F.SceneMesh_setMesh(box, gone); F.Scene_addEntity(scene, box))",
         "F.delete_Mesh(gone)", "frame()", "", "F.SceneMesh_getMesh(box) == nil",
         "F.delete_ScenePrimitive(box); F.delete_Scene(scene); F.delete_Mesh(own)", nullptr},
        {"a scene mesh's material",
         R"(scene = F.Scene(); box = F.ScenePrimitive(0, 1, 1, 1); gone, shader = fixedMaterial("mine")
            F.SceneMesh_setMaterial(box, gone); F.Scene_addEntity(scene, box))",
         "F.delete_Material(gone)", "frame()", "", "F.SceneMesh_getMaterial(box) == nil",
         "F.delete_ScenePrimitive(box); F.delete_Scene(scene); F.delete_FixedShader(shader)", nullptr},
        {"a scene mesh's material's shader",
         R"(scene = F.Scene(); box = F.ScenePrimitive(0, 1, 1, 1); unused, gone = fixedMaterial("mine")
            F.SceneMesh_setMaterial(box, unused); F.Scene_addEntity(scene, box))",
         "F.delete_Shader(gone)", "frame()", "",
         "F.SceneMesh_getMaterial(box) == nil and F.SceneMesh_getLocalShaderOptions(box) == nil and "
         "F.Material_getShader(unused, 0) == nil and F.Material_getNumShaders(unused) == 1",
         "F.delete_ScenePrimitive(box); F.delete_Scene(scene); F.delete_Material(unused)", nullptr},
        {"a material's own shader, made for its shader reference",
         R"(F.ResourceManager_addDirResource(resources, "media/material", false)
            material = F.ResourceManager_getResource(resources, 1, "Owned"); gone = F.Material_getShader(material, 0)
            scene = F.Scene(); box = F.ScenePrimitive(0, 1, 1, 1); F.Scene_addEntity(scene, box))",
         "F.delete_Shader(gone)", R"(F.SceneMesh_setMaterialByName(box, "Owned"); frame())", "",
         "F.Material_getShader(material, 0) == nil and F.SceneMesh_getMaterial(box) == nil",
         "F.delete_ScenePrimitive(box); F.delete_Scene(scene)", nullptr},
        {"a camera's post filter material",
         R"(scene = F.Scene(); camera = F.Scene_getDefaultCamera(scene); gone, shader = fixedMaterial("filter")
            F.Camera_createPostFilter(camera, gone))",
         "F.delete_Material(gone)", "F.Camera_drawFilter(camera); frame()", "",
         "F.Camera_getScreenShaderMaterial(camera) == nil",
         "F.delete_Scene(scene); F.delete_FixedShader(shader)", nullptr},
        {"a screen's filter material",
         R"(screen = F.Screen(); gone, shader = fixedMaterial("tint"); F.ResourceManager_addResource(resources, gone)
            F.Screen_setScreenShader(screen, "tint"))",
         "F.delete_Material(gone)", "F.Screen_drawFilter(screen); frame()", "",
         "F.Screen_getScreenShaderMaterial(screen) == nil",
         "F.delete_Screen(screen); F.delete_FixedShader(shader)", nullptr},
        {"a spot light's shadow map, enabled again afterwards",
         R"(scene = F.Scene(); light = F.SceneLight(1, scene, 1); F.Scene_addLight(scene, light)
            F.SceneLight_enableShadows(light, true, 256); gone = F.SceneLight_getZBufferTexture(light))",
         "F.delete_Texture(gone)", "frame(); forgottenAtOnce = F.SceneLight_getZBufferTexture(light) == nil",
         "F.SceneLight_enableShadows(light, true, 256); frame()",
         "forgottenAtOnce and F.SceneLight_getZBufferTexture(light) ~= nil",
         "F.Scene_removeLight(scene, light); F.delete_SceneLight(light); F.delete_Scene(scene)", nullptr},
        {"the resource manager's default texture, shown for a missing picture",
         R"(F.ResourceManager_addDirResource(resources, "default", true)
            image = F.ScreenImage("missing.png"); gone = F.ScreenMesh_getTexture(image)
            assert(F.ResourceManager_getResource(resources, 0, "no_such.png") == gone, "not the default texture")
            box = F.ScenePrimitive(0, 1, 1, 1))",
         "F.delete_Texture(gone)",
         R"(F.SceneMesh_setMaterialByName(box, "Lit"); F.MaterialManager_reloadPrograms(materials))", "",
         R"(F.ResourceManager_getResource(resources, 0, "default.png") == nil and F.ScreenMesh_getTexture(image) == nil
            and F.ResourceManager_getResource(resources, 0, "no_such.png") == nil)",
         "F.delete_ScreenImage(image); F.delete_ScenePrimitive(box)", nullptr},
        {"the resource manager's material",
         R"(gone, shader = fixedMaterial("Lit"); F.ResourceManager_addResource(resources, gone)
            box = F.ScenePrimitive(0, 1, 1, 1))",
         "F.delete_Material(gone)", R"(F.SceneMesh_setMaterialByName(box, "Lit"))", "",
         R"(F.ResourceManager_getResource(resources, 1, "Lit") == nil and F.SceneMesh_getMaterial(box) == nil)",
         "F.delete_ScenePrimitive(box); F.delete_FixedShader(shader)", nullptr},
        {"the resource manager's shader, reloaded on a reload key",
         R"(gone = F.FixedShader(); F.ResourceManager_addResource(resources, gone))",
         "F.delete_FixedShader(gone)", "F.MaterialManager_reloadPrograms(materials)", "",
         R"(F.ResourceManager_getResource(resources, 2, "") == nil)", "", nullptr},
        {"the resource manager's cube map",
         R"(face = F.MaterialManager_createNewTexture(materials, 2, 2)
            gone = F.Cubemap(face, face, face, face, face, face); F.ResourceManager_addResource(resources, gone))",
         "F.delete_Cubemap(gone)", "", "", R"(F.ResourceManager_getResource(resources, 6, "") == nil)",
         "F.MaterialManager_deleteTexture(materials, face)", nullptr},
        {"the material manager's shader",
         "gone = F.FixedShader(); F.MaterialManager_registerShader(materials, gone)",
         "F.delete_FixedShader(gone)", "", "", "F.MaterialManager_getShaderByIndex(materials, 0) == nil", "",
         nullptr},
        {"the font manager's font, drawn by a label",
         R"(F.FontManager_registerFont(fonts, "sans", "sans.ttf"); gone = F.FontManager_getFontByName(fonts, "sans")
            label = F.ScreenLabel("hi", 12, "sans"))",
         "F.delete_Font(gone)",
         R"(F.ScreenLabel_setText(label, "again"); later = F.ScreenLabel("new", 12, "sans"))", "",
         R"(F.Label_getFont(F.ScreenLabel_getLabel(label)) == nil and F.Label_getFont(F.ScreenLabel_getLabel(later)) == nil
            and F.FontManager_getFontByName(fonts, "sans") == nil)",
         "F.delete_ScreenLabel(label); F.delete_ScreenLabel(later)", nullptr},
        {"a label's font, the script's own",
         R"(gone = F.Font("sans.ttf"); label = F.Label(gone, "hi", 12, 0))", "F.delete_Font(gone)",
         R"(F.Label_setText(label, "again"))", "", "F.Label_getFont(label) == nil", "F.delete_Label(label)",
         nullptr},
        {"a light record's shadow map, given to the renderer",
         R"(gone = F.MaterialManager_createNewTexture(materials, 2, 2); white = F.Color(); placement = F.Matrix4()
            drawing = F.CoreServices_getRenderer(services); F.Renderer_clearLights(drawing)
            F.Renderer_addLight(drawing, 0, zero, up, 1, white, white, 1, 0, 0, 1, 40, 1,
                                true, placement, gone))",
         "F.delete_Texture(gone)", "", "", "true", "F.delete_Color(white); F.delete_Matrix4(placement)",
         [&] { return renderer.spotLights.size() == 1 && !renderer.spotLights[0].shadowMapTexture; }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ("", run("gone = nil; unused = nil"));
        ASSERT_EQ("", run(c.hold));
        const void* gone = global("gone");
        const void* unused = global("unused");
        ASSERT_NE(gone, nullptr);
        ASSERT_EQ("", run(c.drop));
        renderer.clearCalls();
        ASSERT_EQ("", run(c.use));
        EXPECT_FALSE(drawnWith(gone)) << "drawn with the deleted object";
        EXPECT_FALSE(drawnWith(unused)) << "drawn with what held the deleted object";
        ASSERT_EQ("", run(c.after));
        EXPECT_EQ(1, number(std::string("(") + c.forgotten + ") and 1 or 0"));
        if (c.check) {
            EXPECT_TRUE(c.check());
        }
        ASSERT_EQ("", run(c.done));
    }
}

namespace {

// What the renderer's createVertexBufferForMesh does, which the recording renderer leaves out: a
// buffer the mesh owns.
int rendererMadeBuffer(lua_State* L) {
    static_cast<Facet::Mesh*>(const_cast<void*>(lua_topointer(L, 1)))->setVertexBuffer(new Facet::VertexBuffer());
    return 0;
}

} // namespace

// What a holder hands out stays its own: a script's deletion of it is a Lua error that names the
// owner and the script's line, and the holder then goes on working and deletes it itself.
TEST_F(FacetLUADeletionTest, AScriptCannotDeleteWhatAHolderHandsOut) {
    lua_register(L, "rendererMadeBuffer", rendererMadeBuffer);
    // hold makes the holder as a game would and sets held to what it hands out; drop is one line
    // that deletes held; use works the holder afterwards, and done deletes what the script made.
    struct Case {
        const char* hold;
        const char* drop;
        const char* reason;
        const char* use;
        const char* done;
    };
    const Case cases[] = {
        {"holder = F.Mesh(0); F.Mesh_createBox(holder, 1, 2, 3); held = F.Mesh_getPolygon(holder, 2)",
         "F.delete_Polygon(held)", "the polygon belongs to the Mesh that holds it, which deletes it",
         "F.Mesh_calculateNormals(holder); assert(F.Mesh_getPolygon(holder, 2) == held)",
         "F.delete_Mesh(holder)"},
        {R"(flat = F.FixedShader(); F.Resource_setResourceName(flat, "flat")
            F.ResourceManager_addResource(resources, flat)
            holder = F.MaterialManager_createMaterial(materials, "made", "flat")
            held = F.Material_getShaderBinding(holder, 0))",
         "F.delete_ShaderBinding(held)", "the shader binding belongs to the Material that holds it, which deletes it",
         "F.Material_clearShaders(holder)", "F.delete_Material(holder); F.delete_FixedShader(flat)"},
        {R"(holder = F.ScenePrimitive(0, 1, 1, 1); material, shader = fixedMaterial("local")
            F.SceneMesh_setMaterial(holder, material); held = F.SceneMesh_getLocalShaderOptions(holder))",
         "F.delete_ShaderBinding(held)", "the shader binding belongs to the SceneMesh that holds it, which deletes it",
         "F.SceneMesh_clearMaterial(holder)",
         "F.delete_ScenePrimitive(holder); F.delete_Material(material); F.delete_FixedShader(shader)"},
        {R"(holder = F.SceneLabel("sans", "hi", 12, 1, 0); held = F.SceneLabel_getLabel(holder))",
         "F.delete_Label(held)", "the label belongs to the SceneLabel that holds it, which deletes it",
         R"(F.SceneLabel_setText(holder, "again"))", "F.delete_SceneLabel(holder)"},
        {R"(holder = F.ScreenLabel("hi", 12, "sans"); held = F.ScreenLabel_getLabel(holder))",
         "F.delete_Label(held)", "the label belongs to the ScreenLabel that holds it, which deletes it",
         R"(F.ScreenLabel_setText(holder, "again"))", "F.delete_ScreenLabel(holder)"},
        // Through the delete_ of the label's base class, which its address also serves.
        {R"(holder = F.ScreenLabel("hi", 12, "sans"); held = F.ScreenLabel_getLabel(holder))",
         "F.delete_Image(held)", "the label belongs to the ScreenLabel that holds it, which deletes it",
         R"(F.ScreenLabel_setText(holder, "again"))", "F.delete_ScreenLabel(holder)"},
        {R"(holder = F.SceneLabel("sans", "hi", 12, 1, 0); held = F.SceneLabel_getLabel(holder))",
         "F.delete_Image(held)", "the label belongs to the SceneLabel that holds it, which deletes it",
         R"(F.SceneLabel_setText(holder, "again"))", "F.delete_SceneLabel(holder)"},
        {"holder = F.ScreenShape(1, 10, 10); held = F.ScreenMesh_getMesh(holder)", "F.delete_Mesh(held)",
         "the mesh belongs to the ScreenMesh that draws it, which deletes it; to share it, that ScreenMesh "
         "gives it up first with ScreenMesh_set_ownsMesh(false)",
         "F.ScreenShape_setShapeSize(holder, 20, 20)", "F.delete_ScreenShape(holder)"},
        {R"(mesh = F.Mesh(0); F.Mesh_createBox(mesh, 1, 1, 1); holder = F.SceneMesh_SceneMeshFromMesh(mesh)
            held = F.SceneMesh_getMesh(holder))",
         "F.delete_Mesh(held)",
         "the mesh belongs to the SceneMesh that draws it, which deletes it; to share it, that SceneMesh "
         "gives it up first with SceneMesh_set_ownsMesh(false)",
         "F.SceneMesh_renderMeshLocally(holder); assert(F.SceneMesh_getMesh(holder) == held)",
         "F.delete_SceneMesh(holder)"},
        {R"(holder = F.SceneSound("missing.wav", 1, 10); held = F.SceneSound_getSound(holder))",
         "F.delete_Sound(held)", "the sound belongs to the SceneSound that holds it, which deletes it",
         "F.SceneSound_Update(holder)", "F.delete_SceneSound(holder)"},
        {R"(holder = F.ScreenSound("missing.wav", 1, 10); held = F.ScreenSound_getSound(holder))",
         "F.delete_Sound(held)", "the sound belongs to the ScreenSound that holds it, which deletes it",
         "F.ScreenSound_Update(holder)", "F.delete_ScreenSound(holder)"},
        {R"(mesh = F.Mesh(0); F.Mesh_createBox(mesh, 1, 1, 1); holder = F.Mesh_getPolygon(mesh, 0)
            held = F.Polygon_getVertex(holder, 1))",
         "F.delete_Vertex(held)", "the vertex belongs to the Polygon that holds it, which deletes it",
         "F.Polygon_calculateNormal(holder)", "F.delete_Mesh(mesh)"},
        {"holder = F.Polygon(); held = F.Polygon_addVertex(holder, 1, 2, 3, 0, 1)", "F.delete_Vertex(held)",
         "the vertex belongs to the Polygon that holds it, which deletes it",
         "F.Polygon_addVertex(holder, 0, 0, 0, 0, 0); F.Polygon_calculateNormal(holder)",
         "F.delete_Polygon(holder)"},
        {R"(holder = F.Mesh(0); F.Mesh_createBox(holder, 1, 1, 1); rendererMadeBuffer(holder)
            held = F.Mesh_getVertexBuffer(holder))",
         "F.delete_VertexBuffer(held)", "the vertex buffer belongs to the Mesh that holds it, which deletes it",
         "assert(F.Mesh_hasVertexBuffer(holder))", "F.delete_Mesh(holder)"},
        {R"(screen = F.Screen()
            holder = F.ScreenParticleEmitter("none.png", screen, 0, 0, 1, 10, up, zero, zero, zero)
            held = F.ScreenParticleEmitter_getEmitter(holder))",
         "F.delete_ParticleEmitter(held)",
         "the particle emitter is the emitter part of the ScreenParticleEmitter that holds it, which deletes "
         "it with itself; delete that ScreenParticleEmitter instead",
         "F.ParticleEmitter_setParticleCount(held, 20); frame()",
         "F.delete_ScreenParticleEmitter(holder); F.delete_Screen(screen)"},
        {R"(scene = F.Scene()
            holder = F.SceneParticleEmitter("none", scene, 0, 0, 1, 10, up, zero, zero, zero)
            held = F.SceneParticleEmitter_getEmitter(holder))",
         "F.delete_ParticleEmitter(held)",
         "the particle emitter is the emitter part of the SceneParticleEmitter that holds it, which deletes "
         "it with itself; delete that SceneParticleEmitter instead",
         "F.ParticleEmitter_setParticleCount(held, 20); frame()",
         "F.delete_SceneParticleEmitter(holder); F.delete_Scene(scene)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop + std::string(" after ") + c.hold);
        ASSERT_EQ("", run(c.hold));
        const std::string drop = c.drop;
        const std::string deleteKey = drop.substr(2, drop.find('(') - 2);
        EXPECT_EQ("[string \"" + std::string(c.drop) + "\"]:1: " + deleteKey + ": " + c.reason, run(c.drop));
        EXPECT_EQ("", run(c.use));
        EXPECT_EQ("", run(c.done));
    }
    // An emitter the script made on its own is the script's to delete, and so is a label, through
    // its base class's delete_ too.
    EXPECT_EQ("", run(R"(mesh = F.Mesh(0)
                         mine = F.ParticleEmitter("spark.png", mesh, 0, 0, 1, 10, up, zero, zero, zero)
                         F.delete_ParticleEmitter(mine); F.delete_Mesh(mesh))"));
    EXPECT_EQ("", run(R"(font = F.Font("sans.ttf"); F.delete_Image(F.Label(font, "mine", 12, 0)); F.delete_Font(font))"));
}

// An object that an owner deletes itself is handed to no second owner, nor twice to the same one: the
// handover is a Lua error that names the owner, and both owners then delete cleanly. A screen or scene
// mesh shares its mesh once it gave it up; so does every scene mesh that made or read its own mesh (a
// primitive, a mesh file, a label).
TEST_F(FacetLUADeletionTest, AnOwnedObjectIsHandedToOneOwnerOnce) {
    lua_register(L, "rendererMadeBuffer", rendererMadeBuffer);
    // A material file's material with a render target, which its shader's binding reads.
    folder.writeFile("media/targets/glow.mat", R"(<material>
  <materials>
    <material name="Glow">
      <rendertargets><rendertarget id="glow" width="4" height="4"/></rendertargets>
      <shader type="fixed"><targettextures><targettexture id="glow" name="glowMap" mode="in"/></targettextures></shader>
    </material>
  </materials>
</material>
)");
    ASSERT_EQ("", run(R"(
        flat = F.FixedShader(); F.Resource_setResourceName(flat, "flat")
        F.ResourceManager_addResource(resources, flat)
        F.ResourceManager_addDirResource(resources, "media/targets", false)
        glow = F.ResourceManager_getResource(resources, 1, "Glow")
        glowBinding = F.Material_getShaderBinding(glow, 0)
        target = F.Material_getShaderRenderTarget(glow, 0)
        targetBinding = F.ShaderBinding_getRenderTargetBinding(glowBinding, 0)
    )"));
    // hold makes the owners; hand is one line that hands the object over again.
    struct Case {
        const char* hold;
        const char* hand;
        const char* reason;
        const char* done;
    };
    const char* polygonReason = "the polygon belongs to the Mesh that holds it, which deletes it";
    const char* bufferReason = "the vertex buffer belongs to the Mesh that holds it, which deletes it";
    const char* bindingReason = "the shader binding belongs to the Material that holds it, which deletes it";
    const char* screenMeshReason =
        "the mesh belongs to the ScreenMesh that draws it, which deletes it; to share "
        "it, that ScreenMesh gives it up first with ScreenMesh_set_ownsMesh(false)";
    const char* sceneMeshReason =
        "the mesh belongs to the SceneMesh that draws it, which deletes it; to share "
        "it, that SceneMesh gives it up first with SceneMesh_set_ownsMesh(false)";
    const char* targetReason = "the render target belongs to the Material that holds it, which deletes it";
    const char* targetBindingReason =
        "the render target binding belongs to the ShaderBinding that holds it, which deletes it";
    const Case cases[] = {
        {"p = F.Polygon(); a = F.Mesh(0); b = F.Mesh(0); F.Mesh_addPolygon(a, p)", "F.Mesh_addPolygon(b, p)",
         polygonReason, "F.delete_Mesh(a); F.delete_Mesh(b)"},
        {"p = F.Polygon(); a = F.Mesh(0); F.Mesh_addPolygon(a, p)", "F.Mesh_addPolygon(a, p)", polygonReason,
         "F.delete_Mesh(a)"},
        {"a = F.Mesh(0); b = F.Mesh(0); rendererMadeBuffer(a); buffer = F.Mesh_getVertexBuffer(a)",
         "F.Mesh_setVertexBuffer(b, buffer)", bufferReason, "F.delete_Mesh(a); F.delete_Mesh(b)"},
        {"a = F.Mesh(0); rendererMadeBuffer(a); buffer = F.Mesh_getVertexBuffer(a)",
         "F.Mesh_setVertexBuffer(a, buffer)", bufferReason, "F.delete_Mesh(a)"},
        {R"(m1 = F.MaterialManager_createMaterial(materials, "one", "flat"); m2 = F.Material("two")
            binding = F.Material_getShaderBinding(m1, 0))",
         "F.Material_addShader(m2, flat, binding)", bindingReason, "F.delete_Material(m1); F.delete_Material(m2)"},
        {R"(m1 = F.Material("one"); m2 = F.Material("two"); binding = F.Shader_createBinding(flat)
            F.Material_addShader(m1, flat, binding))",
         "F.Material_addShader(m2, flat, binding)", bindingReason, "F.delete_Material(m1); F.delete_Material(m2)"},
        {R"(m1 = F.Material("one"); binding = F.Shader_createBinding(flat); F.Material_addShader(m1, flat, binding))",
         "F.Material_addShader(m1, flat, binding)", bindingReason, "F.delete_Material(m1)"},
        {"mesh = F.Mesh(0); first = F.ScreenMesh(mesh)", "second = F.ScreenMesh(mesh)", screenMeshReason,
         // Shared the way the message says: the second screen mesh owns the mesh from then on.
         "F.ScreenMesh_set_ownsMesh(first, false); second = F.ScreenMesh(mesh); F.delete_ScreenMesh(first); "
         "F.delete_ScreenMesh(second)"},
        {"mesh = F.Mesh(0); first = F.SceneMesh_SceneMeshFromMesh(mesh)",
         "other = F.SceneMesh_SceneMeshFromMesh(mesh)", sceneMeshReason,
         "F.SceneMesh_set_ownsMesh(first, false); second = F.SceneMesh_SceneMeshFromMesh(mesh); "
         "F.delete_SceneMesh(second); F.delete_SceneMesh(first)"},
        {"mesh = F.Mesh(0); first = F.ScreenMesh(mesh)", "other = F.SceneMesh_SceneMeshFromMesh(mesh)",
         screenMeshReason,
         "F.ScreenMesh_set_ownsMesh(first, false); second = F.SceneMesh_SceneMeshFromMesh(mesh); "
         "F.delete_ScreenMesh(first); F.delete_SceneMesh(second)"},
        {"mesh = F.Mesh(0); first = F.SceneMesh_SceneMeshFromMesh(mesh)", "second = F.ScreenMesh(mesh)",
         sceneMeshReason,
         "F.SceneMesh_set_ownsMesh(first, false); second = F.ScreenMesh(mesh); F.delete_SceneMesh(first); "
         "F.delete_ScreenMesh(second)"},
        // The mesh a scene mesh made or read itself. A second owner that took it would be deleted last.
        {"first = F.ScenePrimitive(0, 1, 1, 1); mesh = F.SceneMesh_getMesh(first)", "other = F.ScreenMesh(mesh)",
         sceneMeshReason, "F.delete_ScenePrimitive(first); if other then F.delete_ScreenMesh(other) end; other = nil"},
        {R"(first = F.SceneMesh("missing.mesh"); mesh = F.SceneMesh_getMesh(first))", "other = F.ScreenMesh(mesh)",
         sceneMeshReason, "F.delete_SceneMesh(first); if other then F.delete_ScreenMesh(other) end; other = nil"},
        {R"(first = F.SceneLabel("sans", "hi", 12, 1, 0); mesh = F.SceneMesh_getMesh(first))",
         "other = F.ScreenMesh(mesh)", sceneMeshReason,
         "F.delete_SceneLabel(first); if other then F.delete_ScreenMesh(other) end; other = nil"},
        {"first = F.ScenePrimitive(0, 1, 1, 1); mesh = F.SceneMesh_getMesh(first)",
         "other = F.SceneMesh_SceneMeshFromMesh(mesh)", sceneMeshReason,
         "F.delete_ScenePrimitive(first); if other then F.delete_SceneMesh(other) end; other = nil"},
        // A material's render target, and its binding's link to it.
        {R"(m2 = F.Material("other"))", "F.Material_addShaderRenderTarget(m2, target)", targetReason,
         "F.delete_Material(m2)"},
        {"", "F.Material_addShaderRenderTarget(glow, target)", targetReason, ""},
        {"mine = F.Shader_createBinding(flat)", "F.ShaderBinding_addRenderTargetBinding(mine, targetBinding)",
         targetBindingReason, "F.delete_ShaderBinding(mine)"},
        {"", "F.ShaderBinding_addRenderTargetBinding(glowBinding, targetBinding)", targetBindingReason, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hand + std::string(" after ") + c.hold);
        ASSERT_EQ("", run(c.hold));
        const std::string hand = c.hand;
        const size_t name = hand.find("F.") + 2;
        const std::string key = hand.substr(name, hand.find('(') - name);
        // The error names the script's line (after the chunk's name, which Lua shortens).
        const std::string error = run(c.hand);
        const size_t line = error.find("\"]:1: ");
        EXPECT_EQ(key + ": " + c.reason, line == std::string::npos ? error : error.substr(line + 6));
        EXPECT_EQ("", run(c.done));
    }
    // The render target's texture is the renderer's; the services delete the material with its records.
    EXPECT_EQ("", run("F.Renderer_destroyTexture(F.CoreServices_getRenderer(services), "
                      "F.FixedShaderBinding_getDiffuseTexture(glowBinding)); frame(); F.delete_FixedShader(flat)"));
}

// A scene mesh's getter notes the mesh it owns and leaves that note as it stands on every later call; the
// mesh is noted for its owner again once it had another, and for a new scene mesh at the address of one
// that is gone.
TEST_F(FacetLUADeletionTest, AMeshReadAgainIsRefusedForTheOwnerItHasNow) {
    const std::string sceneMeshReason =
        ": the mesh belongs to the SceneMesh that draws it, which deletes it; to share it, that SceneMesh gives "
        "it up first with SceneMesh_set_ownsMesh(false)";
    // The error without the script's line, which Lua puts before it.
    auto errorOf = [this](const std::string& code) {
        const std::string error = run(code);
        const size_t line = error.find("\"]:1: ");
        return line == std::string::npos ? error : error.substr(line + 6);
    };
    ASSERT_EQ("", run("first = F.ScenePrimitive(0, 1, 1, 1); for i = 1, 3 do mesh = F.SceneMesh_getMesh(first) end"));
    EXPECT_EQ("ScreenMesh" + sceneMeshReason, errorOf("other = F.ScreenMesh(mesh)"));
    // Given up to a screen mesh, which gives it up in turn, and taken back.
    ASSERT_EQ("", run(R"(
        F.SceneMesh_set_ownsMesh(first, false)
        other = F.ScreenMesh(mesh); F.ScreenMesh_set_ownsMesh(other, false); F.delete_ScreenMesh(other)
        F.SceneMesh_set_ownsMesh(first, true)
        for i = 1, 3 do F.SceneMesh_getMesh(first) end
    )"));
    EXPECT_EQ("SceneMesh_SceneMeshFromMesh" + sceneMeshReason, errorOf("other = F.SceneMesh_SceneMeshFromMesh(mesh)"));
    EXPECT_EQ("", run("F.delete_ScenePrimitive(first)"));

    // The owner that took the mesh gives it up and is gone; a new scene mesh at its address takes it.
    ASSERT_EQ("", run("mesh = F.Mesh(0); gone = F.SceneMesh_SceneMeshFromMesh(mesh); "
                      "F.SceneMesh_set_ownsMesh(gone, false)"));
    lua_getglobal(L, "gone");
    auto* place = static_cast<Facet::SceneMesh*>(const_cast<void*>(lua_topointer(L, -1)));
    lua_getglobal(L, "mesh");
    auto* mesh = static_cast<Facet::Mesh*>(const_cast<void*>(lua_topointer(L, -1)));
    lua_pop(L, 2);
    place->~SceneMesh();
    new (place) Facet::SceneMesh(mesh);
    ASSERT_EQ("", run("F.SceneMesh_getMesh(gone)"));
    EXPECT_EQ("ScreenMesh" + sceneMeshReason, errorOf("other = F.ScreenMesh(mesh)"));
    EXPECT_EQ("", run("F.delete_SceneMesh(gone)"));
}

// A screen or scene mesh that sets ownsMesh again takes its mesh back, a takeover like any other: refused,
// naming the owner, while another owner owns the mesh; otherwise noted, so that the script's deletion of
// the mesh and its handover to a second owner are refused until the owner gives it up again. Each case
// would end with two owners deleting one mesh if the refused step were taken.
TEST_F(FacetLUADeletionTest, AMeshTakenBackIsATakeover) {
    // hold leads up to the refused step; refused is one line; done deletes what is left, once each.
    struct Case {
        const char* name;
        const char* hold;
        const char* refused;
        const char* owner;
        const char* done;
    };
    const char* const shapeTakesBack =
        "holder = F.ScreenShape(1, 10, 10); F.ScreenMesh_set_ownsMesh(holder, false); "
        "mesh = F.ScreenMesh_getMesh(holder); F.ScreenMesh_set_ownsMesh(holder, true)";
    const char* const primitiveTakesBack =
        "holder = F.ScenePrimitive(0, 1, 1, 1); F.SceneMesh_set_ownsMesh(holder, false); "
        "mesh = F.SceneMesh_getMesh(holder); F.SceneMesh_set_ownsMesh(holder, true)";
    const Case cases[] = {
        // 1. Given up, read, taken back: a second owner is refused.
        {"a shape's mesh, to a screen mesh", shapeTakesBack, "other = F.ScreenMesh(mesh)", "ScreenMesh",
         "F.delete_ScreenShape(holder)"},
        {"a shape's mesh, to a scene mesh", shapeTakesBack, "other = F.SceneMesh_SceneMeshFromMesh(mesh)",
         "ScreenMesh", "F.delete_ScreenShape(holder)"},
        {"a primitive's mesh, to a screen mesh", primitiveTakesBack, "other = F.ScreenMesh(mesh)", "SceneMesh",
         "F.delete_ScenePrimitive(holder)"},
        // 2. Handed to T, which gives it up; S takes it back with no read since.
        {"screen meshes, taken back after the second gave it up",
         "mesh = F.Mesh(0); s = F.ScreenMesh(mesh); F.ScreenMesh_set_ownsMesh(s, false); t = F.ScreenMesh(mesh); "
         "F.ScreenMesh_set_ownsMesh(t, false); F.ScreenMesh_set_ownsMesh(s, true)",
         "other = F.ScreenMesh(mesh)", "ScreenMesh", "F.delete_ScreenMesh(t); F.delete_ScreenMesh(s)"},
        {"scene meshes, taken back after the second gave it up",
         "mesh = F.Mesh(0); s = F.SceneMesh_SceneMeshFromMesh(mesh); F.SceneMesh_set_ownsMesh(s, false); "
         "t = F.SceneMesh_SceneMeshFromMesh(mesh); F.SceneMesh_set_ownsMesh(t, false); "
         "F.SceneMesh_set_ownsMesh(s, true)",
         "other = F.SceneMesh_SceneMeshFromMesh(mesh)", "SceneMesh", "F.delete_SceneMesh(t); F.delete_SceneMesh(s)"},
        // 3. Taken back while the second owner owns it: the field stays cleared.
        {"screen meshes, taken back from the second",
         "mesh = F.Mesh(0); s = F.ScreenMesh(mesh); F.ScreenMesh_set_ownsMesh(s, false); t = F.ScreenMesh(mesh)",
         "F.ScreenMesh_set_ownsMesh(s, true)", "ScreenMesh",
         "assert(not F.ScreenMesh_get_ownsMesh(s)); F.delete_ScreenMesh(s); F.delete_ScreenMesh(t)"},
        {"scene meshes, taken back from the second",
         "mesh = F.Mesh(0); s = F.SceneMesh_SceneMeshFromMesh(mesh); F.SceneMesh_set_ownsMesh(s, false); "
         "t = F.SceneMesh_SceneMeshFromMesh(mesh)",
         "F.SceneMesh_set_ownsMesh(s, true)", "SceneMesh",
         "assert(not F.SceneMesh_get_ownsMesh(s)); F.delete_SceneMesh(t); F.delete_SceneMesh(s)"},
        {"a screen mesh's mesh, taken back from a scene mesh",
         "mesh = F.Mesh(0); s = F.ScreenMesh(mesh); F.ScreenMesh_set_ownsMesh(s, false); "
         "t = F.SceneMesh_SceneMeshFromMesh(mesh)",
         "F.ScreenMesh_set_ownsMesh(s, true)", "SceneMesh",
         "assert(not F.ScreenMesh_get_ownsMesh(s)); F.delete_ScreenMesh(s); F.delete_SceneMesh(t)"},
        {"a primitive's mesh, taken back from a screen mesh",
         "holder = F.ScenePrimitive(0, 1, 1, 1); F.SceneMesh_set_ownsMesh(holder, false); "
         "mesh = F.SceneMesh_getMesh(holder); t = F.ScreenMesh(mesh)",
         "F.SceneMesh_set_ownsMesh(holder, true)", "ScreenMesh",
         "assert(not F.SceneMesh_get_ownsMesh(holder)); F.delete_ScenePrimitive(holder); F.delete_ScreenMesh(t)"},
        // 4. Given up, read, taken back: the script's deletion and a second scene mesh are refused.
        {"a primitive's mesh, deleted", primitiveTakesBack, "F.delete_Mesh(mesh)", "SceneMesh",
         "F.delete_ScenePrimitive(holder)"},
        {"a primitive's mesh, to a scene mesh", primitiveTakesBack, "other = F.SceneMesh_SceneMeshFromMesh(mesh)",
         "SceneMesh", "F.delete_ScenePrimitive(holder)"},
        {"a shape's mesh, deleted", shapeTakesBack, "F.delete_Mesh(mesh)", "ScreenMesh",
         "F.delete_ScreenShape(holder)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ("", run("other = nil"));
        ASSERT_EQ("", run(c.hold));
        const std::string refused = c.refused;
        const size_t name = refused.find("F.") + 2;
        const std::string key = refused.substr(name, refused.find('(') - name);
        const std::string owner = c.owner;
        // The error names the script's line (after the chunk's name, which Lua shortens).
        const std::string error = run(c.refused);
        const size_t line = error.find("\"]:1: ");
        EXPECT_EQ(key + ": the mesh belongs to the " + owner + " that draws it, which deletes it; to share it, that " +
                      owner + " gives it up first with " + owner + "_set_ownsMesh(false)",
                  line == std::string::npos ? error : error.substr(line + 6));
        EXPECT_EQ(1, number("other == nil and 1 or 0")) << "a second owner was made";
        // The owners draw on; each mesh is deleted once, by its owner.
        ASSERT_EQ("", run("frame()"));
        EXPECT_EQ("", run(c.done));
    }
}

// Taking back a mesh that nobody owns is allowed, and the owner deletes it from then on; once it gives
// the mesh up again, the mesh is the script's to delete or to hand over. Set to false, set again while
// set, or with no mesh, ownsMesh is only written.
TEST_F(FacetLUADeletionTest, AMeshNobodyOwnsIsTakenBack) {
    // Each case leaves no mesh for the script to delete: the owners delete what they own.
    const char* const cases[] = {
        // Given up and taken back, never read.
        "holder = F.ScreenShape(1, 10, 10); F.ScreenMesh_set_ownsMesh(holder, false); "
        "F.ScreenMesh_set_ownsMesh(holder, true); F.ScreenMesh_set_ownsMesh(holder, true); frame(); "
        "F.delete_ScreenShape(holder)",
        "holder = F.ScenePrimitive(0, 1, 1, 1); F.SceneMesh_set_ownsMesh(holder, false); "
        "F.SceneMesh_set_ownsMesh(holder, true); F.SceneMesh_set_ownsMesh(holder, true); frame(); "
        "F.delete_ScenePrimitive(holder)",
        // Read, given up, taken back, given up again: the script deletes it, and the owner then draws nothing.
        "holder = F.ScenePrimitive(0, 1, 1, 1); mesh = F.SceneMesh_getMesh(holder); "
        "F.SceneMesh_set_ownsMesh(holder, false); F.SceneMesh_set_ownsMesh(holder, true); "
        "F.SceneMesh_set_ownsMesh(holder, false); F.SceneMesh_set_ownsMesh(holder, false); F.delete_Mesh(mesh); "
        "assert(F.SceneMesh_getMesh(holder) == nil); F.SceneMesh_set_ownsMesh(holder, true); frame(); "
        "F.delete_ScenePrimitive(holder)",
        "holder = F.ScreenShape(1, 10, 10); mesh = F.ScreenMesh_getMesh(holder); "
        "F.ScreenMesh_set_ownsMesh(holder, false); F.ScreenMesh_set_ownsMesh(holder, true); "
        "F.ScreenMesh_set_ownsMesh(holder, false); other = F.ScreenMesh(mesh); F.delete_ScreenShape(holder); "
        "F.delete_ScreenMesh(other)",
        // Handed on to a second owner, which gave it up and is gone: the first takes it back.
        "mesh = F.Mesh(0); s = F.ScreenMesh(mesh); F.ScreenMesh_set_ownsMesh(s, false); t = F.ScreenMesh(mesh); "
        "F.ScreenMesh_set_ownsMesh(t, false); F.delete_ScreenMesh(t); F.ScreenMesh_set_ownsMesh(s, true); frame(); "
        "F.delete_ScreenMesh(s)",
        "mesh = F.Mesh(0); s = F.SceneMesh_SceneMeshFromMesh(mesh); F.SceneMesh_set_ownsMesh(s, false); "
        "t = F.ScreenMesh(mesh); F.ScreenMesh_set_ownsMesh(t, false); F.delete_ScreenMesh(t); "
        "F.SceneMesh_set_ownsMesh(s, true); frame(); F.delete_SceneMesh(s)",
        // A second owner that took it deleted it with itself: the first draws nothing, and has nothing to
        // take back.
        "mesh = F.Mesh(0); s = F.SceneMesh_SceneMeshFromMesh(mesh); F.SceneMesh_set_ownsMesh(s, false); "
        "t = F.SceneMesh_SceneMeshFromMesh(mesh); F.delete_SceneMesh(t); F.SceneMesh_set_ownsMesh(s, true); "
        "assert(F.SceneMesh_getMesh(s) == nil and F.SceneMesh_get_ownsMesh(s)); frame(); F.delete_SceneMesh(s)",
    };
    for (const char* code : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ("", run(code));
    }
}

// Every billboard particle draws the one quad the engine keeps for the program's whole run, which a
// script reaches through a particle body's getMesh: no script may delete it or hand it to an owner, the
// body's own take-back included, and billboard emitters made later still draw it.
TEST_F(FacetLUADeletionTest, TheBillboardQuadIsNoScriptsToDeleteOrHandOver) {
    ASSERT_EQ("", run(R"(scene = F.Scene()
                         emitter = F.SceneParticleEmitter("none", scene, 0, 0, 1, 10, up, zero, zero, zero)
                         body = F.Scene_getEntity(scene, 0)
                         quad = F.SceneMesh_getMesh(body))"));
    const char* const refused[] = {"F.delete_Mesh(quad)", "F.SceneMesh_set_ownsMesh(body, true)",
                                   "other = F.ScreenMesh(quad)", "other = F.SceneMesh_SceneMeshFromMesh(quad)"};
    for (const std::string step : refused) {
        SCOPED_TRACE(step);
        const size_t name = step.find("F.") + 2;
        const std::string key = step.substr(name, step.find('(') - name);
        EXPECT_EQ("[string \"" + step + "\"]:1: " + key +
                      ": the mesh is the quad every billboard particle draws, which the engine keeps for the "
                      "program's whole run",
                  run(step));
        EXPECT_EQ(1, number("other == nil and not F.SceneMesh_get_ownsMesh(body) and 1 or 0"));
        EXPECT_EQ("", run("frame()"));
    }
    EXPECT_EQ("", run(R"(F.delete_SceneParticleEmitter(emitter)
                         emitter = F.SceneParticleEmitter("none", scene, 0, 0, 1, 10, up, zero, zero, zero)
                         assert(F.SceneMesh_getMesh(F.Scene_getEntity(scene, 0)) == quad)
                         frame(); F.delete_SceneParticleEmitter(emitter); F.delete_Scene(scene))"));
}

// The engine's own objects (the services, the core and its input object, the renderer, the services'
// managers and configuration store) are refused to a script's deletion while they run the game; a
// manager the script made itself is the script's.
TEST_F(FacetLUADeletionTest, TheEnginesOwnObjectsAreNotAScriptsToDelete) {
    struct Case {
        const char* object;
        const char* deleteKey;
        const char* reason;
        bool dispatcher = false;
    };
    // The dispatchers among them are refused through their base classes' delete_ too, which their
    // addresses also serve.
    const char* const dispatcherBases[] = {"delete_EventDispatcher", "delete_EventHandler"};
    const Case cases[] = {
        {"F.Core_getServices(core)", "delete_CoreServices",
         "the services are the engine's own, which the core deletes with itself", true},
        {"F.Core_getInput(core)", "delete_CoreInput", "the input object belongs to the core, which deletes it", true},
        {"F.CoreServices_getCore(services)", "delete_Core",
         "the core is the engine's own, which the application made and deletes", true},
        {"F.CoreServices_getRenderer(services)", "delete_Renderer",
         "the renderer belongs to the core, which keeps it for the program's whole run"},
        {"F.CoreServices_getConfig(services)", "delete_Config",
         "the configuration store belongs to the services, which keep it for the program's whole run"},
        {"F.CoreServices_getMaterialManager(services)", "delete_MaterialManager",
         "the material manager belongs to the services, which delete it"},
        {"F.CoreServices_getSceneManager(services)", "delete_SceneManager",
         "the scene manager belongs to the services, which delete it"},
        {"F.CoreServices_getScreenManager(services)", "delete_ScreenManager",
         "the screen manager belongs to the services, which delete it", true},
        {"F.CoreServices_getTimerManager(services)", "delete_TimerManager",
         "the timer manager belongs to the services, which delete it"},
        {"F.CoreServices_getTweenManager(services)", "delete_TweenManager",
         "the tween manager belongs to the services, which delete it"},
        {"F.CoreServices_getSoundManager(services)", "delete_SoundManager",
         "the sound manager belongs to the services, which delete it"},
        {"F.CoreServices_getResourceManager(services)", "delete_ResourceManager",
         "the resource manager belongs to the services, which delete it"},
        {"F.CoreServices_getFontManager(services)", "delete_FontManager",
         "the font manager belongs to the services, which delete it"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ("", run(std::string("held = ") + c.object));
        std::vector<std::string> keys{c.deleteKey};
        if (c.dispatcher) keys.insert(keys.end(), std::begin(dispatcherBases), std::end(dispatcherBases));
        for (const std::string& key : keys) {
            const std::string code = "F." + key + "(held)";
            EXPECT_EQ("[string \"" + code + "\"]:1: " + key + ": " + c.reason, run(code));
        }
    }
    // The game still runs on them.
    EXPECT_EQ("", run("frame(); frame()"));
    EXPECT_EQ("", run("mine = F.TimerManager(); F.TimerManager_Update(mine); F.delete_TimerManager(mine)"));
    EXPECT_EQ("", run("mine = F.TweenManager(); F.delete_TweenManager(mine)"));
    EXPECT_EQ("", run("mine = F.ScreenManager(); F.delete_EventDispatcher(mine)"));
}

// A sound manager a script made, deleted in any order among others it made: the game's sound goes on
// through the services' manager, a sound loaded before plays again and one loaded after loads and
// plays (OpenAL's null driver mixes in real time, so a two-second sound is playing when asked).
TEST_F(FacetLUADeletionTest, DeletingASoundManagerTheScriptMadeLeavesTheGamesSound) {
    folder.writeFile("long.wav", FacetTest::silentWav(2.0));
    struct Case {
        const char* name;
        const char* made;
    };
    const Case cases[] = {
        {"one", "a = F.SoundManager(); F.delete_SoundManager(a)"},
        {"two, deleted oldest first", "a = F.SoundManager(); b = F.SoundManager(); F.delete_SoundManager(a); "
                                      "F.delete_SoundManager(b)"},
        {"two, deleted newest first", "a = F.SoundManager(); b = F.SoundManager(); F.delete_SoundManager(b); "
                                      "F.delete_SoundManager(a)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ("", run("before = F.Sound('long.wav')"));
        testing::internal::CaptureStderr();
        ASSERT_EQ("", run(c.made));
        ASSERT_EQ("", run("after = F.Sound('long.wav'); F.Sound_Play(before); F.Sound_Play(after)"));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string::npos, log.find("SOUND ERROR")) << log;
        EXPECT_EQ(1, number("F.Sound_isPlaying(before) and 1 or 0"));
        EXPECT_EQ(1, number("F.Sound_isPlaying(after) and 1 or 0"));
        EXPECT_EQ(16000, number("F.Sound_getSampleLength(after)"));
        ASSERT_EQ("", run("F.delete_Sound(before); F.delete_Sound(after)"));
    }
}

// A script makes a sound manager of its own, which is current from then on, and under it a screen sound
// and a scene sound, each beside a listener entity. Read in the sound's own context, the source stands
// relative to the listener as the sound entity stands relative to the listener entity. Once the script
// deletes its manager, each entity's sound plays on and is placed the same way, as the pages say: a
// sound entity's sound plays in the services' manager's context, whose listener the listener entities
// move, whichever manager was current when it was made.
TEST_F(FacetLUADeletionTest, SoundEntitiesAreHeardAgainstTheListenerEntityWhicheverManagerWasCurrent) {
    folder.writeFile("long.wav", FacetTest::silentWav(2.0));
    testing::internal::CaptureStderr();
    std::string problems = run(R"(
        mine = F.SoundManager()
        screenListener = F.ScreenSoundListener()
        screenSound = F.ScreenSound('long.wav', 1, 1000)
        screenHeld = F.ScreenSound_getSound(screenSound)
        sceneListener = F.SceneSoundListener()
        sceneSound = F.SceneSound('long.wav', 1, 1000, true)
        sceneHeld = F.SceneSound_getSound(sceneSound)
        F.Sound_Play(screenHeld, true)
        F.Sound_Play(sceneHeld, true)
        -- Each listener entity moves the one listener: the one updated last, before its sound, places it.
        function place2D(lx, ly, sx, sy)
            F.ScreenEntity_setPosition(screenListener, lx, ly)
            F.ScreenEntity_setPosition(screenSound, sx, sy)
            F.ScreenSoundListener_Update(screenListener)
            F.ScreenSound_Update(screenSound)
        end
        function place3D(lx, ly, lz, sx, sy, sz)
            F.Entity_setPosition(sceneListener, lx, ly, lz)
            F.Entity_setPosition(sceneSound, sx, sy, sz)
            F.SceneSoundListener_Update(sceneListener)
            F.SceneSound_Update(sceneSound)
        end
    )");
    const auto* screenHeld = static_cast<const Facet::Sound*>(global("screenHeld"));
    const auto* sceneHeld = static_cast<const Facet::Sound*>(global("sceneHeld"));
    // The source's position less the listener's, both read in the sound's own context.
    auto relative = [](const Facet::Sound* sound) {
        ALCcontext* context = FacetTest::contextOf(sound);
        if (!context) return Facet::Vector3(-999, -999, -999);
        return FacetTest::readIn(context, [sound] {
            return FacetTest::sourceVector(sound, AL_POSITION) - FacetTest::listenerPosition();
        });
    };
    auto placed = [&](const char* when) {
        SCOPED_TRACE(when);
        // A 1 x 1 screen entity at the top left stands at its position.
        problems += run("place2D(100, 50, 130, 10)");
        EXPECT_TRUE(FacetTest::near(relative(screenHeld), Facet::Vector3(30, -40, 0)));
        problems += run("place2D(-20, 300, 40, 290)");
        EXPECT_TRUE(FacetTest::near(relative(screenHeld), Facet::Vector3(60, -10, 0)));
        problems += run("place3D(1, 2, 3, 4, 6, 3)");
        EXPECT_TRUE(FacetTest::near(relative(sceneHeld), Facet::Vector3(3, 4, 0)));
        problems += run("place3D(-5, 0, 2, -5, 1, -10)");
        EXPECT_TRUE(FacetTest::near(relative(sceneHeld), Facet::Vector3(0, 1, -12)));
        EXPECT_EQ(1, number("F.Sound_isPlaying(screenHeld) and 1 or 0"));
        EXPECT_EQ(1, number("F.Sound_isPlaying(sceneHeld) and 1 or 0"));
        EXPECT_EQ(2.0, number("F.Sound_getPlaybackDuration(screenHeld)"));
        EXPECT_EQ(2.0, number("F.Sound_getPlaybackDuration(sceneHeld)"));
    };
    placed("with the script's manager current");
    problems += run("F.delete_SoundManager(mine)");
    placed("after the script deleted its manager");
    problems += run("F.Sound_Stop(screenHeld); F.Sound_Stop(sceneHeld)");
    EXPECT_EQ(0, number("F.Sound_isPlaying(screenHeld) and 1 or 0"));
    problems +=
        run("F.delete_ScreenSound(screenSound); F.delete_SceneSound(sceneSound); "
            "F.delete_ScreenSoundListener(screenListener); F.delete_SceneSoundListener(sceneListener)");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ("", problems);
    EXPECT_EQ(std::string::npos, log.find("SOUND ERROR")) << log;
}

namespace {

// Every order of the deletions.
std::vector<std::vector<std::string>> everyOrder(const std::vector<std::string>& deletions) {
    if (deletions.size() <= 1) return {deletions};
    std::vector<std::vector<std::string>> orders;
    for (size_t first = 0; first < deletions.size(); first++) {
        std::vector<std::string> rest = deletions;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(first));
        for (std::vector<std::string>& order : everyOrder(rest)) {
            order.insert(order.begin(), deletions[first]);
            orders.push_back(order);
        }
    }
    return orders;
}

// The orders in which a script deletes its managers m1..mN and the sounds b1..bN it made under each:
// every order of them all for one and two managers. For three (each device opened costs OpenAL tens of
// milliseconds), the managers in every order, twice, with each sound deleted just before its manager or
// after all of them, the two the other way round; every choice of which sounds go first comes once.
std::vector<std::vector<std::string>> deletionOrders() {
    std::vector<std::vector<std::string>> orders = everyOrder({"m1", "b1"});
    for (const auto& order : everyOrder({"m1", "b1", "m2", "b2"})) orders.push_back(order);
    int choice = 0;
    for (const auto& managers : everyOrder({"m1", "m2", "m3"})) {
        for (int before : {choice, 7 - choice}) {
            std::vector<std::string> order, after;
            for (const std::string& manager : managers) {
                const std::string sound = "b" + manager.substr(1);
                (before & (1 << (manager[1] - '1')) ? order : after).push_back(sound);
                order.push_back(manager);
            }
            order.insert(order.end(), after.begin(), after.end());
            orders.push_back(order);
        }
        choice++;
    }
    return orders;
}

} // namespace

// The game's sound A plays; the script makes managers and under each a sound of its own (each sound
// of another length, all looping), then deletes them in some order. After every step each sound left
// answers for its own source and buffer: playing with its own duration while its manager lives,
// silent with none once its manager is gone, and every operation of such a sound changes nothing.
// Stopping and playing each sound while the newest manager's context is current stops and plays that
// sound alone, and a sound made afterwards plays beside A.
TEST_F(FacetLUADeletionTest, EachSoundActsOnItsOwnSourceWhicheverManagersComeAndGo) {
    const std::pair<const char*, double> lengths[] = {{"A", 2.0},   {"b1", 1.5}, {"b2", 1.25},
                                                      {"b3", 1.75}, {"C", 0.5},  {"D", 0.75}};
    for (const auto& length : lengths)
        folder.writeFile(std::string(length.first) + ".wav", FacetTest::silentWav(length.second));
    ASSERT_EQ("", run(R"(
        -- name -> {seconds, manager, playing}; managers: name -> alive; the checks that failed.
        sounds, managers, made, problems = {}, {}, {}, {}
        function makeManager(name) _G[name] = F.SoundManager(); managers[name] = true end
        function deleteManager(name) F.delete_SoundManager(_G[name]); managers[name] = false end
        function makeSound(name, seconds, manager)
            _G[name] = F.Sound(name .. '.wav')
            F.Sound_Play(_G[name], true)
            sounds[name] = {seconds = seconds, manager = manager, playing = true}
            made[#made + 1] = name
        end
        function deleteSound(name) F.delete_Sound(_G[name]); sounds[name] = nil end
        function stop(name) F.Sound_Stop(_G[name]); sounds[name].playing = false end
        function play(name) F.Sound_Play(_G[name], true); sounds[name].playing = true end
        function silenced(name) local m = sounds[name].manager; return m and not managers[m] end
        function tryEverything(s)
            F.Sound_Play(s, true); F.Sound_Stop(s); F.Sound_Play(s, false)
            F.Sound_setVolume(s, 0); F.Sound_setPitch(s, 2); F.Sound_setPositionalProperties(s, 1, 2)
            F.Sound_setIsPositional(s, true); F.Sound_setSoundPosition(s, up); F.Sound_setSoundVelocity(s, up)
            F.Sound_setSoundDirection(s, up); F.Sound_setOffset(s, 100); F.Sound_seekTo(s, 0.1)
            F.Sound_getOffset(s); F.Sound_getPlaybackTime(s); F.Sound_checkALError(s, 'tried')
        end
        function check(step)
            for _, name in ipairs(made) do
                if sounds[name] and silenced(name) then tryEverything(_G[name]) end
            end
            local wrong = {}
            for _, name in ipairs(made) do
                local s = sounds[name]
                if s then
                    local live = not silenced(name)
                    local want = ((live and s.playing) and 'playing ' or 'stopped ') .. (live and s.seconds or 0)
                    local got = (F.Sound_isPlaying(_G[name]) and 'playing ' or 'stopped ') ..
                                F.Sound_getPlaybackDuration(_G[name])
                    if got ~= want then wrong[#wrong + 1] = name .. ' ' .. got .. ' instead of ' .. want end
                end
            end
            if #wrong > 0 then problems[#problems + 1] = step .. ': ' .. table.concat(wrong, ', ') end
        end
    )"));
    auto seconds = [&lengths](const std::string& name) {
        for (const auto& length : lengths) {
            if (name == length.first) return std::to_string(length.second);
        }
        return std::string("0");
    };
    for (const std::vector<std::string>& order : deletionOrders()) {
        std::string name;
        for (const std::string& step : order) name += step + " ";
        SCOPED_TRACE("deleted " + name);
        const size_t count = order.size() / 2;
        std::string made = "sounds, managers, made, problems = {}, {}, {}, {}; makeSound('A', 2); ";
        std::string toggled;
        for (size_t i = 1; i <= count; i++) {
            const std::string n = std::to_string(i), m = "'m" + n + "'", b = "'b" + n + "'";
            made += "makeManager(" + m + "); makeSound(" + b + ", " + seconds("b" + n) + ", " + m + "); ";
            toggled += "stop(" + b + "); check('b" + n + " stopped'); play(" + b + "); ";
        }
        // A check that fails is noted and the case goes on, so that it names every step that went wrong.
        std::string wrong;
        auto step = [&](const std::string& code) { wrong += run(code); };
        testing::internal::CaptureStderr();
        step(made + "check('made')");
        step("stop('A'); check('A stopped'); play('A'); " + toggled + "check('played')");
        for (const std::string& deleted : order) {
            const std::string call = deleted[0] == 'm' ? "deleteManager" : "deleteSound";
            step(call + "('" + deleted + "'); check('" + deleted + " deleted')");
        }
        // A sound made afterwards, one of a manager made afterwards, and that manager deleted.
        step("makeSound('C', 0.5); check('C made'); makeManager('n'); makeSound('D', 0.75, 'n'); "
             "check('D made'); deleteManager('n'); check('n deleted'); deleteSound('D'); "
             "stop('C'); check('C stopped'); deleteSound('C'); check('C deleted')");
        const std::string log = testing::internal::GetCapturedStderr();
        step("if #problems > 0 then error(table.concat(problems, '\\n'), 0) end");
        EXPECT_EQ("", wrong);
        EXPECT_EQ(std::string::npos, log.find("SOUND ERROR")) << log;
        // Whatever the order, the next case starts from the game's context alone.
        ASSERT_EQ("", run("for name, s in pairs(sounds) do F.delete_Sound(_G[name]) end; "
                          "for name, alive in pairs(managers) do if alive then deleteManager(name) end end"));
    }
}

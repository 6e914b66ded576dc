/*
 * Drives the resource manager from the core's services against files written into a test folder
 * and mounted through PhysicsFS. It covers mounting and unmounting folders and archives, the
 * folder scan and its passes, link loops, program modules, and lookups with the texture fallback.
 * The fixture hands the core a StubRenderer before any scan, because textures are made through it.
 * RecordingShaderModule snapshots the registry's counts at each call it receives, which shows the
 * order of the scan's passes. Most checks compare the names registered, in registration order, and
 * the lines logged to stderr.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <physfs.h>
#include <tinyxml.h>

#include "FacetCoreServices.h"
#include "FacetCubemap.h"
#include "FacetFont.h"
#include "FacetFontManager.h"
#include "FacetMaterial.h"
#include "FacetMaterialManager.h"
#include "FacetModule.h"
#include "FacetResourceManager.h"
#include "FacetShader.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"
#include "TestImages.h"
#include "TestShader.h"
#include "ZipWriter.h"

using Facet::Resource;
using Facet::ResourceManager;
using Facet::String;

namespace {

// Only Glow becomes a shader: the XML comment and the shader of type "other" are passed over, and
// Glow's numAreaLights and screen attributes reach the shader's fields. The "sky" cubemap lists
// six images, one of them by its path below the scanned folder; "short" lists one image and is
// refused with the six-image error.
const char* const kMaterialFile = R"(<material>
  <shaders>
    <shader type="test" name="Glow" numAreaLights="2" screen="true"/>
    <!-- not a shader -->
    <shader type="other" name="Skipped"/>
  </shaders>
  <cubemaps>
    <cubemap name="sky">a.png,a.png,ui/buttons/ok.png,a.png,a.png,a.png</cubemap>
    <cubemap name="short">a.png</cubemap>
  </cubemaps>
  <materials>
    <material name="Shiny" blendingMode="2"/>
  </materials>
</material>
)";

// A shader module for program files "frag" that notes, at each call, how many resources of each kind
// were registered by then.
class RecordingShaderModule : public FacetTest::TestShaderModule {
public:
    explicit RecordingShaderModule(ResourceManager* resources) : resources(resources) {}

    // This is an exact match, so only the lower-case extension frag is taken.
    bool acceptsExtension(const String& extension) override { return extension == "frag"; }
    Resource* createProgramFromFile(const String& extension, const String& fullPath) override {
        // Records the path exactly as passed, with the registry's counts at that moment, and hands
        // back a bare program resource.
        calls.push_back("program " + fullPath.getSTLString() + " after " + counts());
        (void)extension;
        return new Resource(Resource::RESOURCE_PROGRAM);
    }
    Facet::Shader* createShader(TiXmlNode* node) override {
        calls.push_back("shader after " + counts());
        // The base module builds the shader, and the name is then set from the element's name
        // attribute so the shader can be found under it.
        Facet::Shader* shader = FacetTest::TestShaderModule::createShader(node);
        shader->setName(node->ToElement()->Attribute("name"));
        return shader;
    }

    // Concatenates the sizes of the lists for resource types 0, 3 and 2 with no separator, so a
    // string such as 210 reads digit by digit only while each count stays below ten.
    std::string counts() {
        std::string text;
        for (int type : {0, 3, 2}) text += std::to_string(resources->getResources(type).size());
        return text;
    }

    ResourceManager* resources;
    std::vector<std::string> calls;
};

class FacetResourceManagerTest : public testing::Test {
protected:
    FacetResourceManagerTest() : resources(core.getServices()->getResourceManager()) {
        // The scan makes its textures through the renderer.
        core.useRenderer(&renderer);
    }

    // One case per file: a normal texture, an upper-case extension and a dot-file (neither of
    // which is registered), a texture two folders down, a program, a material file in a subfolder,
    // and font bytes that are not a real font.
    void writeResourceFolder() {
        folder.writeFile("res/a.png", FacetTest::kOnePixelPng);
        folder.writeFile("res/X.PNG", FacetTest::kOnePixelPng);
        folder.writeFile("res/.hidden.png", FacetTest::kOnePixelPng);
        folder.writeFile("res/ui/buttons/ok.png", FacetTest::kOnePixelPng);
        folder.writeFile("res/prog.frag", "void main() {}");
        folder.writeFile("res/sub/effects.mat", kMaterialFile);
        folder.writeFile("res/fonts/body.ttf", "font");
    }

    std::vector<std::string> names(int type) {
        std::vector<std::string> result;
        // Names come back in the order the resources were registered.
        for (Resource* resource : resources->getResources(type))
            result.push_back(resource->getResourceName().getSTLString());
        return result;
    }

    FacetTest::TestFolder folder;
    // Declared before core, so it is built first and destroyed after the core that was handed its
    // address.
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
    ResourceManager* resources;
};

// Positions of the lines in the log, in the order given; npos for a missing line.
std::vector<size_t> linePositions(const std::string& log, const std::vector<std::string>& lines) {
    std::vector<size_t> result;
    // Each line must be followed by a newline, so "Adding texture a" does not match a longer name
    // that merely starts with it.
    for (const std::string& line : lines) result.push_back(log.find(line + "\n"));
    return result;
}

} // namespace

TEST_F(FacetResourceManagerTest, MountsFoldersAndArchivesByContent) {
    folder.writeFile("mod/inmod.txt", "m");
    FacetTest::ZipWriter zip;
    zip.addFile("inpak.txt", "p");
    ASSERT_TRUE(zip.writeTo(folder.path() + "/default.pak"));
    const std::string whole = zip.bytes();
    // Half of a valid archive, so the mount fails on the content rather than on a missing file.
    folder.writeFile("cut.pak", whole.substr(0, whole.size() / 2));

    testing::internal::CaptureStderr();
    // Relative names resolve in the test folder where the files were written; mod is a plain
    // folder and default.pak a zip archive, and both mount.
    resources->addArchive("mod");
    resources->addArchive("default.pak");
    resources->addArchive("missing.zip");
    resources->addArchive(folder.path() + "/cut.pak");
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(PHYSFS_exists("inmod.txt"));
    EXPECT_TRUE(PHYSFS_exists("inpak.txt"));
    EXPECT_NE(log.find("Added archive: mod\nAdded archive: default.pak\n"), std::string::npos) << log;
    const std::string failure = "Error adding archive to resource manager... ";
    size_t at = log.find(failure);
    ASSERT_NE(at, std::string::npos) << log;
    // More than the prefix follows it, and each failing archive's name appears later in
    // parentheses at the end of its line.
    EXPECT_GT(log.size(), at + failure.size() + 1) << "the archive layer's reason follows: " << log;
    for (const std::string& name : {std::string("missing.zip"), folder.path() + "/cut.pak"})
        EXPECT_NE(log.find("(" + name + ")\n", at), std::string::npos) << "the line names the archive: " << log;

    // Unmounting one search-path entry leaves the others in place.
    resources->removeArchive("mod");
    EXPECT_FALSE(PHYSFS_exists("inmod.txt"));
    EXPECT_TRUE(PHYSFS_exists("inpak.txt"));
}

TEST_F(FacetResourceManagerTest, FolderScanRegistersEachKindInItsOwnPass) {
    writeResourceFolder();
    RecordingShaderModule module(resources);
    resources->addShaderModule(&module);
    // The same module serves both the program pass of the resource manager and the shaders the
    // material manager reads from .mat files.
    core.getServices()->getMaterialManager()->addShaderModule(&module);

    testing::internal::CaptureStderr();
    resources->addDirResource("res", true);
    std::string log = testing::internal::GetCapturedStderr();

    // X.PNG and .hidden.png are skipped, and the nested texture is named by its path below res.
    EXPECT_EQ(names(Resource::RESOURCE_TEXTURE), (std::vector<std::string>{"a.png", "ui/buttons/ok.png"}));
    // The counts recorded inside each call show the passes: the program arrives after both
    // textures, and the shader after the program.
    EXPECT_EQ(module.calls, (std::vector<std::string>{"program res/prog.frag after 200", "shader after 210"}))
        << "textures, then programs, then shaders";
    // The program's name is its file name alone, while its path keeps the folder.
    EXPECT_EQ(names(Resource::RESOURCE_PROGRAM), (std::vector<std::string>{"prog.frag"}));
    EXPECT_EQ(resources->getResources(Resource::RESOURCE_PROGRAM)[0]->getResourcePath(), "res/prog.frag");

    auto* shader = static_cast<Facet::Shader*>(resources->getResource(Resource::RESOURCE_SHADER, "Glow"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->numAreaLights, 2);
    EXPECT_TRUE(shader->screenShader);
    EXPECT_EQ(names(Resource::RESOURCE_SHADER), (std::vector<std::string>{"Glow"}));
    // Only sky passes; short is logged and dropped.
    EXPECT_EQ(names(Resource::RESOURCE_CUBEMAP), (std::vector<std::string>{"sky"}));
    auto* material =
        static_cast<Facet::Material*>(resources->getResource(Resource::RESOURCE_MATERIAL, "Shiny"));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->blendingMode, 2);
    // The font is registered under the file's stem even though its bytes fail to load.
    const std::vector<Facet::FontEntry>& fonts = core.getServices()->getFontManager()->fonts;
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].fontName, "body");
    ASSERT_NE(fonts[0].font.get(), nullptr);
    EXPECT_FALSE(fonts[0].font.get()->isValid()) << "the fixture's bytes are not a font";

    // These lines must appear in exactly this order. The cubemap error keeps its trailing space;
    // textures are logged by their own stem, while shaders and cubemaps name the stem of the .mat
    // file.
    std::vector<size_t> order = linePositions(
        log, {"Adding texture a", "Adding texture ok", "Adding shaders from effects", "Adding shader Glow",
              "Adding cubemaps from effects", "Error: A cubemap must contain 6 images ",
              "Registering font: body", "Error loading font res/fonts/body.ttf"});
    for (size_t i = 0; i < order.size(); i++) {
        ASSERT_NE(order[i], std::string::npos) << "line " << i << " missing from:\n" << log;
        if (i > 0) {
            EXPECT_LT(order[i - 1], order[i]) << "line " << i << " out of order in:\n" << log;
        }
    }
    EXPECT_EQ(log.find("Adding texture X"), std::string::npos);
    EXPECT_EQ(log.find("hidden"), std::string::npos);

    // A second scan registers the cached textures again; the registry still deletes each once.
    resources->parseTextures("res", true, "");
    // Four entries: the two from the second scan repeat the first scan's pointers in the same
    // order.
    EXPECT_EQ(resources->getResources(Resource::RESOURCE_TEXTURE).size(), 4u);
    EXPECT_EQ(resources->getResources(Resource::RESOURCE_TEXTURE)[0],
              resources->getResources(Resource::RESOURCE_TEXTURE)[2]);
}

TEST_F(FacetResourceManagerTest, ScanWithoutSubfoldersStaysInTheFolder) {
    writeResourceFolder();
    // Without subfolders the scan takes only what lies directly in res, which is a.png; the
    // material file in sub and the font in fonts are never read.
    resources->addDirResource("res", false);
    // The third argument prefixes the names: ok.png below res/ui is registered as
    // skin/buttons/ok.png instead of ui/buttons/ok.png.
    resources->parseTextures("res/ui", true, "skin");
    EXPECT_EQ(names(Resource::RESOURCE_TEXTURE), (std::vector<std::string>{"a.png", "skin/buttons/ok.png"}));
    EXPECT_TRUE(names(Resource::RESOURCE_MATERIAL).empty());
    EXPECT_TRUE(core.getServices()->getFontManager()->fonts.empty());
}

// Two links back to the folder double the paths at each level: the scan must enter each real folder
// once, on the disk and on the search path (where links are followed only when permitted).
TEST_F(FacetResourceManagerTest, LinksBackToAFolderAreNotEnteredAgain) {
    // Each root holds a.png and ui/ok.png, links a and b back to the root itself, and ui/up back
    // to the root.
    for (const std::string root : {"disk/", "mod/packed/"}) {
        folder.writeFile(root + "a.png", FacetTest::kOnePixelPng);
        folder.writeFile(root + "ui/ok.png", FacetTest::kOnePixelPng);
        std::filesystem::create_directory_symlink(".", folder.path() + "/" + root + "a");
        std::filesystem::create_directory_symlink(".", folder.path() + "/" + root + "b");
        std::filesystem::create_directory_symlink("..", folder.path() + "/" + root + "ui/up");
    }
    resources->addDirResource("disk", true);
    // Only two textures, although the links open endless paths such as a/b/a/ui/ok.png.
    EXPECT_EQ(names(Resource::RESOURCE_TEXTURE), (std::vector<std::string>{"a.png", "ui/ok.png"}));

    resources->addArchive("mod");
    // The same folder, scanned from the search path with links refused and then permitted, adds
    // two textures each time, giving six in all.
    for (int permitted : {0, 1}) {
        PHYSFS_permitSymbolicLinks(permitted);
        resources->addDirResource("packed", true);
    }
    // The link permission is global to PhysicsFS, so it is set back to 0 and does not leak into
    // later tests.
    PHYSFS_permitSymbolicLinks(0);
    EXPECT_EQ(names(Resource::RESOURCE_TEXTURE),
              (std::vector<std::string>{"a.png", "ui/ok.png", "a.png", "ui/ok.png", "a.png", "ui/ok.png"}));
}

TEST_F(FacetResourceManagerTest, EveryAcceptingModuleCompilesTheProgram) {
    folder.writeFile("res/prog.frag", "void main() {}");
    RecordingShaderModule first(resources), second(resources);
    resources->addShaderModule(&first);
    resources->addShaderModule(&second);
    resources->parsePrograms("res", true);
    // Each of the two modules that accept frag makes its own program, so the file is registered
    // twice.
    EXPECT_EQ(names(Resource::RESOURCE_PROGRAM), (std::vector<std::string>{"prog.frag", "prog.frag"}));
}

TEST_F(FacetResourceManagerTest, LookupsMatchTypeAndNameAndMissingTexturesFallBack) {
    auto add = [&](int type, const char* name) {
        Resource* resource = new Resource(type);
        resource->setResourceName(name);
        resources->addResource(resource);
        return resource;
    };
    Resource* texture = add(Resource::RESOURCE_TEXTURE, "shared");
    // The same name under another type is a separate entry; a second material of the same name is
    // shadowed by the first.
    Resource* material = add(Resource::RESOURCE_MATERIAL, "shared");
    add(Resource::RESOURCE_MATERIAL, "shared");
    EXPECT_EQ(resources->getResource(Resource::RESOURCE_TEXTURE, "shared"), texture);
    EXPECT_EQ(resources->getResource(Resource::RESOURCE_MATERIAL, "shared"), material)
        << "the first one wins";
    EXPECT_EQ(resources->getResource(Resource::RESOURCE_TEXTURE, "Shared"), nullptr)
        << "names are case-sensitive";

    testing::internal::CaptureStderr();
    EXPECT_EQ(resources->getResource(Resource::RESOURCE_MATERIAL, "nope"), nullptr);
    EXPECT_EQ(resources->getResource(Resource::RESOURCE_TEXTURE, "nope.png"), nullptr);
    // A miss logs the request followed by "return NULL". A texture miss first asks for the default
    // texture path, which also misses here.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "requested nope\nreturn NULL\n"
                                                      "requested nope.png\nTexture not found, using default\n"
                                                      "requested default/default.png\nreturn NULL\n");

    // The default texture as the scan of the folder "default" registers it, named "default.png", stands
    // in while no texture is named "default/default.png".
    folder.writeFile("default/default.png", FacetTest::kOnePixelPng);
    resources->parseTextures("default", false, "");
    Resource* scanned = resources->getResource(Resource::RESOURCE_TEXTURE, "default.png");
    ASSERT_NE(scanned, nullptr);
    EXPECT_EQ(resources->getResource(Resource::RESOURCE_TEXTURE, "nope.png"), scanned);
    Resource* fallback = add(Resource::RESOURCE_TEXTURE, "default/default.png");
    EXPECT_EQ(resources->getResource(Resource::RESOURCE_TEXTURE, "nope.png"), fallback);
    // Only textures fall back: a missing cubemap stays null even with a default texture present.
    EXPECT_EQ(resources->getResource(Resource::RESOURCE_CUBEMAP, "nope.png"), nullptr);

    testing::internal::CaptureStderr();
    resources->getResources(Resource::RESOURCE_SHADER);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "requested all of type 2\n");
    // Nothing was written under res in this test, so the read fails.
    EXPECT_FALSE(resources->readFile("res/a.png"));
}

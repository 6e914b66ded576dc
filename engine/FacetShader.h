// The shared description of one shader, registered as a resource of type 2: its kind (0 fixed
// function, 1 made by a shader module), its own name, the textures and parameters it expects, the
// lights it reads. A ShaderBinding holds what one user of a shader supplies for it: parameter values,
// textures, cube maps and links to a material's render targets. Materials hold one binding per shader;
// drawing objects hold their own bindings as local options. A binding borrows its shader, textures and
// cube maps, and forgets each that a script deletes.
#pragma once

#include <vector>

#include "FacetLifetime.h"
#include "FacetResource.h"
#include "FacetTexture.h"

namespace Facet {

class Cubemap;
class ShaderBinding;

// One parameter a shader expects. Copies share the value pointers; no record ever frees them.
class ProgramParam {
public:
    // Value kinds.
    static constexpr int PARAM_NONE = 0;
    static constexpr int PARAM_NUMBER = 1;
    static constexpr int PARAM_VECTOR2 = 2;
    static constexpr int PARAM_VECTOR3 = 3;
    static constexpr int PARAM_COLOR = 4;

    String name;
    // "Number", "Vector2", "Vector3" or "Color".
    String typeString;
    String valueString;
    // The renderer supplies the value.
    bool isAuto = false;
    int autoID = 0;
    // Parsed default, minimum and maximum; null where there is none.
    void* defaultData = nullptr;
    void* minValue = nullptr;
    void* maxValue = nullptr;
    int paramType = PARAM_NONE;
};

class Shader : public Resource {
public:
    static constexpr int FIXED_SHADER = 0;
    static constexpr int MODULE_SHADER = 1;

    explicit Shader(int type);
    virtual ~Shader();

    // A new binding of the kind that belongs to the shader, owned by the caller.
    virtual ShaderBinding* createBinding() = 0;
    // Rebuilds whatever the shader made from its programs; nothing for a plain shader.
    virtual void reload();

    int getType() const { return type; }
    const String& getName() const { return name; }
    void setName(const String& newName) { name = newName; }

    int numSpotLights;
    int numAreaLights;
    // Sampler names the shader expects, in declaration order.
    std::vector<String> expectedTextures;
    std::vector<ProgramParam> expectedFragmentParams;
    std::vector<ProgramParam> expectedVertexParams;
    bool screenShader;

protected:
    String name;
    int type;
};

// A named value of a binding. The value is not owned: it stays where it came from.
class LocalShaderParam {
public:
    String name;
    void* data = nullptr;
};

// One off-screen target of a material; its texture has the id as resource name. A script that reaches
// the texture (through a binding that reads it) may delete it: the target then has none.
class ShaderRenderTarget {
public:
    String id;
    double width = 0;
    double height = 0;
    int sizeMode = 0;
    BorrowedTexture texture;
    // Set by the material that takes the record over (Material::addShaderRenderTarget), which deletes it
    // and never gives it back: the binding refuses a second handover of it.
    bool heldByMaterial = false;
};

// A binding's link to a material's render target: read as a texture (mode 0) or rendered into (1).
class RenderTargetBinding {
public:
    static constexpr int MODE_IN = 0;
    static constexpr int MODE_OUT = 1;

    String id;
    String name;
    int mode = MODE_IN;
    // Null while no render target of the id is known, and once its texture was deleted.
    BorrowedTexture texture;
    double width = 0;
    double height = 0;
    // Set by the binding that takes the record over (ShaderBinding::addRenderTargetBinding), which
    // deletes it and never gives it back: the binding refuses a second handover of it.
    bool heldByBinding = false;
};

class ShaderBinding {
public:
    explicit ShaderBinding(Shader* shader);
    ShaderBinding(const ShaderBinding&) = delete;
    ShaderBinding& operator=(const ShaderBinding&) = delete;
    // Deletes the local param and render target binding records, not what they point at.
    virtual ~ShaderBinding();

    // The base binding keeps no textures: null.
    virtual Texture* getTexture(const String& name);
    virtual void clearTexture(const String& name);
    virtual void addTexture(const String& name, Texture* texture);
    // Parses the value text as the type names it; the base ignores it.
    virtual void addParam(const String& type, const String& name, const String& value);
    virtual void addCubemap(const String& name, Cubemap* cubemap);

    // A name may be added more than once; lookups find the first.
    void addLocalParam(const String& name, void* data);
    // The first local param whose name is exactly the given one, or null.
    LocalShaderParam* getLocalParamByName(const String& name) const;

    // Takes the record over and marks it held (RenderTargetBinding::heldByBinding). Mode 0 joins the in
    // bindings, any other mode the out bindings; a line on standard output names it.
    void addRenderTargetBinding(RenderTargetBinding* binding);

    // Indices must be below the matching count.
    unsigned int getNumLocalParams() const { return static_cast<unsigned int>(localParams.size()); }
    LocalShaderParam* getLocalParam(unsigned int index) const {
        return index < localParams.size() ? localParams[index] : nullptr;
    }
    unsigned int getNumRenderTargetBindings() const {
        return static_cast<unsigned int>(renderTargetBindings.size());
    }
    RenderTargetBinding* getRenderTargetBinding(unsigned int index) const {
        return index < renderTargetBindings.size() ? renderTargetBindings[index] : nullptr;
    }
    unsigned int getNumInTargetBindings() const { return static_cast<unsigned int>(inTargetBindings.size()); }
    RenderTargetBinding* getInTargetBinding(unsigned int index) const {
        return index < inTargetBindings.size() ? inTargetBindings[index] : nullptr;
    }
    unsigned int getNumOutTargetBindings() const {
        return static_cast<unsigned int>(outTargetBindings.size());
    }
    RenderTargetBinding* getOutTargetBinding(unsigned int index) const {
        return index < outTargetBindings.size() ? outTargetBindings[index] : nullptr;
    }

    // The shader the binding was made for; null once deleted.
    Watched<Shader> shader;
    // The class of the owner that took the binding over and deletes it (Material, SceneMesh); null
    // for a binding nobody holds. The binding refuses a script's deletion or second handover of a
    // held one.
    const char* heldBy = nullptr;

protected:
    std::vector<LocalShaderParam*> localParams;
    std::vector<RenderTargetBinding*> renderTargetBindings;
    std::vector<RenderTargetBinding*> inTargetBindings;
    std::vector<RenderTargetBinding*> outTargetBindings;
};

// The renderer's fixed pipeline with one diffuse texture.
class FixedShader : public Shader {
public:
    FixedShader();
    virtual ~FixedShader();

    ShaderBinding* createBinding() override;
};

class FixedShaderBinding : public ShaderBinding {
public:
    explicit FixedShaderBinding(FixedShader* shader);
    virtual ~FixedShaderBinding();

    // Names are not kept: textures and cube maps are appended in order.
    void addTexture(const String& name, Texture* texture) override;
    void addCubemap(const String& name, Cubemap* cubemap) override;

    // The first texture added, or null (also once it was deleted: drawing is then untextured).
    Texture* getDiffuseTexture() const;

protected:
    // Borrowed; each forgotten once deleted.
    std::vector<BorrowedTexture> textures;
    std::vector<Watched<Cubemap>> cubemaps;
};

} // namespace Facet

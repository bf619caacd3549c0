#pragma once
#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/CreationOrder.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class ShaderProgram;

enum class CullMode { Back, Front, Off };
enum class BlendMode { Opaque, Alpha, Additive };

// One way of drawing a mesh; a shader draws every pass in turn (an outline after the body).
struct ShaderPass {
    std::string vertex, fragment;
    CullMode cull = CullMode::Back;
    BlendMode blend = BlendMode::Opaque;
    bool depthTest = true;
    bool depthWrite = true;
};

// Default value of a material property the shader reads.
struct ShaderProperty {
    enum class Kind { Float, Vector, Texture } kind = Kind::Float;
    float f = 0.0f;
    Vector4 v{0.0f};
    std::string texture = "white";  // "white", "black", "grey" or "bump"
};

// A named shader: passes, defaults of its properties, the queue it draws in and whether the
// renderer should feed it lights and fog. Programs are compiled per keyword set and per GL
// context when first used.
class Shader : public Asset {
public:
    enum Queue { Background = 1000, Geometry = 2000, AlphaTest = 2450, Transparent = 3000, Overlay = 4000 };

    Shader(std::string name, std::vector<ShaderPass> passes, std::map<std::string, ShaderProperty> properties,
           int queue = Geometry, bool lit = true);
    ~Shader();

    const std::string& name() const { return _name; }
    const std::vector<ShaderPass>& passes() const { return _passes; }
    const std::map<std::string, ShaderProperty>& properties() const { return _properties; }
    bool hasProperty(std::string_view name) const { return _properties.find(std::string(name)) != _properties.end(); }
    int renderQueue() const { return _queue; }
    bool lit() const { return _lit; }
    // One pass whose vertex source reads the per-instance matrices (ZZ_INSTANCED): copies of
    // a mesh with one material are then drawn together.
    bool instanced() const { return _instanced; }

    // The program for a pass under the given keywords (and the engine's own defines), built on
    // first use; null when it does not compile (the error is logged once).
    const ShaderProgram* program(size_t pass, const std::string& defines) const;

    // Looks a shader up by name among the built-in ones and those added with add().
    static std::shared_ptr<Shader> find(std::string_view name);
    static void add(std::shared_ptr<Shader> shader);
    static std::vector<std::string> names();

    const CreationOrder& creationOrder() const { return _made; }

private:
    std::string _name;
    std::vector<ShaderPass> _passes;
    std::map<std::string, ShaderProperty> _properties;
    int _queue;
    bool _lit;
    bool _instanced;
    struct Compiled;
    mutable std::map<std::string, std::unique_ptr<Compiled>> _programs;
    mutable int _serial = 0;
    CreationOrder _made;
};

}  // namespace zz

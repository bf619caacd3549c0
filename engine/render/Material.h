#pragma once
#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/CreationOrder.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace zz {

class Shader;
class Texture;

// Shader plus the values of its properties, set by name ("_Color", "_MainTex",
// "_EmissionColor", "_BloodAmount" ...). Properties the shader does not read are kept, so a
// material can switch shaders and keep its values. Keywords switch shader variants.
class Material : public Asset {
public:
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
    // A copy with the same shader, values and keywords.
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;
    std::shared_ptr<Material> copy() const { return std::make_shared<Material>(*this); }

    const std::string& name() const { return _name; }
    void setName(std::string name) { _name = std::move(name); }
    const std::shared_ptr<Shader>& shader() const { return _shader; }
    void setShader(std::shared_ptr<Shader> shader);

    void setFloat(std::string_view name, float value);
    void setInt(std::string_view name, int value) { setFloat(name, static_cast<float>(value)); }
    void setColor(std::string_view name, const Color& value);
    void setVector(std::string_view name, const Vector4& value);
    void setTexture(std::string_view name, std::shared_ptr<Texture> texture);
    // Reads a property: the material's value, else the shader's default, else zero / null.
    float getFloat(std::string_view name) const;
    Color getColor(std::string_view name) const;
    Vector4 getVector(std::string_view name) const;
    std::shared_ptr<Texture> getTexture(std::string_view name) const;
    bool hasProperty(std::string_view name) const;

    // The usual names: "_Color" and "_MainTex".
    Color color() const { return getColor("_Color"); }
    void setColor(const Color& c) { setColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(std::shared_ptr<Texture> t) { setTexture("_MainTex", std::move(t)); }
    // Light the surface gives off by itself ("_EmissionColor", times "_EmissionMap"): the lit
    // shaders always add it, so raising it at run time highlights an object (the one the
    // player looks at) with no keyword or shader change. Black is none.
    Color emissionColor() const { return getColor("_EmissionColor"); }
    void setEmissionColor(const Color& c) { setColor("_EmissionColor", c); }

    void enableKeyword(std::string_view keyword);
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const;
    const std::set<std::string, std::less<>>& keywords() const { return _keywords; }

    // Draw state a material may change on an opaque shader's passes (models set them):
    // the keyword "_ALPHABLEND_ON" blends it over what is behind (without writing depth; give
    // it a queue from Shader::Transparent up so it is drawn after the opaque ones, farthest
    // first) and the float "_Cull" picks the faces drawn: 0 both, 1 back faces only, 2 front
    // faces only (the default).
    bool alphaBlended() const { return isKeywordEnabled("_ALPHABLEND_ON"); }
    // -1 uses the shader's queue.
    int renderQueue() const;
    void setRenderQueue(int queue) { _queue = queue; }

    const std::map<std::string, float, std::less<>>& floats() const { return _floats; }
    const std::map<std::string, Vector4, std::less<>>& vectors() const { return _vectors; }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const { return _textures; }

    const CreationOrder& creationOrder() const { return _made; }

private:
    std::shared_ptr<Shader> _shader;
    std::string _name;
    std::map<std::string, float, std::less<>> _floats;
    std::map<std::string, Vector4, std::less<>> _vectors;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> _textures;
    std::set<std::string, std::less<>> _keywords;
    int _queue = -1;
    CreationOrder _made;
};

}  // namespace zz

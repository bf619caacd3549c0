/*
 * Stores a material's own values by name on top of a shader that supplies the defaults. Float and
 * vector lookups try the material first, then the shader's property of that name, then zero;
 * textures have no shader default here. The shader pointer is read without checks, so the
 * constructor and setShader both keep null out of it.
 */
#include "engine/render/Material.h"

#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace zz {

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : _shader(shader ? std::move(shader) : Shader::find("Standard")), _name(std::move(name)) {}

void Material::setShader(std::shared_ptr<Shader> shader) {
    // Null is ignored and the current shader stays; values already set are kept across a change of
    // shader.
    if (shader) _shader = std::move(shader);
}

void Material::setFloat(std::string_view name, float value) { _floats[std::string(name)] = value; }

// Colours share the map of the vectors, so setColor and setVector under one name overwrite each
// other.
void Material::setColor(std::string_view name, const Color& c) { _vectors[std::string(name)] = {c.r, c.g, c.b, c.a}; }

void Material::setVector(std::string_view name, const Vector4& value) { _vectors[std::string(name)] = value; }

void Material::setTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    _textures[std::string(name)] = std::move(texture);
}

float Material::getFloat(std::string_view name) const {
    if (auto it = _floats.find(name); it != _floats.end()) return it->second;
    auto p = _shader->properties().find(std::string(name));
    // The kind has to match as well: asking for a vector property as a float gives 0, not its
    // first component.
    return p != _shader->properties().end() && p->second.kind == ShaderProperty::Kind::Float ? p->second.f : 0.0f;
}

Vector4 Material::getVector(std::string_view name) const {
    if (auto it = _vectors.find(name); it != _vectors.end()) return it->second;
    auto p = _shader->properties().find(std::string(name));
    return p != _shader->properties().end() && p->second.kind == ShaderProperty::Kind::Vector ? p->second.v
                                                                                              : Vector4(0.0f);
}

Color Material::getColor(std::string_view name) const {
    Vector4 v = getVector(name);
    return {v.x, v.y, v.z, v.w};
}

std::shared_ptr<Texture> Material::getTexture(std::string_view name) const {
    // A texture set to null is still found and returned as null, just like a name never set.
    if (auto it = _textures.find(name); it != _textures.end()) return it->second;
    return nullptr;
}

bool Material::hasProperty(std::string_view name) const { return _shader->hasProperty(name); }

void Material::enableKeyword(std::string_view keyword) { _keywords.emplace(keyword); }

void Material::disableKeyword(std::string_view keyword) {
    // Disabling a keyword that is not enabled changes nothing.
    if (auto it = _keywords.find(keyword); it != _keywords.end()) _keywords.erase(it);
}

bool Material::isKeywordEnabled(std::string_view keyword) const { return _keywords.find(keyword) != _keywords.end(); }

// A negative queue means the material has none of its own; 0 is a valid override.
int Material::renderQueue() const { return _queue >= 0 ? _queue : _shader->renderQueue(); }

}  // namespace zz

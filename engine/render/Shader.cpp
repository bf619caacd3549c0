/*
 * Keeps the shaders by name and compiles their passes on demand. A program is built the first time
 * a pass is requested with a given set of defines, then reused until the GL context changes. The
 * registry fills itself with the built-in shaders on first use, so lookups need no setup call.
 */
#include "engine/render/Shader.h"

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/ShaderProgram.h"

#include <epoxy/gl.h>

namespace zz {

// One set per defines string. Both lists run parallel to _passes, and a null program that is not
// marked failed has yet to be built.
struct Shader::Compiled {
    std::vector<std::unique_ptr<ShaderProgram>> passes;
    std::vector<bool> failed;
};

namespace {

// The transparent comparison lets find() look up a string_view without building a string.
std::map<std::string, std::shared_ptr<Shader>, std::less<>>& registry() {
    static std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
    if (shaders.empty()) {
        for (auto& s : createBuiltinShaders()) shaders[s->name()] = s;
    }
    return shaders;
}

std::string glslHeader() {
    if (!epoxy_is_desktop_gl())
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
               "precision highp sampler2DArrayShadow;\nprecision highp sampler2DShadow;\n"
               "precision highp usampler2D;\n";
    return "#version 330 core\n";
}

}  // namespace

// The instancing test reads _passes because the parameter has already been moved from.
Shader::Shader(std::string name, std::vector<ShaderPass> passes, std::map<std::string, ShaderProperty> properties,
               int queue, bool lit)
    : _name(std::move(name)), _passes(std::move(passes)), _properties(std::move(properties)), _queue(queue),
      _lit(lit),
      _instanced(_passes.size() == 1 && _passes[0].vertex.find("ZZ_INSTANCED") != std::string::npos) {}

// Defined here, where Compiled is a complete type, as destroying the owned sets requires.
Shader::~Shader() = default;

const ShaderProgram* Shader::program(size_t pass, const std::string& defines) const {
    if (pass >= _passes.size()) return nullptr;
    int serial = Window::liveContextSerial();
    if (serial != _serial) {
        _programs.clear();  // programs of an earlier context died with it
        _serial = serial;
    }
    auto& compiled = _programs[defines];
    if (!compiled) {
        compiled = std::make_unique<Compiled>();
        compiled->passes.resize(_passes.size());
        compiled->failed.resize(_passes.size(), false);
    }
    // A failed pass is logged once and not tried again until a context change clears the sets.
    if (compiled->failed[pass]) return nullptr;
    if (!compiled->passes[pass]) {
        auto program = std::make_unique<ShaderProgram>();
        // The #version line has to come first in GLSL, so the defines follow the header.
        std::string header = glslHeader() + defines;
        if (!program->build(header, _passes[pass].vertex, _passes[pass].fragment)) {
            log("Shader '" + _name + "' pass " + std::to_string(pass) + " failed to compile: " + program->error());
            compiled->failed[pass] = true;
            return nullptr;
        }
        compiled->passes[pass] = std::move(program);
    }
    // The shader keeps ownership; the pointer lasts until a call under a new context clears the
    // sets.
    return compiled->passes[pass].get();
}

std::shared_ptr<Shader> Shader::find(std::string_view name) {
    auto& r = registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}

void Shader::add(std::shared_ptr<Shader> shader) {
    // A shader with a name already in use replaces the earlier one, built-in ones included. Null
    // is ignored.
    if (shader) registry()[shader->name()] = std::move(shader);
}

std::vector<std::string> Shader::names() {
    std::vector<std::string> out;
    for (auto& [name, s] : registry()) out.push_back(name);
    return out;
}

}  // namespace zz

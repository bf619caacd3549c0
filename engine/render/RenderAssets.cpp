/*
 * Turns asset names into shaders, meshes, textures and materials. A loader either returns the
 * asset or returns null with a reason in `error`. Built-in and generated names are tried before a
 * file path is resolved. Parsing a material loads the textures it names through Assets, so one bad
 * texture fails the whole material. The loaders are registered while this unit's globals are
 * initialised.
 */
#include "engine/render/RenderAssets.h"

#include "engine/core/Asset.h"
#include "engine/core/FileReader.h"
#include "engine/core/PictureFile.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/Shader.h"
#include "engine/render/TextureGenerators.h"

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <fstream>
#include <sstream>

namespace zz {
namespace {

using json = nlohmann::json;

std::shared_ptr<Texture2D> loadTexture(const std::string& name, std::string& error) {
    // rfind with position 0 tests only the start of the name. The prefix is 10 characters long, so
    // "generated/checker" asks the generator for "checker".
    if (name.rfind("generated/", 0) == 0) {
        auto t = generateTexture(name.substr(10));
        if (!t) error = "no generated texture named '" + name.substr(10) + "'";
        return t;
    }
    std::string path;
    if (!Assets::resolve(name, path, error)) return nullptr;
    return loadTextureFile(path, error);
}

// Makes a new material on each call and returns null for other names, which tells loadMaterial to
// go on to a file.
std::shared_ptr<Material> builtinMaterial(const std::string& name) {
    if (name == "Default-Material") return std::make_shared<Material>(Shader::find("Standard"), name);
    if (name == "Default-Particle") {
        auto m = std::make_shared<Material>(Shader::find("Particles/Alpha Blended"), name);
        m->setTexture("_MainTex", Assets::load<Texture2D>("generated/particle"));
        return m;
    }
    return nullptr;
}

std::shared_ptr<Material> loadMaterial(const std::string& name, std::string& error) {
    // The built-in names win over files of the same name.
    if (auto m = builtinMaterial(name)) return m;
    std::string path, text;
    // The order matters: resolve fills `path`, which read then uses. Whichever step fails first
    // leaves its reason in `error`.
    if (!Assets::resolve(name, path, error) || !FileReader::read(path, FileReader::kJsonLimit, text, error))
        return nullptr;
    return parseMaterial(text, name, error);
}

// Reports a bad value by throwing; parseMaterial catches it and turns it into its error text.
Color readColor(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4)
        throw std::runtime_error(where + ": expected a colour [r, g, b] or [r, g, b, a]");
    // Alpha starts at 1, so [1, 0, 0] gives opaque red.
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) throw std::runtime_error(where + ": colour channels must be numbers");
        c[i] = j[i].get<float>();
    }
    return {c[0], c[1], c[2], c[3]};
}

}  // namespace

std::shared_ptr<Texture2D> loadTextureFile(const std::string& path, std::string& error) {
    PictureFile picture;
    // Texture rows start at the bottom, like GL's.
    if (!PictureFile::read(path, true, picture, error)) return nullptr;
    // The size must be taken from the picture before its pixels are moved out on the next line.
    auto t = std::make_shared<Texture2D>(picture.width, picture.height, true);
    t->setRgba(std::move(picture.rgba));
    return t;
}

std::shared_ptr<Material> parseMaterial(const std::string& text, const std::string& file, std::string& error) {
    // With exceptions switched off, broken JSON comes back as a discarded value and is tested
    // here, ahead of the try block.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = file + ": not a JSON object";
        return nullptr;
    }
    // Problems inside this block are thrown and end in the one handler below, which also takes the
    // JSON library's own exceptions. A material filled only in part is dropped, so the caller gets
    // a complete one or null.
    try {
        // The shader is fetched ahead of the loop because the Material is constructed with it; the
        // loop then skips that key.
        if (!j.contains("shader") || !j["shader"].is_string()) throw std::runtime_error(file + ": 'shader' (a shader name) is missing");
        auto shader = Shader::find(j["shader"].get<std::string>());
        if (!shader) throw std::runtime_error(file + ": 'shader': unknown shader '" + j["shader"].get<std::string>() + "'");
        auto m = std::make_shared<Material>(shader, file);
        for (auto& [key, value] : j.items()) {
            // The start of each message, such as "a.json: 'floats'"; entries add their own name to
            // it, giving "a.json: 'floats'._Glossiness: expected a number".
            std::string where = file + ": '" + key + "'";
            if (key == "shader") continue;
            if (key == "queue") {
                // A number written with a fraction, such as 2000.0, is refused as well.
                if (!value.is_number_integer()) throw std::runtime_error(where + ": expected an integer");
                m->setRenderQueue(value.get<int>());
            } else if (key == "floats") {
                if (!value.is_object()) throw std::runtime_error(where + ": expected an object of numbers");
                for (auto& [n, v] : value.items()) {
                    if (!v.is_number()) throw std::runtime_error(where + "." + n + ": expected a number");
                    m->setFloat(n, v.get<float>());
                }
            } else if (key == "colors") {
                if (!value.is_object()) throw std::runtime_error(where + ": expected an object of colours");
                for (auto& [n, v] : value.items()) m->setColor(n, readColor(v, where + "." + n));
            } else if (key == "textures") {
                if (!value.is_object()) throw std::runtime_error(where + ": expected an object of texture names");
                for (auto& [n, v] : value.items()) {
                    if (!v.is_string()) throw std::runtime_error(where + "." + n + ": expected a texture name");
                    std::string texError;
                    // The texture's own reason is collected separately, so that it can follow the
                    // name of the field that asked for it.
                    auto t = Assets::load<Texture2D>(v.get<std::string>(), &texError);
                    if (!t) throw std::runtime_error(where + "." + n + ": " + texError);
                    m->setTexture(n, t);
                }
            } else if (key == "keywords") {
                if (!value.is_array()) throw std::runtime_error(where + ": expected an array of keyword names");
                for (auto& k : value) {
                    if (!k.is_string()) throw std::runtime_error(where + ": keywords must be strings");
                    m->enableKeyword(k.get<std::string>());
                }
            } else {
                // Unknown fields are errors, so a misspelt "color" is reported instead of being
                // ignored.
                throw std::runtime_error(where + ": unknown field");
            }
        }
        return m;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

void registerRenderAssetLoaders() {
    Assets::registerLoader<Shader>([](const std::string& name, std::string& error) {
        auto s = Shader::find(name);
        if (!s) error = "no shader named '" + name + "'";
        return s;
    });
    Assets::registerLoader<Mesh>([](const std::string& name, std::string& error) {
        auto m = builtinMesh(name);
        if (!m) error = "no built-in mesh named '" + name + "' (meshes made in code are added by name)";
        return m;
    });
    Assets::registerLoader<Texture2D>(loadTexture);
    // A request for the base type is passed on to the Texture2D loader, so both types accept the
    // same names.
    Assets::registerLoader<Texture>([](const std::string& name, std::string& error) -> std::shared_ptr<Texture> {
        return Assets::load<Texture2D>(name, &error);
    });
    Assets::registerLoader<Material>(loadMaterial);
}

namespace {
// The comma expression runs the registration for its effect and yields true, only to give the
// constant a value.
[[maybe_unused]] const bool g_loadersRegistered = (registerRenderAssetLoaders(), true);
}

}  // namespace zz

/*
 * Turns GLSL source text into a linked GL program and remembers where its uniforms live, so later
 * lookups are map searches instead of driver calls. build() needs a current GL context: it
 * compiles both stages, links them, then walks the active uniforms to fill the location table and
 * give samplers their texture units. Callers then bind the program with use(), ask for locations
 * and write values; the setters act on whichever program is bound. The context serial stored by
 * build() decides whether the destructor may delete the GL object.
 */
#include "engine/render/ShaderProgram.h"

#include "engine/platform/Window.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <iterator>

namespace zz {
namespace {

// Returns 0 on failure, with the stage name and the driver's log in error; on success the caller
// owns the shader object and has to delete it.
GLuint compile(GLenum kind, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one byte is kept so the buffer exists even when the driver reports no log.
        std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.c_str();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool isSampler(GLenum type) {
    return type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW || type == GL_SAMPLER_2D_ARRAY ||
           type == GL_SAMPLER_2D_ARRAY_SHADOW || type == GL_SAMPLER_CUBE || type == GL_UNSIGNED_INT_SAMPLER_2D ||
           type == GL_INT_SAMPLER_2D;
}

}  // namespace

// The position in the table is the unit offset: zz_ShadowMap gets 7 + 0 = 7 and zz_Cookie3 gets 7
// + 7 = 14, so reordering the names moves their units.
int engineSamplerUnit(const std::string& name) {
    static const char* const names[] = {"zz_ShadowMap", "zz_ShadowAtlas", "zz_Clusters", "zz_ClusterLights",
                                        "zz_Cookie0",   "zz_Cookie1",     "zz_Cookie2",  "zz_Cookie3"};
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
        if (name == names[i]) return kFirstEngineTextureUnit + i;
    return -1;
}

namespace {

}  // namespace

ShaderProgram::~ShaderProgram() {
    // A program of a context that is already gone went with it.
    if (_program && _serial == Window::liveContextSerial()) glDeleteProgram(_program);
}

bool ShaderProgram::build(const std::string& header, const std::string& vertexSource,
                          const std::string& fragmentSource) {
    _error.clear();
    GLuint vs = compile(GL_VERTEX_SHADER, header + vertexSource, _error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, header + fragmentSource, _error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it when the program goes, so this covers
    // the failed link below as well.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        _error = std::string("link: ") + log.c_str();
        glDeleteProgram(program);
        return false;
    }
    _program = program;
    _serial = Window::liveContextSerial();

    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    // glUniform1i writes to the bound program, so it has to be bound before samplers are given
    // units.
    glUseProgram(program);
    int nextUnit = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        std::string n(name, static_cast<size_t>(length));
        // Arrays report "name[0]"; keep the bare name so callers ask for what they declared.
        if (auto bracket = n.find('['); bracket != std::string::npos) n.resize(bracket);
        // Members of a uniform block have no location of their own; they are recorded with -1,
        // which the setters skip.
        GLint loc = glGetUniformLocation(program, name);
        _locations[n] = loc;
        _uniforms.push_back({n, type, loc, size});
        if (isSampler(type)) {
            int unit = engineSamplerUnit(n);
            // Only samplers unknown to the engine table use up units from 0, in the order the
            // driver lists them.
            if (unit < 0) unit = nextUnit++;
            glUniform1i(loc, unit);
            _samplerUnits[n] = unit;
        }
    }
    // GLSL 3.30 and ES 3.00 cannot name a block's binding in the source.
    GLuint lights = glGetUniformBlockIndex(program, "ZZLights");
    if (lights != GL_INVALID_INDEX) glUniformBlockBinding(program, lights, kLightBlockBinding);
    glUseProgram(0);
    return true;
}

void ShaderProgram::use() const { glUseProgram(_program); }

int ShaderProgram::location(const std::string& name) const {
    auto it = _locations.find(name);
    return it == _locations.end() ? -1 : it->second;
}

int ShaderProgram::samplerUnit(const std::string& name) const {
    auto it = _samplerUnits.find(name);
    return it == _samplerUnits.end() ? -1 : it->second;
}

// A location of -1 from location() makes these calls do nothing, so callers need not test for
// uniforms the program lacks.
void ShaderProgram::set(int l, float v) const { if (l >= 0) glUniform1f(l, v); }
void ShaderProgram::set(int l, int v) const { if (l >= 0) glUniform1i(l, v); }
void ShaderProgram::set(int l, const glm::vec2& v) const { if (l >= 0) glUniform2fv(l, 1, glm::value_ptr(v)); }
void ShaderProgram::set(int l, const glm::vec3& v) const { if (l >= 0) glUniform3fv(l, 1, glm::value_ptr(v)); }
void ShaderProgram::set(int l, const glm::vec4& v) const { if (l >= 0) glUniform4fv(l, 1, glm::value_ptr(v)); }
void ShaderProgram::set(int l, const glm::ivec4& v) const { if (l >= 0) glUniform4iv(l, 1, glm::value_ptr(v)); }
void ShaderProgram::set(int l, const glm::mat4& v) const {
    // GL_FALSE means no transpose: glm already stores matrices column by column, as GL reads them.
    if (l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(v));
}
void ShaderProgram::setArray(int l, const glm::mat4* v, int count) const {
    if (l >= 0 && count > 0) glUniformMatrix4fv(l, count, GL_FALSE, glm::value_ptr(v[0]));
}
void ShaderProgram::setArray(int l, const glm::vec4* v, int count) const {
    if (l >= 0 && count > 0) glUniform4fv(l, count, glm::value_ptr(v[0]));
}

}  // namespace zz

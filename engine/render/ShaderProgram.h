#pragma once
#include <glm/glm.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace zz {

// Vertex attribute slots shared by every shader and mesh.
enum VertexAttribute : unsigned {
    kAttribPosition = 0,
    kAttribNormal = 1,
    kAttribUv = 2,
    kAttribColor = 3,
    kAttribBoneIndices = 4,
    kAttribBoneWeights = 5,
    kAttribInstanceModel = 6,  // 6 to 9: the columns of an instance's model matrix
};

// Texture units: a material's own textures take units from 0 up; the renderer's per-view
// textures (shadow maps, light table, clusters, cookies) sit on fixed units from this one up,
// bound once per view and never disturbed by material changes. OpenGL ES 3.0 guarantees 16.
inline constexpr int kFirstEngineTextureUnit = 7;
// The fixed unit of an engine sampler ("zz_ShadowMap", "zz_Clusters" ...), -1 for others.
int engineSamplerUnit(const std::string& name);
// The binding point of the lights' uniform block "ZZLights".
inline constexpr unsigned kLightBlockBinding = 0;

// A linked GL program with its uniforms looked up once. Sources are written without a
// #version line; the header for the context (GLSL 3.30 core or GLSL ES 3.00) is put in front.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles and links; on failure returns false and `error()` holds the driver's log.
    bool build(const std::string& header, const std::string& vertexSource, const std::string& fragmentSource);
    const std::string& error() const { return _error; }
    unsigned int id() const { return _program; }
    bool valid() const { return _program != 0; }

    void use() const;
    // Location of a uniform, -1 when the program does not use it.
    int location(const std::string& name) const;
    // Texture unit reserved for a sampler uniform, -1 when the program has no such sampler.
    int samplerUnit(const std::string& name) const;

    struct UniformInfo {
        std::string name;
        unsigned int type;
        int location;
        int size;
    };
    const std::vector<UniformInfo>& uniforms() const { return _uniforms; }

    void set(int location, float v) const;
    void set(int location, int v) const;
    void set(int location, const glm::vec2& v) const;
    void set(int location, const glm::vec3& v) const;
    void set(int location, const glm::vec4& v) const;
    void set(int location, const glm::ivec4& v) const;
    void set(int location, const glm::mat4& v) const;
    void setArray(int location, const glm::mat4* v, int count) const;
    void setArray(int location, const glm::vec4* v, int count) const;

private:
    unsigned int _program = 0;
    int _serial = 0;
    std::string _error;
    std::vector<UniformInfo> _uniforms;
    std::unordered_map<std::string, int> _locations;
    std::unordered_map<std::string, int> _samplerUnits;
};

}  // namespace zz

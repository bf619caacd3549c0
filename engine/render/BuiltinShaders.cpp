/*
 * Holds the GLSL text of the engine's own shaders and builds the Shader objects from it. Mesh
 * shaders pair kMeshVertex with a fragment body that meshFragment prefixes with the shared inputs;
 * the lit ones also get the size defines and kLighting in front. Screen effects pair kScreenVertex
 * with kEffectCommon plus a body, through effect(). createBuiltinShaders joins the pieces, gives
 * each shader its default properties and draw state, and returns the list. Uniform names in the
 * text and property names in the tables have to agree.
 */
#include "engine/render/BuiltinShaders.h"

#include "engine/render/Shader.h"
#include "engine/render/ViewLights.h"

#include <string>

namespace zz {
namespace {

// Every source below compiles as GLSL 3.30 core and as GLSL ES 3.00: no implicit int/float
// conversions, explicit float literals, no desktop-only built-ins.

const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in uvec4 a_boneIndices;
layout(location = 5) in vec4 a_boneWeights;
#ifdef ZZ_INSTANCED
// One model matrix per instance, column by column.
layout(location = 6) in vec4 a_model0;
layout(location = 7) in vec4 a_model1;
layout(location = 8) in vec4 a_model2;
layout(location = 9) in vec4 a_model3;
#else
uniform mat4 zz_Model;
uniform mat4 zz_NormalMatrix;
#endif

uniform mat4 zz_ViewProj;
uniform vec4 _MainTex_ST;
#ifdef ZZ_SKINNED
uniform mat4 zz_Bones[48];
uniform int zz_BoneWeightCount;
#endif
#ifdef ZZ_OUTLINE
uniform float _Outline;
#endif

out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;

void main() {
    vec4 position = vec4(a_position, 1.0);
    vec3 normal = a_normal;
#ifdef ZZ_SKINNED
    // Only the strongest bones the quality setting allows, renormalised.
    vec4 w = a_boneWeights;
    if (zz_BoneWeightCount < 4) w.w = 0.0;
    if (zz_BoneWeightCount < 3) w.z = 0.0;
    if (zz_BoneWeightCount < 2) w.y = 0.0;
    float total = w.x + w.y + w.z + w.w;
    w = total > 0.0 ? w / total : vec4(1.0, 0.0, 0.0, 0.0);
    mat4 skin = zz_Bones[int(a_boneIndices.x)] * w.x + zz_Bones[int(a_boneIndices.y)] * w.y +
                zz_Bones[int(a_boneIndices.z)] * w.z + zz_Bones[int(a_boneIndices.w)] * w.w;
    position = skin * position;
    normal = mat3(skin) * normal;
#endif
#ifdef ZZ_OUTLINE
    position.xyz += normalize(normal) * _Outline;
#endif
#ifdef ZZ_INSTANCED
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    // Rotation times scale: the inverse transpose is the matrix with each column divided by
    // its squared length, which saves an inverse per vertex.
    vec3 s2 = vec3(dot(a_model0.xyz, a_model0.xyz), dot(a_model1.xyz, a_model1.xyz), dot(a_model2.xyz, a_model2.xyz));
    v_normal = mat3(model) * (normal / max(s2, vec3(1e-8)));
#else
    mat4 model = zz_Model;
    v_normal = mat3(zz_NormalMatrix) * normal;
#endif
    vec4 world = model * position;
    v_worldPos = world.xyz;
    vec4 st = _MainTex_ST;
    if (st.x == 0.0 && st.y == 0.0) st = vec4(1.0, 1.0, 0.0, 0.0);
    v_uv = a_uv * st.xy + st.zw;
    v_color = a_color;
    gl_Position = zz_ViewProj * world;
}
)";

// Lights, fog and shadows shared by the lit fragment shaders. Every light of the view sits in
// the uniform block ZZLights (four vectors each); directional ones first (zz_GlobalLightCount, they reach every
// pixel), then the local ones, which a pixel finds through the cluster of the view it lies
// in: the view is cut into 16 x 8 tiles and 16 depth slices, each cluster lists the lights
// whose reach touches it. So a corridor with forty lamps costs each pixel only the few near it.
const char* kLighting = R"(
uniform vec3 zz_CameraPos;
uniform vec3 zz_CameraForward;
uniform vec3 zz_Ambient;
uniform int zz_GlobalLightCount;
uniform vec4 zz_ClusterViewport;  // x, y, width, height of the view in pixels
uniform vec4 zz_ClusterDepth;     // near, slices per log unit
// The draw's own lights when few touch it (count -1: find them through the clusters).
uniform ivec4 zz_ObjectLights;
uniform int zz_ObjectLightCount;
// Per light: xyz position, w type (0 directional, 1 point, 2 spot); xyz direction it shines
// along, w cos(outer half angle); rgb colour x intensity, w range; x cos(inner half angle),
// y first shadow tile (-1 none, -2 the cascades), z shadow strength, w cookie (-1 none).
// Per shadow tile: its view-projection; where it sits in the atlas (scale, offset); x normal
// offset per metre, y inset. Per cookie: the spot's view-projection.
layout(std140) uniform ZZLights {
    vec4 zz_Lights[ZZ_MAX_VIEW_LIGHTS * 4];
    vec4 zz_Tiles[ZZ_MAX_SHADOW_TILES * 6];
    vec4 zz_CookieMatrices[ZZ_MAX_COOKIES * 4];
};
uniform highp usampler2D zz_Clusters;      // (first index, count) per cluster
uniform highp usampler2D zz_ClusterLights; // light rows, ZZ_INDEX_WIDTH per texture row
uniform highp sampler2DShadow zz_ShadowAtlas;
uniform sampler2D zz_Cookie0;
uniform sampler2D zz_Cookie1;
uniform sampler2D zz_Cookie2;
uniform sampler2D zz_Cookie3;
uniform vec4 zz_FogColor;
uniform vec4 zz_FogParams;           // x mode (0 off, 1 linear, 2 exp, 3 exp2), y density, z start, w end
uniform int zz_CascadeCount;
uniform mat4 zz_ShadowMatrices[4];
uniform vec4 zz_CascadeSplits;
uniform float zz_ShadowStrength;
uniform highp sampler2DArrayShadow zz_ShadowMap;

vec4 zz_tile(int tile, int k) { return zz_Tiles[tile * 6 + k]; }

float cascadeShadow(vec3 worldPos, vec3 normal, vec3 toLight) {
    if (zz_CascadeCount <= 0) return 1.0;
    float depth = dot(worldPos - zz_CameraPos, zz_CameraForward);
    int cascade = zz_CascadeCount - 1;
    for (int i = zz_CascadeCount - 1; i >= 0; --i) {
        if (depth < zz_CascadeSplits[i]) cascade = i;
    }
    if (depth > zz_CascadeSplits[zz_CascadeCount - 1]) return 1.0;
    float slope = 1.0 - max(dot(normal, toLight), 0.0);
    vec3 offsetPos = worldPos + normal * (0.02 + 0.05 * slope) * float(cascade + 1);
    vec4 p = zz_ShadowMatrices[cascade] * vec4(offsetPos, 1.0);
    vec3 c = p.xyz / p.w * 0.5 + 0.5;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0 || c.z > 1.0) return 1.0;
    float lit = texture(zz_ShadowMap, vec4(c.xy, float(cascade), c.z - 0.002));
    return mix(1.0, lit, zz_ShadowStrength);
}

// A tile of the shadow atlas: its light's view-projection, where it sits in the atlas, the
// normal offset per metre of distance and the inset that keeps filtering inside the tile.
float atlasShadow(int tile, vec3 worldPos, vec3 normal, float dist) {
    mat4 m = mat4(zz_tile(tile, 0), zz_tile(tile, 1), zz_tile(tile, 2), zz_tile(tile, 3));
    vec4 rect = zz_tile(tile, 4);
    vec4 extra = zz_tile(tile, 5);
    vec4 p = m * vec4(worldPos + normal * (extra.x * dist), 1.0);
    if (p.w <= 0.0) return 1.0;
    vec3 c = p.xyz / p.w * 0.5 + 0.5;
    if (c.z >= 1.0) return 1.0;
    vec2 uv = clamp(c.xy, vec2(extra.y), vec2(1.0 - extra.y)) * rect.xy + rect.zw;
    return texture(zz_ShadowAtlas, vec3(uv, c.z - extra.z));
}

// Read at the top level of detail: inside the light loop the screen derivatives that pick a
// mip level are not defined.
vec3 cookieColor(int slot, vec2 uv) {
    if (slot == 0) return textureLod(zz_Cookie0, uv, 0.0).rgb;
    if (slot == 1) return textureLod(zz_Cookie1, uv, 0.0).rgb;
    if (slot == 2) return textureLod(zz_Cookie2, uv, 0.0).rgb;
    return textureLod(zz_Cookie3, uv, 0.0).rgb;
}

// One light's diffuse and specular contribution.
vec3 shadeLight(int row, vec3 diffuseColor, vec3 specColor, vec3 worldPos, vec3 n, vec3 viewDir, float gloss,
                bool toon) {
    vec4 pt = zz_Lights[row * 4];
    vec4 dc = zz_Lights[row * 4 + 1];
    vec4 cr = zz_Lights[row * 4 + 2];
    vec4 params = zz_Lights[row * 4 + 3];
    vec3 toLight;
    float attenuation = 1.0;
    float dist = 0.0;
    vec3 tint = cr.rgb;
    if (pt.w < 0.5) {
        toLight = -dc.xyz;
    } else {
        vec3 d = pt.xyz - worldPos;
        dist = length(d);
        if (dist >= cr.w) return vec3(0.0);
        toLight = d / max(dist, 0.0001);
        float x = dist / max(cr.w, 0.0001);
        float window = 1.0 - x * x;
        attenuation = window * window;
        if (pt.w > 1.5) {
            float cosAngle = dot(-toLight, dc.xyz);
            if (cosAngle <= dc.w) return vec3(0.0);
            attenuation *= smoothstep(dc.w, params.x, cosAngle);
#ifdef ZZ_COOKIES
            if (params.w >= 0.0) {
                int c = int(params.w + 0.5) * 4;
                mat4 m = mat4(zz_CookieMatrices[c], zz_CookieMatrices[c + 1], zz_CookieMatrices[c + 2],
                              zz_CookieMatrices[c + 3]);
                vec4 p = m * vec4(worldPos, 1.0);
                tint *= cookieColor(int(params.w + 0.5), p.xy / p.w * 0.5 + 0.5);
            }
#endif
        }
    }
    float diffuse = max(dot(n, toLight), 0.0);
    if (diffuse <= 0.0 && !toon) return vec3(0.0);
    // The renderer compiles these in only for views that have them: a branch not taken still
    // costs a software rasteriser (and some small GPUs) its whole body.
#ifdef ZZ_CASCADES
    if (params.y < -1.5) attenuation *= cascadeShadow(worldPos, n, toLight);
#endif
#ifdef ZZ_ATLAS_SHADOWS
    if (params.y > -0.5) {
        int tile = int(params.y + 0.5);
        if (pt.w < 1.5) {
            // Point lights: six faces in a row, +x -x +y -y +z -z, picked by the main axis.
            vec3 a = abs(worldPos - pt.xyz);
            vec3 d = worldPos - pt.xyz;
            if (a.x >= a.y && a.x >= a.z) tile += d.x > 0.0 ? 0 : 1;
            else if (a.y >= a.z) tile += d.y > 0.0 ? 2 : 3;
            else tile += d.z > 0.0 ? 4 : 5;
        }
        attenuation *= mix(1.0, atlasShadow(tile, worldPos, n, dist), params.z);
    }
#endif
    if (toon) diffuse = diffuse > 0.5 ? 1.0 : (diffuse > 0.1 ? 0.55 : 0.2);
    vec3 h = normalize(toLight + viewDir);
    float spec = gloss > 0.0 ? pow(max(dot(n, h), 0.0), 4.0 + gloss * 124.0) * gloss : 0.0;
    return (diffuseColor * diffuse + specColor * (spec * diffuse)) * tint * attenuation;
}

uvec2 clusterOf(vec3 worldPos) {
    vec2 inView = (gl_FragCoord.xy - zz_ClusterViewport.xy) / max(zz_ClusterViewport.zw, vec2(1.0));
    int cx = clamp(int(inView.x * float(ZZ_CLUSTER_X)), 0, ZZ_CLUSTER_X - 1);
    int cy = clamp(int(inView.y * float(ZZ_CLUSTER_Y)), 0, ZZ_CLUSTER_Y - 1);
    float depth = max(dot(worldPos - zz_CameraPos, zz_CameraForward), zz_ClusterDepth.x);
    int cz = clamp(int(log(depth / zz_ClusterDepth.x) * zz_ClusterDepth.y), 0, ZZ_CLUSTER_Z - 1);
    return texelFetch(zz_Clusters, ivec2(cx + cy * ZZ_CLUSTER_X, cz), 0).rg;
}

vec3 applyLightsSplit(vec3 diffuseColor, vec3 specColor, vec3 worldPos, vec3 normal, float gloss, bool toon) {
    vec3 n = normalize(normal);
    vec3 viewDir = normalize(zz_CameraPos - worldPos);
    vec3 result = vec3(0.0);
    // One loop over the directional lights, then the draw's own or its cluster's: one copy of
    // the shading code, which software rasterisers (and small GPUs) run fastest.
    bool own = zz_ObjectLightCount >= 0;
    uvec2 cluster = own ? uvec2(0u, uint(zz_ObjectLightCount)) : clusterOf(worldPos);
    int total = zz_GlobalLightCount + int(cluster.y);
    for (int k = 0; k < total; ++k) {
        int row = k;
        if (k >= zz_GlobalLightCount) {
            int local = k - zz_GlobalLightCount;
            if (own) {
                row = zz_ObjectLights[local];
            } else {
                uint at = cluster.x + uint(local);
                row = int(texelFetch(zz_ClusterLights, ivec2(int(at % uint(ZZ_INDEX_WIDTH)), int(at / uint(ZZ_INDEX_WIDTH))), 0).r);
            }
        }
        result += shadeLight(row, diffuseColor, specColor, worldPos, n, viewDir, gloss, toon);
    }
    return result;
}

vec3 applyLights(vec3 albedo, vec3 worldPos, vec3 normal, float gloss, bool toon) {
    return albedo * zz_Ambient + applyLightsSplit(albedo, vec3(1.0), worldPos, normal, gloss, toon);
}

vec3 applyFog(vec3 color, vec3 worldPos) {
    int mode = int(zz_FogParams.x + 0.5);
    if (mode == 0) return color;
    float dist = length(worldPos - zz_CameraPos);
    float f;
    if (mode == 1) f = (zz_FogParams.w - dist) / max(zz_FogParams.w - zz_FogParams.z, 0.0001);
    else if (mode == 2) f = exp(-zz_FogParams.y * dist);
    else f = exp(-(zz_FogParams.y * dist) * (zz_FogParams.y * dist));
    return mix(zz_FogColor.rgb, color, clamp(f, 0.0, 1.0));
}
)";

// What every mesh fragment shader receives from the mesh vertex shader, and what it writes.
const char* kMeshFragmentInputs = R"(
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 fragColor;
)";

// Puts the shared inputs and fragColor in front of a body, so a body must not declare them again.
// The linker matches them by name and type with the outputs of kMeshVertex, so a change to one
// side has to be made on the other as well.
std::string meshFragment(const char* body) { return std::string(kMeshFragmentInputs) + body; }

// The sizes the lighting code shares with the renderer, from the renderer's own constants.
std::string lightingSizes() {
    // The GLSL steps through the block with literal factors: light row 3 starts at vector 12 (3 x
    // 4), and shadow tile 2 at vector 12 of its array (2 x 6). If the renderer's constants changed
    // alone, the shader would read the wrong vectors without any error, so the build stops here
    // instead.
    static_assert(kLightVectors == 4 && kTileVectors == 6, "the light block layout in kLighting");
    // Each define needs its own line, because a preprocessor directive runs to the newline;
    // without it the next define would become part of this one's value.
    auto define = [](const char* name, int value) { return "#define " + std::string(name) + " " + std::to_string(value) + "\n"; };
    // These names set array lengths in the uniform block and the addressing of the cluster
    // textures, so both sides must use the same numbers. With 16 tiles across, tile (3, 2) lies in
    // column 3 + 2 x 16 = 35, and the depth slice is the row. With an index width of 256, list
    // entry 600 is read at column 88 of row 2.
    return define("ZZ_MAX_VIEW_LIGHTS", kMaxViewLights) + define("ZZ_MAX_SHADOW_TILES", kMaxShadowTiles) +
           define("ZZ_MAX_COOKIES", kMaxCookies) + define("ZZ_CLUSTER_X", kClusterX) + define("ZZ_CLUSTER_Y", kClusterY) +
           define("ZZ_CLUSTER_Z", kClusterZ) + define("ZZ_INDEX_WIDTH", kClusterIndexWidth);
}

// The lit surface. Emission is always added ("_EmissionColor" x "_EmissionMap", black by
// default), so code can raise it at run time for a highlight without switching variants.
// Metal and smoothness: "_Metallic" and "_Glossiness" (1 - roughness), scaled by
// "_MetallicGlossMap" (green roughness, blue metal, as glTF stores them; white by default, so
// a material without one keeps its factors). Keywords: _NORMALMAP ("_BumpMap", "_BumpScale";
// the tangent frame comes from the screen derivatives of position and uv, so meshes need no
// tangents; +u is the tangent, +v the bitangent), _OCCLUSIONMAP ("_OcclusionMap" red,
// "_OcclusionStrength"), _ALPHATEST_ON ("_Cutoff", also in shadow maps), _DETAIL_MULX2.
// Blending (_ALPHABLEND_ON) and two-sided drawing ("_Cull") are the material's draw state,
// see Material.h.
const char* kStandardFragment = R"(

uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _EmissionColor;
uniform sampler2D _EmissionMap;
uniform float _Glossiness;
uniform float _Metallic;
uniform float _Cutoff;
#ifdef _DETAIL_MULX2
uniform sampler2D _DetailAlbedoMap;
#endif
#ifdef _NORMALMAP
uniform sampler2D _BumpMap;
uniform float _BumpScale;
vec3 perturbNormal(vec3 n, vec3 p, vec2 uv) {
    vec3 dp1 = dFdx(p), dp2 = dFdy(p);
    vec2 duv1 = dFdx(uv), duv2 = dFdy(uv);
    vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    // The world is left-handed, so the screen-derivative frame comes out mirrored: flip it.
    float scale = -inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
    vec3 m = texture(_BumpMap, uv).xyz * 2.0 - 1.0;
    m.xy *= _BumpScale;
    return normalize(mat3(t * scale, b * scale, n) * m);
}
#endif
uniform sampler2D _MetallicGlossMap;
#ifdef _OCCLUSIONMAP
uniform sampler2D _OcclusionMap;
uniform float _OcclusionStrength;
#endif

void main() {
    vec4 albedo = texture(_MainTex, v_uv) * _Color * v_color;
#ifdef _ALPHATEST_ON
    if (albedo.a < _Cutoff) discard;
#endif
#ifdef _DETAIL_MULX2
    albedo.rgb *= texture(_DetailAlbedoMap, v_uv).rgb * 2.0;
#endif
    // A two-sided surface seen from behind is lit as its back.
    vec3 n = gl_FrontFacing ? normalize(v_normal) : -normalize(v_normal);
#ifdef _NORMALMAP
    n = perturbNormal(n, v_worldPos, v_uv);
#endif
    vec4 mr = texture(_MetallicGlossMap, v_uv);
    float gloss = clamp(1.0 - (1.0 - _Glossiness) * mr.g, 0.0, 1.0);
    float metal = _Metallic * mr.b;
    float occlusion = 1.0;
#ifdef _OCCLUSIONMAP
    occlusion = mix(1.0, texture(_OcclusionMap, v_uv).r, _OcclusionStrength);
#endif
    vec3 diffuseColor = albedo.rgb * (1.0 - metal);
    vec3 specColor = mix(vec3(1.0), albedo.rgb, metal);
    vec3 color = albedo.rgb * zz_Ambient * occlusion +
                 applyLightsSplit(diffuseColor, specColor, v_worldPos, n, gloss, false);
    color += _EmissionColor.rgb * texture(_EmissionMap, v_uv).rgb;
    fragColor = vec4(applyFog(color, v_worldPos), albedo.a);
}
)";

const char* kToonFragment = R"(
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() {
    vec4 albedo = texture(_MainTex, v_uv) * _Color * v_color;
    fragColor = vec4(applyFog(applyLights(albedo.rgb, v_worldPos, v_normal, 0.0, true), v_worldPos), albedo.a);
}
)";

// A flat colour without light or fog. The shape comes from the vertex shader built with
// ZZ_OUTLINE, which pushes each vertex along its normal after skinning but before the model
// matrix. The width is thus in model units: 0.02 on an object scaled by 2 is 0.04 in the world.
const char* kOutlineFragment = R"(
uniform vec4 _OutlineColor;
void main() { fragColor = _OutlineColor; }
)";

// Neither lights nor fog touch this colour. The vertex colour is a factor too, so it has to be
// white for texture and "_Color" to appear unchanged.
const char* kUnlitFragment = R"(
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() { fragColor = texture(_MainTex, v_uv) * _Color * v_color; }
)";

// The same product as the unlit shader, but tinted through "_TintColor"; setting "_Color" on a
// particle material has no effect. The alpha is multiplied as well, so vertex colours can fade a
// particle out.
const char* kParticleFragment = R"(
uniform vec4 _TintColor;
uniform sampler2D _MainTex;
void main() { fragColor = texture(_MainTex, v_uv) * _TintColor * v_color; }
)";

// Only depth matters here, so the colour is a constant. The discard under _ALPHATEST_ON drops the
// depth write too, which lets light through the holes of a cut-out texture: alpha 0.4 with a
// cutoff of 0.5 leaves no shadow. It declares its own input and output and must therefore not go
// through meshFragment, which would declare them twice.
const char* kShadowFragment = R"(
in vec2 v_uv;
layout(location = 0) out vec4 fragColor;
#ifdef _ALPHATEST_ON
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Cutoff;
#endif
void main() {
#ifdef _ALPHATEST_ON
    if ((texture(_MainTex, v_uv) * _Color).a < _Cutoff) discard;
#endif
    fragColor = vec4(1.0);
}
)";

// Full-screen passes draw one triangle covering the target; uv runs 0..1 over the screen.
const char* kScreenVertex = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Goes in front of each effect body, so a body uses these uniforms and helpers without declaring
// them. hash gives a value from 0 up to but not including 1 and repeats for the same input, which
// is why the animated effects mix the time into its argument. The luminance weights add up to 1,
// so white keeps brightness 1.
const char* kEffectCommon = R"(
in vec2 v_uv;
layout(location = 0) out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;  // 1/width, 1/height, width, height
uniform vec4 zz_Time;             // seconds, seconds / 20, seconds * 2, seconds * 3
float hash(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}
float luminance(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
)";

// With the default white "_Color" this is a plain copy, alpha included.
const char* kBlitFragment = R"(
uniform vec4 _Color;
void main() { fragColor = texture(_MainTex, v_uv) * _Color; }
)";

// Blood: the mask (alpha of "_BloodTex") grows over the screen with "_BloodAmount"; where it
// covers, the normal map ("_BloodBump") bends the view by "_Distortion" and shades the blood.
const char* kBloodFragment = R"(
uniform sampler2D _BloodTex;
uniform sampler2D _BloodBump;
uniform float _Distortion;
uniform float _BloodAmount;
void main() {
    float amount = clamp(_BloodAmount, 0.0, 1.0);
    vec4 blood = texture(_BloodTex, v_uv);
    float cover = clamp((blood.a + amount - 1.0) * 8.0, 0.0, 1.0);
    vec3 bump = texture(_BloodBump, v_uv).xyz * 2.0 - 1.0;
    vec2 offset = bump.xy * _Distortion * cover * 0.05;
    vec3 scene = texture(_MainTex, v_uv + offset).rgb;
    float shade = clamp(0.75 + dot(normalize(bump), normalize(vec3(-0.4, 0.5, 0.75))) * 0.35, 0.0, 1.3);
    vec3 wet = blood.rgb * shade;
    fragColor = vec4(mix(scene, wet, cover), 1.0);
}
)";

const char* kBlurFragment = R"(
uniform float _BlurSize;
void main() {
    vec2 t = _MainTex_TexelSize.xy * max(_BlurSize, 0.0);
    vec3 sum = vec3(0.0);
    float weights[3] = float[3](0.227, 0.194, 0.121);
    sum += texture(_MainTex, v_uv).rgb * weights[0] * weights[0];
    float total = weights[0] * weights[0];
    for (int x = -2; x <= 2; ++x) {
        for (int y = -2; y <= 2; ++y) {
            if (x == 0 && y == 0) continue;
            float w = weights[x < 0 ? -x : x] * weights[y < 0 ? -y : y];
            sum += texture(_MainTex, v_uv + vec2(float(x), float(y)) * t).rgb * w;
            total += w;
        }
    }
    fragColor = vec4(sum / total, 1.0);
}
)";

// The grain is centred on zero, so it brightens as often as it darkens: at intensity 0.3 it
// changes a channel by at most 0.09. fract keeps the time offset between 0 and 311 however long
// the game has run. The sine has a period of two pixel rows, so neighbouring rows alternate
// between dark and untouched, and the pattern moves 40 rows a second. At scanline intensity 0.5 a
// dark row is multiplied by 0.825.
const char* kNoiseFragment = R"(
uniform float _GrainIntensity;
uniform float _ScanlineIntensity;
void main() {
    vec3 c = texture(_MainTex, v_uv).rgb;
    float grain = hash(v_uv * _MainTex_TexelSize.zw + fract(zz_Time.x * 7.13) * 311.0) - 0.5;
    c += grain * _GrainIntensity * 0.6;
    float line = 0.5 + 0.5 * sin((v_uv.y * _MainTex_TexelSize.w + zz_Time.x * 40.0) * 3.14159);
    c *= 1.0 - _ScanlineIntensity * 0.35 * line;
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// The screen is cut into 24 bands, and the picture jumps 12 times a second because the time is
// floored. At intensity 0.5 a band moves when its hash exceeds 0.75, so roughly one in four, by at
// most 0.0375 of the width; fract wraps the image around the edge. Red and blue are read 0.003 to
// either side of green. At intensity 0 the threshold is 1, which hash never reaches, and the scene
// passes unchanged.
const char* kGlitchFragment = R"(
uniform float _Intensity;
void main() {
    float band = floor(v_uv.y * 24.0);
    float t = floor(zz_Time.x * 12.0);
    float r = hash(vec2(band, t));
    float shift = r > 1.0 - _Intensity * 0.5 ? (hash(vec2(t, band + 3.0)) - 0.5) * 0.15 * _Intensity : 0.0;
    vec2 uv = vec2(fract(v_uv.x + shift), v_uv.y);
    float split = 0.006 * _Intensity;
    vec3 c = vec3(texture(_MainTex, uv + vec2(split, 0.0)).r, texture(_MainTex, uv).g,
                  texture(_MainTex, uv - vec2(split, 0.0)).b);
    fragColor = vec4(c, 1.0);
}
)";

// Reduces the scene to brightness, amplifies it, adds noise and colours the result last, so
// "_Tint" is the colour of a fully bright pixel. The vignette falls with the squared distance from
// the centre: the middle of a screen edge keeps 1 - 0.25 x 2.2 = 0.45, while the corners would
// reach -0.1 and are clamped to black.
const char* kNightVisionFragment = R"(
uniform float _Brightness;
uniform float _NoiseIntensity;
uniform vec4 _Tint;
void main() {
    float l = luminance(texture(_MainTex, v_uv).rgb) * _Brightness;
    l += (hash(v_uv * _MainTex_TexelSize.zw + zz_Time.x) - 0.5) * _NoiseIntensity;
    vec2 d = v_uv - 0.5;
    float vignette = clamp(1.0 - dot(d, d) * 2.2, 0.0, 1.0);
    fragColor = vec4(clamp(l * vignette, 0.0, 1.0) * _Tint.rgb, 1.0);
}
)";

// Blends the new frame with "_History". The cap at 0.95 always lets at least a twentieth of the
// new frame in; at 1 the picture would show nothing but the history. If each result is fed back as
// history, an amount of 0.6 leaves a frame with 0.6 of its weight after one step and 0.36 after
// two.
const char* kMotionBlurFragment = R"(
uniform sampler2D _History;
uniform float _BlurAmount;
void main() {
    vec3 now = texture(_MainTex, v_uv).rgb;
    vec3 before = texture(_History, v_uv).rgb;
    fragColor = vec4(mix(now, before, clamp(_BlurAmount, 0.0, 0.95)), 1.0);
}
)";

// Short makers for the property tables below. The kind says which member counts; the others are
// left zero or empty.
ShaderProperty f(float v) { return {ShaderProperty::Kind::Float, v, {}, {}}; }
ShaderProperty v4(float x, float y, float z, float w) { return {ShaderProperty::Kind::Vector, 0, {x, y, z, w}, {}}; }
ShaderProperty tex(const char* fallback) { return {ShaderProperty::Kind::Texture, 0, {}, fallback}; }

// Builds a one-pass screen shader. kScreenVertex needs no vertex data: vertex numbers 0, 1 and 2
// give the corners (-1, -1), (3, -1) and (-1, 3), a triangle larger than the screen, so no
// diagonal seam crosses the picture.
std::shared_ptr<Shader> effect(const char* name, const char* fragment, std::map<std::string, ShaderProperty> props) {
    // Added here for all effects, since kEffectCommon declares it; a "_MainTex" entry in the
    // caller's table would be replaced.
    props["_MainTex"] = tex("white");
    // Opaque, so the output replaces what the target held instead of mixing with it.
    ShaderPass pass{kScreenVertex, std::string(kEffectCommon) + fragment, CullMode::Off, BlendMode::Opaque, false,
                    false};
    return std::make_shared<Shader>(name, std::vector<ShaderPass>{pass}, std::move(props), Shader::Overlay, false);
}

}  // namespace

// Each call builds a fresh set of Shader objects, shared only through the returned pointers. Other
// code asks for shaders by these exact names, as BlurEffect does with "ImageEffects/Blur", so
// renaming one here means changing its users too.
std::vector<std::shared_ptr<Shader>> createBuiltinShaders() {
    std::vector<std::shared_ptr<Shader>> out;
    // The defines must come first, because kLighting uses them as array sizes. Its loop takes the
    // directional lights and then the draw's own list or that of the pixel's cluster. With one
    // directional light and zz_ObjectLightCount 2, it reads row 0 and then the rows in
    // zz_ObjectLights[0] and [1]. That list is an ivec4, so the count must not go above 4; -1
    // selects the clusters.
    const std::string lit = lightingSizes() + kLighting;
    // The defaults leave a formula unchanged where a material sets nothing. A white
    // "_MetallicGlossMap" keeps the factors: gloss is 1 - (1 - 0.3) x 1 = 0.3 and metal 0.
    // "_EmissionColor" is black, so the white "_EmissionMap" adds no light. "grey" goes with the
    // doubling under _DETAIL_MULX2, where 0.5 x 2 is 1. "_MainTex_ST" holds the uv scale and then
    // the offset.
    std::map<std::string, ShaderProperty> standardProps = {
        {"_Color", v4(1, 1, 1, 1)},       {"_MainTex", tex("white")},         {"_EmissionColor", v4(0, 0, 0, 1)},
        {"_EmissionMap", tex("white")},   {"_Glossiness", f(0.3f)},          {"_Cutoff", f(0.5f)},
        {"_DetailAlbedoMap", tex("grey")}, {"_MainTex_ST", v4(1, 1, 0, 0)},  {"_Metallic", f(0.0f)},
        {"_BumpMap", tex("bump")},         {"_BumpScale", f(1.0f)},          {"_MetallicGlossMap", tex("white")},
        {"_OcclusionMap", tex("white")},   {"_OcclusionStrength", f(1.0f)}};
    // Back faces have their normal flipped before perturbNormal, which builds its frame around
    // that normal. Where the uv does not change between pixels, both tangents are zero and the
    // lower bound of 1e-20 avoids a division by zero.
    out.push_back(std::make_shared<Shader>(
        "Standard", std::vector<ShaderPass>{{kMeshVertex, lit + meshFragment(kStandardFragment)}}, standardProps));

    ShaderPass toonBody{kMeshVertex, lit + meshFragment(kToonFragment)};
    // The define has to stand before kMeshVertex, whose #ifdef checks are evaluated from top to
    // bottom. Culling the front faces leaves the inside of the swollen hull, which shows only
    // where it sticks out around the body; with front faces drawn it would cover the model. The
    // fragment needs no lighting text.
    ShaderPass outline{std::string("#define ZZ_OUTLINE 1\n") + kMeshVertex, meshFragment(kOutlineFragment), CullMode::Front};
    out.push_back(std::make_shared<Shader>(
        "Toon/Basic Outline", std::vector<ShaderPass>{toonBody, outline},
        std::map<std::string, ShaderProperty>{{"_Color", v4(1, 1, 1, 1)},
                                              {"_MainTex", tex("white")},
                                              {"_OutlineColor", v4(0, 0, 0, 1)},
                                              {"_Outline", f(0.02f)},
                                              {"_MainTex_ST", v4(1, 1, 0, 0)}}));

    std::map<std::string, ShaderProperty> unlitProps = {
        {"_Color", v4(1, 1, 1, 1)}, {"_MainTex", tex("white")}, {"_MainTex_ST", v4(1, 1, 0, 0)}};
    // "Unlit/Color" and "Unlit/Texture" use the same source and defaults. A plain colour results
    // because "_MainTex" falls back to white, and white times "_Color" is "_Color".
    out.push_back(std::make_shared<Shader>("Unlit/Color", std::vector<ShaderPass>{{kMeshVertex, meshFragment(kUnlitFragment)}},
                                           unlitProps, Shader::Geometry, false));
    out.push_back(std::make_shared<Shader>("Unlit/Texture", std::vector<ShaderPass>{{kMeshVertex, meshFragment(kUnlitFragment)}},
                                           unlitProps, Shader::Geometry, false));
    // Without culling, the back of a see-through surface is drawn too. The Transparent queue
    // matters because blending needs the opaque scene already in the target.
    ShaderPass unlitTransparent{kMeshVertex, meshFragment(kUnlitFragment), CullMode::Off, BlendMode::Alpha, true, false};
    out.push_back(std::make_shared<Shader>("Unlit/Transparent", std::vector<ShaderPass>{unlitTransparent},
                                           unlitProps, Shader::Transparent, false));

    std::map<std::string, ShaderProperty> particleProps = {
        {"_TintColor", v4(1, 1, 1, 1)}, {"_MainTex", tex("white")}, {"_MainTex_ST", v4(1, 1, 0, 0)}};
    ShaderPass alpha{kMeshVertex, meshFragment(kParticleFragment), CullMode::Off, BlendMode::Alpha, true, false};
    // Differs from the alpha pass only in the blend mode. Sums come out the same in any draw
    // order, whereas alpha blending depends on it.
    ShaderPass additive{kMeshVertex, meshFragment(kParticleFragment), CullMode::Off, BlendMode::Additive, true, false};
    out.push_back(std::make_shared<Shader>("Particles/Alpha Blended", std::vector<ShaderPass>{alpha}, particleProps,
                                           Shader::Transparent, false));
    out.push_back(std::make_shared<Shader>("Particles/Additive", std::vector<ShaderPass>{additive}, particleProps,
                                           Shader::Transparent, false));

    // Drawn without culling, so an open or one-sided mesh casts a shadow whichever side faces the
    // light.
    ShaderPass shadow{kMeshVertex, kShadowFragment, CullMode::Off};
    // The table is empty, so whoever draws cut-out casters has to supply "_MainTex", "_Color" and
    // "_Cutoff". "_MainTex_ST" may stay unset: the vertex shader reads a zero scale as scale 1
    // without offset.
    out.push_back(std::make_shared<Shader>("Hidden/ShadowDepth", std::vector<ShaderPass>{shadow},
                                           std::map<std::string, ShaderProperty>{}, Shader::Geometry, false));

    out.push_back(effect("Hidden/Blit", kBlitFragment, {{"_Color", v4(1, 1, 1, 1)}}));
    // At "_BloodAmount" 0 the cover is zero for any mask alpha, so the scene passes unchanged. At
    // 0.5, blood starts where the mask alpha passes 0.5 and is solid from 0.625, because the
    // difference is multiplied by 8. Distortion is scaled by the cover as well, so clear areas are
    // not bent.
    out.push_back(effect("ImageEffects/Blood", kBloodFragment,
                         {{"_BloodTex", tex("clear")},
                          {"_BloodBump", tex("bump")},
                          {"_Distortion", f(1.0f)},
                          {"_BloodAmount", f(0.0f)}}));
    // A single pass; BlurEffect sets "_BlurSize" and repeats the draw for a wider blur.
    out.push_back(effect("ImageEffects/Blur", kBlurFragment, {{"_BlurSize", f(1.0f)}}));
    out.push_back(effect("ImageEffects/Noise", kNoiseFragment,
                         {{"_GrainIntensity", f(0.3f)}, {"_ScanlineIntensity", f(0.5f)}}));
    out.push_back(effect("ImageEffects/Glitch", kGlitchFragment, {{"_Intensity", f(0.5f)}}));
    // Brightness 2 doubles the luminance before the clamp, so scene values from 0.5 up reach full
    // tint at the centre, apart from noise of at most 0.075 either way.
    out.push_back(effect("ImageEffects/NightVision", kNightVisionFragment,
                         {{"_Brightness", f(2.0f)}, {"_NoiseIntensity", f(0.15f)}, {"_Tint", v4(0.2f, 1.0f, 0.3f, 1)}}));
    // The history has to be bound by the user of the effect: with the black fallback and amount
    // 0.6, the picture would keep only 0.4 of its brightness.
    out.push_back(effect("ImageEffects/MotionBlur", kMotionBlurFragment,
                         {{"_History", tex("black")}, {"_BlurAmount", f(0.6f)}}));
    return out;
}

}  // namespace zz

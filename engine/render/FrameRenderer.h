#pragma once
#include "engine/render/FrameStats.h"
#include "engine/render/GpuDevice.h"
#include "engine/render/InstanceBuffer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/ViewLights.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zz {

struct Frustum;
class LightTextures;
class Material;
class Mesh;
class ShaderProgram;
class Texture;
class Texture2D;

// Draws cameras into a frame image, runs their image effects, puts overlay pictures on top and
// hands the result to the window's back buffer. Needs a current GL context; headless runs
// never make one.
class FrameRenderer {
public:
    FrameRenderer();
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    const GpuDevice& device() const { return _device; }

    // Starts a frame of the given size in pixels, cleared to black.
    void beginFrame(int width, int height, float time);
    int width() const { return _width; }
    int height() const { return _height; }

    // Renders one camera over what earlier cameras left; its image effects run in order.
    void renderView(const ViewSettings& view, const std::vector<DrawItem>& items, const std::vector<LightData>& lights,
                    const Environment& environment, const std::vector<ParticleBatch>& particles = {},
                    const std::vector<ImageEffectStep>& effects = {});

    // A picture over the whole frame, in pixels from the top-left corner.
    void drawPicture(const Texture& texture, float x, float y, float w, float h, const Color& tint);

    // Copies the frame to the window's back buffer (GUI drawing may follow there).
    void endFrame();

    // Reads the back buffer (call before the swap) as RGBA rows from the top.
    std::vector<uint8_t> readBackBuffer() const;

    // Draws `source` into `destination` through a material (pass `pass`), or copies it when the
    // material is null. Used by image effects inside renderView.
    void blit(Texture& source, RenderTexture& destination, const Material* material = nullptr, int pass = 0);
    // A target of the frame's size from a pool, given back with releaseTemporary.
    RenderTexture* getTemporary(int width, int height, bool depth = false);
    void releaseTemporary(RenderTexture* texture);

    // The renderer that is drawing right now (image effects reach it through this), or null.
    static FrameRenderer* active();

    // Counters of the frame so far (since beginFrame), for tests, benchmarks and the profiler.
    const FrameStats& stats() const { return _stats; }
    FrameStats& stats() { return _stats; }
    // The lights of the last view drawn (after culling), for tests.
    const ViewLightTable& viewLights() const { return _table; }

private:
    struct ShadowState;
    void drawItems(const ViewSettings& view, const Matrix4& viewProj, const Vector3& cameraPos,
                   const Vector3& cameraForward, const std::vector<DrawItem>& items, const Environment& env);
    void prepareLights(const ViewSettings& view, float aspect, const std::vector<DrawItem>& items,
                       const std::vector<LightData>& lights);
    void renderAtlas(const ShadowPlan& plan, const std::vector<DrawItem>& items, const Frustum& view);
    // Draws the shadow casters seen by `viewProj` into the bound depth target.
    void drawCasters(const Matrix4& viewProj, const std::vector<DrawItem>& items);
    void drawParticles(const ViewSettings& view, const Matrix4& viewProj, const std::vector<ParticleBatch>& batches);
    bool bindMaterial(const Material& material, size_t pass, const std::string& defines, const ShaderProgram*& out);
    void applyPassState(const Material& material, size_t pass);
    void setViewUniforms(const ShaderProgram& program);
    void renderShadows(const ViewSettings& view, float aspect, const std::vector<DrawItem>& items,
                       const std::vector<LightData>& lights);
    const Texture& fallbackTexture(const std::string& name) const;

    GpuDevice _device;
    int _width = 0, _height = 0;
    float _time = 0.0f;
    std::unique_ptr<RenderTexture> _frame;
    std::unique_ptr<RenderTexture> _msaa;
    std::unique_ptr<RenderTexture> _cameraImage;
    unsigned _screenVao = 0;
    std::unique_ptr<Mesh> _particleMesh;
    std::shared_ptr<Texture2D> _white, _black, _grey, _bump, _clear;
    std::unique_ptr<Material> _blitMaterial;
    std::unique_ptr<ShadowState> _shadow;
    struct PoolEntry {
        std::unique_ptr<RenderTexture> texture;
        bool inUse = false;
    };
    std::vector<PoolEntry> _pool;
    std::unordered_map<const ShaderProgram*, uint64_t> _viewStamp;
    uint64_t _viewSerial = 0;
    // Per-view values uploaded to each program once per view.
    struct ViewUniforms {
        Matrix4 viewProj{1.0f};
        Vector3 cameraPos{0.0f}, cameraForward{0, 0, 1};
        Vector3 ambient{0.0f};
        Vector4 fogColor{0.0f}, fogParams{0.0f};
        Vector4 clusterViewport{0.0f}, clusterDepth{0.0f};
    } _viewUniforms;
    FrameStats _stats;
    ViewLightTable _table;
    std::unique_ptr<LightTextures> _lightTextures;
    InstanceBuffer _instances;
    std::vector<float> _atlasSignature;  // the tiles the atlas holds this frame
    std::vector<bool> _atlasDrawn;       // which of them are drawn already
    bool _atlasInUse = false;            // the current view reads spot or point shadows
};

}  // namespace zz

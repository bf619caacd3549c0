#pragma once
#include "engine/core/Behaviour.h"
#include "engine/render/RenderTypes.h"

#include <memory>
#include <random>
#include <vector>

namespace zz {

class Material;

enum class SimulationSpace { Local = 0, World = 1 };

// Particles emitted from the object's position into a cone around its forward axis, moved by
// their speed and gravity, drawn as camera-facing quads. In world space emitted particles stay
// where they were emitted when the object moves on (the blood bursts); in local space they
// move with it. Bursts come from emit(); a continuous rate emits while playing.
class ParticleSystem final : public Behaviour {
    ZZ_COMPONENT(ParticleSystem, Behaviour)

    void play();
    void stop();  // stops emitting; live particles run out
    void clear();
    bool isPlaying() const { return _playing; }
    // Emits `count` particles now, whether playing or not.
    void emit(int count);
    int particleCount() const { return static_cast<int>(_particles.size()); }

    float emissionRate() const { return _emissionRate; }
    void setEmissionRate(float perSecond) { _emissionRate = perSecond < 0 ? 0 : perSecond; }
    SimulationSpace simulationSpace() const { return _simulationSpace; }
    void setSimulationSpace(SimulationSpace space);
    float startLifetime() const { return _startLifetime; }
    void setStartLifetime(float s) { _startLifetime = s; }
    float startSpeed() const { return _startSpeed; }
    void setStartSpeed(float s) { _startSpeed = s; }
    float startSize() const { return _startSize; }
    void setStartSize(float s) { _startSize = s; }
    Color startColor() const { return _startColor; }
    void setStartColor(const Color& c) { _startColor = c; }
    float gravityModifier() const { return _gravityModifier; }
    void setGravityModifier(float g) { _gravityModifier = g; }
    int maxParticles() const { return _maxParticles; }
    void setMaxParticles(int n) { _maxParticles = n < 0 ? 0 : n; }
    const std::shared_ptr<Material>& material() const { return _material; }
    void setMaterial(std::shared_ptr<Material> m) { _material = std::move(m); }

    // Advances the particles by `dt` seconds (the frame does this with the frame time).
    void simulate(float dt);

    // Positions in world space, for drawing and for tests.
    ParticleBatch batch() const;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    struct Particle {
        Vector3 position, velocity;
        float age, lifetime, size, rotation;
        Color color;
    };
    void spawn();

    float _duration = 5.0f;
    bool _looping = true;
    bool _playOnAwake = true;
    float _startLifetime = 5.0f;
    float _startSpeed = 5.0f;
    float _startSize = 1.0f;
    Color _startColor = Color::white();
    float _gravityModifier = 0.0f;
    int _maxParticles = 1000;
    float _emissionRate = 10.0f;
    SimulationSpace _simulationSpace = SimulationSpace::Local;
    float _shapeAngle = 25.0f;  // half angle of the emission cone, degrees
    bool _fadeOut = true;
    int _randomSeed = 0;
    std::shared_ptr<Material> _material;

    bool _playing = false;
    float _playTime = 0.0f;
    float _emitDebt = 0.0f;
    std::vector<Particle> _particles;
    std::mt19937 _rng;
};

}  // namespace zz

/*
 * Simulates particles on the CPU and hands them out as world-space quads. Each update ages and
 * moves the live particles, removes the expired ones, then emits new ones while playing; batch()
 * reads the result without changing it. Positions and velocities are stored in the current
 * simulation space, so spawning, gravity, drawing and a change of space each have to treat the two
 * spaces differently. The component is listed with the render system only while enabled.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Asset.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>

namespace zz {

ZZ_DEFINE_COMPONENT(ParticleSystem) {
    type.field("duration", &ParticleSystem::_duration).range(0.01f, 1e5f);
    type.field("looping", &ParticleSystem::_looping);
    type.field("playOnAwake", &ParticleSystem::_playOnAwake);
    type.field("startLifetime", &ParticleSystem::_startLifetime).range(0.0f, 1e5f);
    type.field("startSpeed", &ParticleSystem::_startSpeed);
    type.field("startSize", &ParticleSystem::_startSize).range(0.0f, 1e4f);
    type.field("startColor", &ParticleSystem::_startColor);
    type.field("gravityModifier", &ParticleSystem::_gravityModifier);
    type.field("maxParticles", &ParticleSystem::_maxParticles).range(0.0f, 100000.0f);
    type.field("emissionRate", &ParticleSystem::_emissionRate).range(0.0f, 1e5f);
    type.field("simulationSpace", &ParticleSystem::_simulationSpace);
    type.field("shapeAngle", &ParticleSystem::_shapeAngle).range(0.0f, 180.0f);
    type.field("fadeOut", &ParticleSystem::_fadeOut);
    type.field("randomSeed", &ParticleSystem::_randomSeed);
    type.field("material", &ParticleSystem::_material);
}

void ParticleSystem::awake() {
    // A seed of its own: particles must not shift the game's seeded random numbers.
    _rng.seed(static_cast<uint32_t>(_randomSeed) * 2654435761u + 12345u);
    if (!_material) _material = Assets::load<Material>("Default-Particle");
    if (_playOnAwake) play();
}

void ParticleSystem::onEnable() { world().system<RenderSystem>().add(this); }

void ParticleSystem::onDisable() {
    // The render system may be absent here, and then there is nothing to leave.
    if (auto* rs = world().findSystem<RenderSystem>()) rs->remove(this);
}

// Calling this while already playing does not restart the duration clock.
void ParticleSystem::play() {
    if (!_playing) _playTime = 0.0f;
    _playing = true;
}

void ParticleSystem::stop() {
    _playing = false;
    // Drops the fraction of a particle still owed, so it does not carry into the next play().
    _emitDebt = 0.0f;
}

void ParticleSystem::clear() { _particles.clear(); }

void ParticleSystem::setSimulationSpace(SimulationSpace space) {
    if (space == _simulationSpace) return;
    // Keep live particles where they are in the world.
    const Matrix4& m = transform().localToWorldMatrix();
    Matrix4 toLocal = glm::inverse(m);
    for (auto& p : _particles) {
        if (space == SimulationSpace::World) {
            // Points use w = 1 and velocities w = 0, so the object's translation moves only the
            // positions.
            p.position = Vector3(m * Vector4(p.position, 1));
            p.velocity = Vector3(m * Vector4(p.velocity, 0));
        } else {
            p.position = Vector3(toLocal * Vector4(p.position, 1));
            p.velocity = Vector3(toLocal * Vector4(p.velocity, 0));
        }
    }
    _simulationSpace = space;
}

void ParticleSystem::spawn() {
    // At the limit new particles are dropped; live ones are not replaced.
    if (static_cast<int>(_particles.size()) >= _maxParticles) return;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // A direction inside the cone around +z, evenly over the cone's cap.
    float cosMax = std::cos(glm::radians(std::clamp(_shapeAngle, 0.0f, 180.0f)));
    // Equal steps of the cosine cover equal areas of the sphere, so directions do not crowd at the
    // axis. At 90 degrees cosMax is 0, and a draw of 0.25 gives cosT 0.75, about 41 degrees off
    // the axis.
    float cosT = 1.0f - unit(_rng) * (1.0f - cosMax);
    float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    float phi = unit(_rng) * 6.2831853f;
    Vector3 local(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
    Particle p;
    p.age = 0.0f;
    // Kept above zero because batch() divides by the lifetime.
    p.lifetime = std::max(_startLifetime, 0.0001f);
    p.size = _startSize;
    p.rotation = unit(_rng) * 360.0f;
    p.color = _startColor;
    if (_simulationSpace == SimulationSpace::World) {
        p.position = transform().position();
        p.velocity = transform().rotation() * local * _startSpeed;
    } else {
        p.position = Vector3(0.0f);
        p.velocity = local * _startSpeed;
    }
    _particles.push_back(p);
}

void ParticleSystem::emit(int count) {
    for (int i = 0; i < count; ++i) spawn();
}

void ParticleSystem::update() { simulate(Time::deltaTime()); }

void ParticleSystem::simulate(float dt) {
    if (dt <= 0.0f) return;
    Vector3 gravity(0.0f, -9.81f * _gravityModifier, 0.0f);
    // Gravity is turned into the object's frame, so local particles still fall down in the world.
    if (_simulationSpace == SimulationSpace::Local) gravity = transform().inverseTransformDirection(gravity);
    for (auto& p : _particles) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    // Removal comes before emission, so expired particles free room under the limit, and new ones
    // first move on the next step.
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (_playing) {
        _playTime += dt;
        // The step that reaches the duration emits nothing more.
        if (!_looping && _playTime >= _duration) {
            _playing = false;
        } else {
            // Carries fractions between steps so the rate holds at any frame time: 10 per second
            // at 0.016 s adds 0.16 a step, so the seventh step reaches 1.12, emits one and keeps
            // 0.12.
            _emitDebt += _emissionRate * dt;
            int n = static_cast<int>(_emitDebt);
            _emitDebt -= static_cast<float>(n);
            emit(n);
        }
    }
}

ParticleBatch ParticleSystem::batch() const {
    ParticleBatch b;
    b.material = _material.get();
    b.layer = gameObject().layer();
    b.quads.reserve(_particles.size());
    const Matrix4& m = transform().localToWorldMatrix();
    for (const auto& p : _particles) {
        ParticleQuad q;
        q.position = _simulationSpace == SimulationSpace::World ? p.position : Vector3(m * Vector4(p.position, 1));
        q.size = p.size;
        q.rotation = p.rotation;
        q.color = p.color;
        // Alpha falls linearly with age: at 1 s of a 5 s life, 0.8 of it is left.
        if (_fadeOut) q.color.a *= 1.0f - std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        b.quads.push_back(q);
    }
    return b;
}

}  // namespace zz

#pragma once
// CPU particle systems: emit from the object's position along its forward axis
// within a cone, move with their velocity and gravity, die after their
// lifetime. The shell draws the live particles as camera-facing quads.
// Simulated in the services' afterUpdate phase with the scaled frame time while
// the component is enabled on an active object. Emission over time runs only
// while playing; emit(n) works whether playing or not. Main thread only.

#include <cstdint>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace vx {

struct Particle {
    glm::vec3 position{0.f};  // world
    glm::vec3 velocity{0.f};
    glm::vec4 color{1.f};
    float size = 1.f;
    float age = 0.f;       // seconds
    float lifetime = 1.f;  // seconds
};

class ParticleSystem final : public Component {
    VX_COMPONENT(ParticleSystem)
public:
    float duration = 5.f;  // seconds of one emission cycle
    bool loop = true;
    bool playOnAwake = true;  // plays each time it is enabled
    float startLifetime = 5.f;
    float startSpeed = 5.f;
    float startSize = 1.f;
    glm::vec4 startColor{1.f};
    float gravityModifier = 0.f;  // times 9.81 m/s^2 downwards
    float rateOverTime = 10.f;    // particles per second while playing
    float shapeAngle = 25.f;      // cone half-angle, degrees
    float shapeRadius = 0.f;      // emission disc radius, metres
    int maxParticles = 1000;      // storage is reserved up front
    int randomSeed = 0;           // 0: derived from the creation order

    void play();
    // Stops emitting; live particles run out their lifetime.
    void stop();
    void clear();
    // Emits n particles now (count capped by maxParticles).
    void emit(int n);
    bool isPlaying() const { return run_.playing || (run_.stoppedByDuration && !run_.particles.empty()); }
    bool isEmitting() const { return run_.playing; }
    int particleCount() const { return static_cast<int>(run_.particles.size()); }
    int totalEmitted() const { return run_.emitted; }
    float time() const { return run_.time; }  // seconds into the current cycle
    const std::vector<Particle>& particles() const { return run_.particles; }

    // One simulation step (the particle service calls it; tests may too).
    void simulate(float dt);

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    void reserve();
    float random01();

    // Run state; a copy (from a template) starts afresh with its own random stream.
    struct RunState {
        RunState() = default;
        RunState(const RunState&) {}
        RunState& operator=(const RunState&) { return *this; }
        std::vector<Particle> particles;
        std::minstd_rand rng;
        bool seeded = false;
        bool playing = false;
        bool stoppedByDuration = false;
        float time = 0.f;
        float emitCarry = 0.f;
        int emitted = 0;
    };
    RunState run_;
};

class ParticleService final : public EngineService {
public:
    void afterUpdate() override;
    void add(ParticleSystem* p);
    void remove(ParticleSystem* p);

private:
    std::vector<Ref<ParticleSystem>> systems_;
};

}  // namespace vx

/*
 * Runs particle emitters on the CPU. Enabling a system registers it with ParticleService, whose
 * afterUpdate steps the enabled ones. A step ages and moves the particles already alive, then
 * turns elapsed time into a whole number of births and hands it to emit, which applies the cap.
 * Particles, random stream and cycle time live in run_ and outlast a disable.
 */
#include "platform/engine/Particles.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace vx {

VX_REFLECT(ParticleSystem) {
    VX_FIELD(duration);
    VX_FIELD(loop);
    VX_FIELD(playOnAwake);
    VX_FIELD(startLifetime);
    VX_FIELD(startSpeed);
    VX_FIELD(startSize);
    VX_FIELD(startColor);
    VX_FIELD(gravityModifier);
    VX_FIELD(rateOverTime);
    VX_FIELD(shapeAngle);
    VX_FIELD(shapeRadius);
    VX_FIELD(maxParticles);
    VX_FIELD(randomSeed);
    VX_PROPERTY("isPlaying", isPlaying);
    VX_PROPERTY("isEmitting", isEmitting);
    VX_PROPERTY("particleCount", particleCount);
    VX_PROPERTY("totalEmitted", totalEmitted);
    VX_OP(play);
    VX_OP(stop);
    VX_OP(clear);
    VX_OP(emit);
}

namespace {
constexpr float kGravity = 9.81f;
constexpr float kDegToRad = 0.017453292519943295f;
}  // namespace

// Seeding happens once. The modulo plus one maps any value to 1..2147483646, the states
// minstd_rand can hold; zero would be stuck. A randomSeed of 7 seeds 8; -1 wraps to 4294967295 and
// seeds 4.
void ParticleSystem::reserve() {
    const auto cap = static_cast<std::size_t>(std::max(0, maxParticles));
    if (run_.particles.capacity() < cap) run_.particles.reserve(cap);
    if (!run_.seeded) {
        const std::uint64_t s =
            randomSeed ? static_cast<std::uint32_t>(randomSeed) : 0x9E3779B9u ^ creationIndex();
        run_.rng.seed(static_cast<std::uint32_t>(s % 2147483646u) + 1u);
        run_.seeded = true;
    }
}

float ParticleSystem::random01() {
    return static_cast<float>(run_.rng() - std::minstd_rand::min()) /
           static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min());
}

void ParticleSystem::awake() {
    reserve();
}

void ParticleSystem::onEnable() {
    if (Engine::hasCurrent()) Engine::current().service<ParticleService>().add(this);
    if (playOnAwake) play();
}

// The playing flag stays set, so a system disabled mid-cycle goes on from the same time once
// enabled again.
void ParticleSystem::onDisable() {
    if (!Engine::hasCurrent()) return;
    if (ParticleService* s = Engine::current().findService<ParticleService>()) s->remove(this);
}

void ParticleSystem::play() {
    if (run_.playing) return;
    run_.playing = true;
    run_.stoppedByDuration = false;
    run_.time = 0.f;
    run_.emitCarry = 0.f;
}

// Dropping stoppedByDuration makes isPlaying false at once; a system that ran out its duration
// reads as playing until its last particle dies.
void ParticleSystem::stop() {
    run_.playing = false;
    run_.stoppedByDuration = false;
}

void ParticleSystem::clear() {
    run_.particles.clear();
}

void ParticleSystem::emit(int n) {
    reserve();
    const glm::vec3 origin = transform().position();
    const glm::quat rot = transform().rotation();
    const float maxAngle = std::clamp(shapeAngle, 0.f, 180.f) * kDegToRad;
    // Negative when maxParticles was lowered below the live count; the loop then makes nothing.
    // With a cap of 1000 and 995 alive, emit(10) makes 5.
    const int room = std::max(0, maxParticles) - static_cast<int>(run_.particles.size());
    n = std::min(n, room);
    for (int i = 0; i < n; ++i) {
        // A direction within the cone around local +Z, uniform over its solid angle.
        const float cosA = 1.f - random01() * (1.f - std::cos(maxAngle));
        const float sinA = std::sqrt(std::max(0.f, 1.f - cosA * cosA));
        const float phi = random01() * 6.2831853f;
        const glm::vec3 dirLocal{sinA * std::cos(phi), sinA * std::sin(phi), cosA};
        // The square root spreads points evenly by area: a draw of 0.25 gives half the radius,
        // whose disc holds a quarter of the area.
        const float r = shapeRadius > 0.f ? shapeRadius * std::sqrt(random01()) : 0.f;
        const float psi = random01() * 6.2831853f;
        const glm::vec3 offsetLocal{r * std::cos(psi), r * std::sin(psi), 0.f};

        Particle p;
        p.position = origin + rot * offsetLocal;
        p.velocity = rot * dirLocal * startSpeed;
        p.color = startColor;
        p.size = startSize;
        p.lifetime = startLifetime > 0.f ? startLifetime : 0.f;
        run_.particles.push_back(p);
        ++run_.emitted;
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt < 0.f) dt = 0.f;
    // Age and move; dead particles are swapped out (order does not matter to a billboard pass).
    const glm::vec3 g{0.f, -kGravity * gravityModifier, 0.f};
    for (std::size_t i = 0; i < run_.particles.size();) {
        Particle& p = run_.particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // i stays put so that the particle moved in from the back is aged in this step too.
            p = run_.particles.back();
            run_.particles.pop_back();
            continue;
        }
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!run_.playing) return;
    const float cycle = duration > 0.f ? duration : 0.f;
    float emitTime = dt;
    run_.time += dt;
    if (run_.time >= cycle) {
        if (loop && cycle > 0.f) {
            run_.time = std::fmod(run_.time, cycle);
        } else {
            // Only the part of the step before the cycle's end emits: at time 4.95 of 5 with dt
            // 0.1, that is 0.05 s. A zero duration ends here on the first step with no time to
            // emit.
            emitTime = std::max(0.f, dt - (run_.time - cycle));
            run_.time = cycle;
            run_.playing = false;
            run_.stoppedByDuration = true;
        }
    }
    // Fractions carry over: at rate 25 and dt 0.1, successive steps emit 2, then 3.
    run_.emitCarry += std::max(0.f, rateOverTime) * emitTime;
    const int whole = static_cast<int>(run_.emitCarry);
    if (whole > 0) {
        run_.emitCarry -= static_cast<float>(whole);
        emit(whole);
    }
}

void ParticleService::add(ParticleSystem* p) {
    for (auto& r : systems_)
        if (r.get() == p) return;
    systems_.emplace_back(p);
}

void ParticleService::remove(ParticleSystem* p) {
    // Handles of destroyed systems are swept out along the way.
    std::erase_if(systems_, [p](const Ref<ParticleSystem>& r) { return !r || r.get() == p; });
}

void ParticleService::afterUpdate() {
    const float dt = Engine::current().clock().delta;
    for (std::size_t i = 0; i < systems_.size(); ++i) {
        ParticleSystem* p = systems_[i].get();
        if (p && p->isActiveAndEnabled()) p->simulate(dt);
    }
}

}  // namespace vx

// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Random.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace eng {

namespace {

// Simulates and draws a cloud of short-lived particles in the node's own coordinates. Entering the
// scene schedules update, which ages and moves the live particles, removes expired ones and then
// adds births owed for the elapsed time. Draw changes nothing and derives size and colour from
// each particle's age. Both read the current config_, so a new configuration also affects
// particles already in flight.
float spread(float value, float variance) { return value + variance * (random01() * 2.f - 1.f); }

// Expects t from 0 to 1, which keeps the result within a byte. The difference may be negative: 200
// to 100 at 0.25 gives 175.
uint8_t mix(uint8_t a, uint8_t b, float t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

}  // namespace

ParticleEmitter* ParticleEmitter::create(const EmitterConfig& config) {
    auto* emitter = new ParticleEmitter();
    emitter->init();
    emitter->config_ = config;
    emitter->autorelease();
    return emitter;
}

void ParticleEmitter::resetSystem() {
    particles_.clear();
    owed_ = 0;
    active_ = true;
}

void ParticleEmitter::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleEmitter::update(float dt) {
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity is advanced before position, so this step's gravity already affects this step's
        // movement.
        p.velocity += config_.gravity * dt;
        p.position += p.velocity * dt;
    }
    // Runs before the births, so expired particles free their places under maxParticles, and
    // before the active_ test, so a stopped emitter still empties.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [this](const Particle& p) { return p.age >= config_.life; }),
                     particles_.end());
    if (!active_) return;
    // Fractions carry over: at rate 10 and dt 0.25, 2.5 are owed, two are born and 0.5 waits for
    // the next update.
    owed_ += static_cast<double>(config_.rate) * dt;
    while (owed_ >= 1.0) {
        owed_ -= 1.0;
        // The debt was already reduced, so births refused at the limit are dropped, not saved up
        // for a burst once there is room.
        if (static_cast<int>(particles_.size()) >= config_.maxParticles) continue;
        Particle p;
        p.position = Vec2(config_.area.width * (random01() - 0.5f), config_.area.height * (random01() - 0.5f));
        // With angle 90 and angleVar 10, a random value of 0 gives 80 degrees and 0.5 gives 90.
        // Adding or reordering random draws changes what a seeded run produces.
        const float radians = spread(config_.angle, config_.angleVar) * 3.14159265f / 180.f;
        const float speed = spread(config_.speed, config_.speedVar);
        p.velocity = Vec2(std::cos(radians) * speed, std::sin(radians) * speed);
        particles_.push_back(p);
    }
}

void ParticleEmitter::draw(Renderer& renderer, const AffineTransform& world) {
    const uint8_t opacity = getDisplayedOpacity();
    const Color3B tint = getDisplayedColor();
    for (const Particle& p : particles_) {
        const float t = std::clamp(p.age / config_.life, 0.f, 1.f);
        const float size = config_.startSize + (config_.endSize - config_.startSize) * t;
        if (size <= 0) continue;
        const Color4B c(static_cast<uint8_t>(mix(config_.startColor.r, config_.endColor.r, t) * tint.r / 255),
                        static_cast<uint8_t>(mix(config_.startColor.g, config_.endColor.g, t) * tint.g / 255),
                        static_cast<uint8_t>(mix(config_.startColor.b, config_.endColor.b, t) * tint.b / 255),
                        static_cast<uint8_t>(mix(config_.startColor.a, config_.endColor.a, t) * opacity / 255));
        // Offsetting by half the size keeps a particle centred on its position as it grows or
        // shrinks.
        const Rect dest(p.position.x - size / 2, p.position.y - size / 2, size, size);
        if (picture_) {
            renderer.drawRegion(world, dest, picture_->region(), c);
        } else {
            renderer.drawRect(world, dest, c);
        }
    }
}

}  // namespace eng

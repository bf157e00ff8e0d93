// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A simple particle-like emitter: particles born at a steady rate in a box around the node's
// origin, flying in a spread of directions under a constant gravity, shrinking and fading from
// a start to an end colour over their life. Drawn as the emitter's picture (tinted) or, without
// one, as flat squares. Uses the engine's random source, so a seeded run repeats exactly.
// Main thread only.
#include <vector>

#include "engine/render/PercentLayout.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace eng {

struct EmitterConfig {
    float rate = 10;                 // particles per second
    float life = 1;                  // seconds
    float speed = 50, speedVar = 0;  // points per second
    float angle = 90, angleVar = 0;  // degrees counter-clockwise from +x; 90 is up
    Vec2 gravity;
    float startSize = 8, endSize = 0;
    Color4B startColor{255, 255, 255, 255};
    Color4B endColor{255, 255, 255, 0};
    Size area;                       // birth box, centred on the origin
    int maxParticles = 100;
};

class ParticleEmitter : public Node, public PercentLayout {
public:
    static ParticleEmitter* create(const EmitterConfig& config);
    void setConfig(const EmitterConfig& config) { config_ = config; }
    const EmitterConfig& getConfig() const { return config_; }
    void setPicture(SpriteFrame* frame) { picture_ = frame; }

    void stopSystem() { active_ = false; }          // no new particles; live ones finish
    void resetSystem();                              // clears and starts emitting again
    bool isActive() const { return active_; }
    size_t getParticleCount() const { return particles_.size(); }

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    ParticleEmitter() = default;

private:
    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age = 0;
    };
    EmitterConfig config_;
    RefPtr<SpriteFrame> picture_;
    std::vector<Particle> particles_;
    double owed_ = 0;   // fractional particles carried between frames
    bool active_ = true;
};

}  // namespace eng

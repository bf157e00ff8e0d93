// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/base/Random.h"

#include <random>

namespace eng {
namespace {
// Draws integers and floats from one Mersenne Twister, created on first use from the system's
// random device and restarted by seedRandom().
std::mt19937& generator() {
    static std::mt19937 gen(std::random_device{}());
    return gen;
}
}  // namespace

int32_t random() {
    std::uniform_int_distribution<int32_t> dist(0, kRandomMax);
    return dist(generator());
}

void seedRandom(uint32_t seed) { generator().seed(seed); }

float random01() {
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    float v = dist(generator());
    // Rounding in some standard libraries can yield exactly 1.0f, which becomes 0.
    return v < 1.0f ? v : 0.0f;
}

}  // namespace eng

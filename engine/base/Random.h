// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The engine's random source: uniform integers over 0..2147483647 (RAND_MAX of the platform).
// One generator per process, main thread only; tests seed it for repeatable runs.

#include <cstdint>

namespace eng {

constexpr int32_t kRandomMax = 2147483647;

int32_t random();                  // uniform over [0, kRandomMax]
void seedRandom(uint32_t seed);
// Uniform float over [0, 1).
float random01();

}  // namespace eng

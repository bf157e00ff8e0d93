// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The start-up check for a sound device says "none" when SDL has no usable audio driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/AudioOutput.h"

TEST(AudioOutput, NoDriverMeansNoOutput) {
    // The answer is kept for the process, so this test owns the first question.
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(eng::hasAudioOutput());
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(eng::hasAudioOutput()) << "asked once: the same answer";
}

// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The application hooks the host calls: launch finished, entering the background, returning
// to the foreground. The host (desktop/) registers these with its loop.
//
// Thread contract: main thread only.

namespace GameAppHooks {

constexpr float kDesignWidth = 640.f;

// Configures the view (design resolution from the frame's shape, no statistics, 60 frames a
// second) and starts the client. True when the game is running.
bool onLaunched();
void onEnterBackground();
void onEnterForeground();
// The process is about to end: stops the game's worker threads (the note preload) so none of
// them is still reading files while the engine's singletons are destroyed.
void onExiting();

// The design height for a frame of `width` x `height` pixels: tall frames (narrower than
// 9:16) are letter-boxed at 9:16, wide ones (beyond 2:3) at 2:3, the rest keep their shape.
float designHeightFor(float width, float height);
// The narrowest frame shape (width / height) that is filled rather than letter-boxed; 9:16 by
// default. A phone's browser gives the page its whole screen, 9:19.5 to 9:21 on today's phones,
// so the browser host lowers it to 9:21: the field then grows taller and its rows with it (the
// same four rows, each crossing the screen in the same time, so a song plays as it does at
// 9:16, with taller tiles to touch). Before the start-up hook.
void setNarrowestFilledRatio(float ratio);

}  // namespace GameAppHooks

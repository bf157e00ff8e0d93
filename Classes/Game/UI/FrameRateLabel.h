// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The frame-rate display: frames per second over the last half second, in the lower left
// corner above everything, shown while the director's statistics display is on (the player's
// "frame rate" setting). It measures the frame times the host steps by, so a headless run shows
// its fixed 60.
//
// Thread contract: main thread only.

#include "engine/scene/Node.h"

namespace eng {
class Label;
}

class FrameRateLabel : public eng::Node {
public:
    static FrameRateLabel* create();  // autoreleased
    bool init() override;
    void update(float dt) override;
    const std::string& text() const { return text_; }

private:
    eng::Label* label_ = nullptr;
    eng::Node* backing_ = nullptr;   // sized to the text on each change
    float elapsed_ = 0.f;
    int frames_ = 0;
    std::string text_;
};

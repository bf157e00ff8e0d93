// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Position and size given in percent of the parent's content size, as scene files may state
// them. Nodes that can carry such values inherit PercentLayout; the UI layout pass
// (engine/ui/Layout.h) applies them after the parent's size is known.
#include "engine/base/Geometry.h"

namespace eng {

struct PercentLayoutParams {
    bool percentPositionX = false, percentPositionY = false;
    Vec2 positionPercent;   // fractions: 0.5 is the middle of the parent
    bool percentSizeX = false, percentSizeY = false;
    Vec2 sizePercent;
    bool any() const { return percentPositionX || percentPositionY || percentSizeX || percentSizeY; }
};

class PercentLayout {
public:
    virtual ~PercentLayout() = default;
    PercentLayoutParams& percentLayout() { return percentLayout_; }
    const PercentLayoutParams& percentLayout() const { return percentLayout_; }

private:
    PercentLayoutParams percentLayout_;
};

}  // namespace eng

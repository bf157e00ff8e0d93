// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/ui/Layout.h"

#include "engine/render/PercentLayout.h"
#include "engine/scene/Node.h"

namespace eng {

// Walks the tree depth first and turns the fractions kept by percent nodes into points, such as
// 0.25 of an 800 wide parent into 200. root itself is only measured, so its size must be set
// beforehand; a null root is ignored.
void doLayout(Node* root) {
    if (!root) return;
    const Size parent = root->getContentSize();
    for (Node* child : root->getChildren()) {
        if (auto* layout = dynamic_cast<PercentLayout*>(child); layout && layout->percentLayout().any()) {
            const PercentLayoutParams& p = layout->percentLayout();
            if (p.percentSizeX || p.percentSizeY) {
                // Starting from the current size keeps the axis that has no percent.
                Size size = child->getContentSize();
                if (p.percentSizeX) size.width = parent.width * p.sizePercent.x;
                if (p.percentSizeY) size.height = parent.height * p.sizePercent.y;
                child->setContentSize(size);
            }
            if (p.percentPositionX || p.percentPositionY) {
                Vec2 position = child->getPosition();
                if (p.percentPositionX) position.x = parent.width * p.positionPercent.x;
                if (p.percentPositionY) position.y = parent.height * p.positionPercent.y;
                child->setPosition(position);
            }
        }
        // Outside the if, so percent nodes below a plain node are reached too.
        doLayout(child);
    }
}

}  // namespace eng

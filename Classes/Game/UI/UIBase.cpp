// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIBase.h"

// Searches a node tree by name, parent before children, so a match deep under an earlier child
// beats a later sibling.
eng::Node* UIBase::seekNodeByName(eng::Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (eng::Node* child : root->getChildren()) {
        if (eng::Node* found = seekNodeByName(child, name)) return found;
    }
    return nullptr;
}

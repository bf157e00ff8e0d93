// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The UI layout pass: gives nodes with percent positions and sizes (PercentLayout) their
// values against their parent's content size, from `root` downwards (sizes first, so a child
// measures against its parent's new size). Screens call it after giving a scene file's root
// its size. Main thread only.
namespace eng {

class Node;

void doLayout(Node* root);

}  // namespace eng

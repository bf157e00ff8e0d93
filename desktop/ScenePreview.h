// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// --scene: shows one scene file as the running scene, its root sized to the design area and
// laid out, its timeline (if any) looping from frame 0. For previewing art and for the
// picture checks of scene files. Main thread only.
#include <string>

namespace host {

// False (logged) when the file gives no node.
bool showScenePreview(const std::string& file);

}  // namespace host

// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "tools/tool/ToolCommand.h"

namespace tool {

std::vector<ToolCommand>& commands() {
    static std::vector<ToolCommand> list;
    return list;
}

}  // namespace tool

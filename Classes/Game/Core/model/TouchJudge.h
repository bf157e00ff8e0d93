// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The face of a judge, as the battle field sees it. The field hands every correct press, wrong
// press and release to every registered judge in registration order; the judges themselves
// (Game/Core/command/TouchObserver.h) live with the commands, above the model, and each acts on
// its own row kinds only. The base versions do nothing.

class RowNode;

class TouchObserver {
public:
    virtual ~TouchObserver() = default;
    virtual void touchCorect(RowNode*, float /*time*/, int /*lattice*/, float /*offset*/) {}
    virtual void touchWrong(RowNode*, float /*time*/, int /*lattice*/, float /*offset*/) {}
    virtual void touchCorectFinish(RowNode*, float /*time*/, int /*lattice*/) {}
};

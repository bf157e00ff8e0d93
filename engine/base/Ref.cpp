// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/base/Ref.h"

#include <cassert>

#include "engine/base/AutoreleasePool.h"

namespace eng {

// Keeps a plain, non-atomic count of owners and deletes the object when the last one lets go.
Ref::~Ref() = default;

void Ref::retain() {
    assert(refCount_ > 0 && "retain of a released object");
    ++refCount_;
}

void Ref::release() {
    assert(refCount_ > 0 && "release of a released object");
    // The object may be gone after this line, so nothing may follow it.
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().addObject(this);
    return this;
}

}  // namespace eng

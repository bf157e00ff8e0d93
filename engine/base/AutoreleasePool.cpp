// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/base/AutoreleasePool.h"

#include <algorithm>

#include "engine/base/Ref.h"

namespace eng {

AutoreleasePool& AutoreleasePool::current() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::addObject(Ref* obj) { objects_.push_back(obj); }

void AutoreleasePool::drain() {
    // Index loop: a released object's destructor may autorelease more objects.
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->release();
    objects_.clear();
}

bool AutoreleasePool::contains(const Ref* obj) const {
    return std::find(objects_.begin(), objects_.end(), obj) != objects_.end();
}

}  // namespace eng

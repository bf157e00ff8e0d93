// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The per-frame autorelease pool. There is one pool per process, used from the main thread
// only; the director drains it at the end of every frame.

#include <cstddef>
#include <vector>

namespace eng {

class Ref;

class AutoreleasePool {
public:
    static AutoreleasePool& current();

    void addObject(Ref* obj);
    // Releases every object added so far, in the order they were added. Objects added while
    // draining (a destructor that autoreleases) are released in the same drain.
    void drain();
    bool contains(const Ref* obj) const;
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

}  // namespace eng

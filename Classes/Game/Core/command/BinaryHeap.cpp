// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/command/BinaryHeap.h"

#include <cstddef>
#include <utility>

#include "Game/Core/command/BaseTimeCmd.h"

// An element moves towards the front only while its comparison with its parent equals this order,
// so ORD_LESS keeps the earliest time at the front. The capacity is only a reservation of at least
// one slot; the vector grows past it.
BinaryHeap::BinaryHeap(int capacity, Ord order) : order_(order) {
    items_.reserve(static_cast<std::size_t>(capacity > 0 ? capacity : 1));
}

Ord BinaryHeap::compareTime(const BaseTimeCmd* a, const BaseTimeCmd* b) {
    if (a->getExeTime() > b->getExeTime()) return ORD_GREATER;
    if (a->getExeTime() == b->getExeTime()) return ORD_EQUAL;
    return ORD_LESS;
}

void BinaryHeap::push(BaseTimeCmd* cmd) {
    items_.push_back(cmd);
    std::size_t i = items_.size() - 1;
    // Stopping at index 0 also keeps the unsigned i - 1 from wrapping. Index 4 climbs to 1, then
    // to 0.
    while (i >= 1) {
        std::size_t parent = (i - 1) / 2;
        if (compareTime(items_[i], items_[parent]) != order_) break;
        std::swap(items_[i], items_[parent]);
        i = parent;
    }
}

BaseTimeCmd* BinaryHeap::pop() {
    if (items_.empty()) return nullptr;
    BaseTimeCmd* root = items_.front();
    items_.front() = items_.back();
    items_.pop_back();
    // With a single element, front and back are the same and nothing is left to sift.
    if (!items_.empty()) heapify(0);
    return root;
}

void BinaryHeap::heapify(int index) {
    const int size = getSize();
    for (;;) {
        int pick = index;
        const int left = 2 * index + 1;
        const int right = 2 * index + 2;
        if (left < size && compareTime(items_[static_cast<std::size_t>(left)], items_[static_cast<std::size_t>(index)]) == order_)
            pick = left;
        // The right child is compared with the current pick, not with the parent: for 5 over 3 and
        // 2, 2 must rise, or 3 would end up above it.
        if (right < size && compareTime(items_[static_cast<std::size_t>(right)], items_[static_cast<std::size_t>(pick)]) == order_)
            pick = right;
        if (pick == index) return;
        std::swap(items_[static_cast<std::size_t>(pick)], items_[static_cast<std::size_t>(index)]);
        index = pick;
    }
}

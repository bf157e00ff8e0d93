// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The command queue's heap, ordered by execution time. An element rises only while its
// comparison with its parent gives the wanted order, so with ORD_LESS equal times never swap:
// equal-time commands come out in heap order, not necessarily in the order they went in.
// The heap holds plain pointers; CmdManager owns the references.

#include <vector>

class BaseTimeCmd;

enum Ord { ORD_GREATER = 0, ORD_EQUAL = 1, ORD_LESS = 2 };

class BinaryHeap {
public:
    BinaryHeap(int capacity, Ord order);

    static Ord compareTime(const BaseTimeCmd* a, const BaseTimeCmd* b);
    void push(BaseTimeCmd* cmd);
    BaseTimeCmd* pop();   // null when empty
    BaseTimeCmd* top() const { return items_.empty() ? nullptr : items_.front(); }
    int getSize() const { return static_cast<int>(items_.size()); }
    void heapify(int index);
    const std::vector<BaseTimeCmd*>& items() const { return items_; }   // heap order

private:
    std::vector<BaseTimeCmd*> items_;
    Ord order_;
};

// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// An ordered container of reference-counted objects that owns one reference to each element:
// every way in retains, every way out (erase, clear, replace, destruction) releases.
// Main thread only, like Ref itself.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

template <typename T>
class RefVector {
public:
    using iterator = typename std::vector<T*>::iterator;
    using const_iterator = typename std::vector<T*>::const_iterator;
    using const_reverse_iterator = typename std::vector<T*>::const_reverse_iterator;

    RefVector() = default;
    RefVector(const RefVector& o) : items_(o.items_) { retainAll(); }
    RefVector(RefVector&& o) noexcept : items_(std::move(o.items_)) { o.items_.clear(); }
    RefVector& operator=(RefVector o) noexcept {
        items_.swap(o.items_);
        return *this;
    }
    ~RefVector() { clear(); }

    void pushBack(T* obj) {
        assert(obj && "RefVector holds no null elements");
        obj->retain();
        items_.push_back(obj);
    }
    void insert(size_t index, T* obj) {
        assert(obj && index <= items_.size());
        obj->retain();
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), obj);
    }
    void replace(size_t index, T* obj) {
        assert(obj && index < items_.size());
        obj->retain();
        T* old = items_[index];
        items_[index] = obj;
        old->release();
    }
    // Removes the element at `index`; releasing may destroy it.
    void erase(size_t index) {
        assert(index < items_.size());
        T* obj = items_[index];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        obj->release();
    }
    // Removes the first occurrence; false when `obj` is not held.
    bool eraseObject(T* obj) {
        auto it = std::find(items_.begin(), items_.end(), obj);
        if (it == items_.end()) return false;
        items_.erase(it);
        obj->release();
        return true;
    }
    void popBack() {
        assert(!items_.empty());
        erase(items_.size() - 1);
    }
    void clear() {
        // Detach first: a destructor run by a release may look at this container.
        std::vector<T*> old;
        old.swap(items_);
        for (T* obj : old) obj->release();
    }

    T* at(size_t index) const {
        assert(index < items_.size());
        return items_[index];
    }
    T* operator[](size_t index) const { return at(index); }
    T* front() const { return at(0); }
    T* back() const { return at(items_.size() - 1); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    bool contains(const T* obj) const { return std::find(items_.begin(), items_.end(), obj) != items_.end(); }
    // Index of the first occurrence, or size() when absent.
    size_t getIndex(const T* obj) const {
        return static_cast<size_t>(std::find(items_.begin(), items_.end(), obj) - items_.begin());
    }
    void reserve(size_t n) { items_.reserve(n); }

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const_reverse_iterator rbegin() const { return items_.rbegin(); }
    const_reverse_iterator rend() const { return items_.rend(); }
    const std::vector<T*>& raw() const { return items_; }

private:
    void retainAll() {
        for (T* obj : items_) obj->retain();
    }
    std::vector<T*> items_;
};

}  // namespace eng

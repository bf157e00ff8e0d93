// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Reference counting for engine objects.
//
// An object starts with one reference owned by its creator. `autorelease()` hands that
// reference to the current autorelease pool, which releases it when the frame ends
// (Director::drawFrame drains the pool last). Containers retain what they hold.
//
// Thread contract: retain/release/autorelease are main-thread operations. Objects that a
// worker thread touches (textures decoded in the background, note cells) are handed over
// through MainThread::post, never shared while the main thread may release them.

#include <cstdint>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();        // deletes the object when the count reaches 0
    Ref* autorelease();    // the current pool releases one reference at the end of the frame
    uint32_t referenceCount() const { return refCount_; }

protected:
    Ref() = default;

private:
    uint32_t refCount_ = 1;
};

// A fixed-shape helper for the common create() pattern: new, init, autorelease.
template <typename T, typename... Args>
T* createAutoreleased(Args&&... args) {
    T* obj = new T(static_cast<Args&&>(args)...);
    obj->autorelease();
    return obj;
}

// Retaining smart pointer for owners that are not containers.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT: implicit by design
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~RefPtr() { if (p_) p_->release(); }
    RefPtr& operator=(RefPtr o) noexcept { T* t = p_; p_ = o.p_; o.p_ = t; return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { T* t = p_; p_ = o.p_; o.p_ = t; }

private:
    T* p_ = nullptr;
};

}  // namespace eng

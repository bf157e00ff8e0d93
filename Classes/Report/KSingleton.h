// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The reporting library's process-wide holder: one instance of T, created on first use
// under the holder's mutex. When T's own Initialize fails the object is destroyed and the
// holder stays empty, so the next Instance tries again (a missing data file may appear).
//
// Thread contract: Instance may be called from any thread. Reset is for tests and tools
// only: no other thread may be using the instance while it runs.

#include <atomic>
#include <mutex>

// Run once by the first holder destroyed at process exit, before any instance goes: the
// reporting worker uses several singletons and must stop before the first of them dies,
// whatever order the holders were created in.
inline std::atomic<void (*)()>& KSingletonBeforeExit() {
    static std::atomic<void (*)()> hook{nullptr};
    return hook;
}

template <typename T>
class KSingleton {
public:
    static T* Instance() {
        T* p = holder().instance.load(std::memory_order_acquire);
        if (p) return p;
        Initialize();
        return holder().instance.load(std::memory_order_acquire);
    }

    // False when an instance already existed, so nothing was made; otherwise true, whether or
    // not T's own Initialize succeeded (Instance tells that). No caller reads the result; it is
    // kept as the reporting library has always defined it.
    static bool Initialize() {
        Holder& h = holder();
        if (h.instance.load(std::memory_order_acquire)) return false;
        std::lock_guard<std::mutex> lock(h.mutex);
        if (h.instance.load(std::memory_order_relaxed)) return true;  // another thread won the race
        T* p = new T();
        if (!p->Initialize()) {
            delete p;
            return true;
        }
        h.instance.store(p, std::memory_order_release);
        return true;
    }

    // Destroys the instance so the next Instance builds a fresh one.
    static void Reset() {
        Holder& h = holder();
        std::lock_guard<std::mutex> lock(h.mutex);
        delete h.instance.exchange(nullptr, std::memory_order_acq_rel);
    }

private:
    struct Holder {
        std::mutex mutex;
        std::atomic<T*> instance{nullptr};
        ~Holder() {
            if (auto hook = KSingletonBeforeExit().exchange(nullptr)) hook();
            delete instance.load();
        }
    };
    static Holder& holder() {
        static Holder h;  // thread-safe construction on first use
        return h;
    }
};

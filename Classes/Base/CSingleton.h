// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Process-wide singletons, created on first use and deleted at exit in creation order.
//
// Every CSingleton<T> registers itself with one static table when it is constructed; when
// that table is destroyed at process exit it deletes the registered objects oldest first, so
// a manager created early (the data tables) outlives the ones created from it.
//
// Thread contract: creation is not locked. The first GetInstance() of each class must happen
// on the main thread; workers only use instances that already exist.

#include <vector>

class CSingletonBase {
public:
    CSingletonBase();
    virtual ~CSingletonBase();
    CSingletonBase(const CSingletonBase&) = delete;
    CSingletonBase& operator=(const CSingletonBase&) = delete;

    class CInstanceTable {
    public:
        CInstanceTable() = default;
        ~CInstanceTable();   // sets the teardown flag, then deletes every entry in order
        CInstanceTable(const CInstanceTable&) = delete;
        CInstanceTable& operator=(const CInstanceTable&) = delete;

        void add(CSingletonBase* p) { instances_.push_back(p); }
        void remove(CSingletonBase* p);
        bool tearingDown() const { return tearingDown_; }
        const std::vector<CSingletonBase*>& instances() const { return instances_; }

    private:
        std::vector<CSingletonBase*> instances_;   // creation order
        bool tearingDown_ = false;
    };

    // The one registry (tests inspect it).
    static CInstanceTable& table();
};

template <typename T>
class CSingleton : public CSingletonBase {
public:
    static T* GetInstance() {
        if (!instance_) instance_ = new T;   // T's constructor chain runs ours, which registers it
        return instance_;
    }

protected:
    CSingleton() = default;
    ~CSingleton() override {
        // An object built directly (not through GetInstance) must not clear the real instance.
        if (instance_ == this) instance_ = nullptr;
    }

private:
    static inline T* instance_ = nullptr;
};

// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Base/CSingleton.h"

#include <algorithm>

CSingletonBase::CInstanceTable& CSingletonBase::table() {
    // Constructed on first registration, so it is destroyed after everything registered in
    // it was created, and its destructor can still reach the objects.
    static CInstanceTable instances;
    return instances;
}

CSingletonBase::CSingletonBase() { table().add(this); }

CSingletonBase::~CSingletonBase() {
    CInstanceTable& t = table();
    if (!t.tearingDown()) t.remove(this);
}

void CSingletonBase::CInstanceTable::remove(CSingletonBase* p) {
    auto it = std::find(instances_.begin(), instances_.end(), p);
    if (it != instances_.end()) instances_.erase(it);
}

CSingletonBase::CInstanceTable::~CInstanceTable() {
    tearingDown_ = true;
    for (CSingletonBase* p : instances_) delete p;
    instances_.clear();
}

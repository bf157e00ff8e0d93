// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Platform/NetWorkManager.h"

#include <algorithm>
#include <cstdlib>

#include "Game/Platform/NativeUtils.h"
#include "Report/KSingleton.h"

NetWorkManager::NetWorkManager() : status_(getStatusByInt(std::atoi(NativeUtils::getNetWork().c_str()))) {}

int NetWorkManager::getStatusByInt(int type) {
    if (type == 1 || type == 2) return 1;
    if (type == 3) return 2;
    return 0;
}

void NetWorkManager::notify(int type) {
    status_ = getStatusByInt(type);
    // Index loop over a copy-free list: a listener may not unregister itself while notified
    // (the list is single-threaded by contract), but it may register another.
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->onNetWorkStateChange(status_);
}

void NetWorkManager::registerCallback(NetWokStateChangeListener* listener) { listeners_.push_back(listener); }

void NetWorkManager::unRegisterCallback(NetWokStateChangeListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

NetWorkManager* NetWorkManager::shared() {
    // Created under the holder's lock, so the Java side's first notification may come from any
    // thread; Initialize cannot fail, so this is never null.
    return KSingleton<NetWorkManager>::Instance();
}

extern "C" void Java_com_brelom_util_NativeUtil_notifyNetWorkChange(void* /*env*/, void* /*clazz*/, int type) {
    NetWorkManager::shared()->notify(type);
}

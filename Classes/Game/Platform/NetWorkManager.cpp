#include "Game/Platform/NetWorkManager.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Game/Platform/NativeUtils.h"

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
    // Lives until the process ends; created under call_once so the Java side's first
    // notification may come from any thread.
    static std::once_flag once;
    static NetWorkManager* manager = nullptr;
    std::call_once(once, [] { manager = new NetWorkManager(); });
    return manager;
}

extern "C" void Java_com_brelom_util_NativeUtil_notifyNetWorkChange(void* /*env*/, void* /*clazz*/, int type) {
    NetWorkManager::shared()->notify(type);
}

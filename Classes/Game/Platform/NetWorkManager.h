// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The network status as the Java side reports it: 0 none, 1 for network types 1 and 2,
// 2 for type 3. Listeners are not owned and the list is not locked: register and remove them
// on the thread that delivers notifications, or before notifications start.

#include <vector>

class NetWokStateChangeListener {
public:
    virtual ~NetWokStateChangeListener() = default;
    virtual void onNetWorkStateChange(int status) = 0;
};

class NetWorkManager {
public:
    NetWorkManager();   // status from one "getNetWork" call
    bool Initialize() { return true; }

    static int getStatusByInt(int type);
    void notify(int type);
    void registerCallback(NetWokStateChangeListener* listener);
    void unRegisterCallback(NetWokStateChangeListener* listener);
    int getCurrentWorkStatus() const { return status_; }

    // The process-wide manager (KSingleton<NetWorkManager>), created on first use.
    static NetWorkManager* shared();

private:
    int status_ = 0;
    std::vector<NetWokStateChangeListener*> listeners_;
};

// Called by the Java side (the desktop host's stand-in) whenever the connection changes.
extern "C" void Java_com_brelom_util_NativeUtil_notifyNetWorkChange(void* env, void* clazz, int type);

/*
 * Keeps one hook table for the process, built on first use.
 */
#include "Report/KTrakkHost.h"

KTrakkHost& KTrakkHostHooks() {
    static KTrakkHost host;
    return host;
}

std::string KTrakkHostText(const std::function<std::string()>& hook) {
    return hook ? hook() : std::string();
}

// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/AlsaQuiet.h"

#include <dlfcn.h>

#include "engine/base/Log.h"

namespace host {

namespace {

extern "C" void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

}  // namespace

void quietAlsaUnlessDebug() {
#ifdef __EMSCRIPTEN__
    return;   // a browser page has no ALSA, and no dynamic loading to look for it with
#endif
    if (eng::getLogLevel() <= eng::LogLevel::Debug) return;
    // SDL loads the library itself when it looks for a device; opened first and kept open here,
    // it is the same instance, so the handler set now is the one its messages go through. No
    // library (no ALSA on the machine): nothing to quiet.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaMessage);
}

}  // namespace host

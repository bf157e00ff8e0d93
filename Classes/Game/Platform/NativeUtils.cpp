// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Platform/NativeUtils.h"

#include "engine/platform/StaticMethods.h"

namespace NativeUtils {

// JNI form of the class name, with slashes in place of dots; every call in this file passes it.
const char* const kClassPath = "com/brelom/util/NativeUtil";

namespace {
// JNI signature: no parameters, returns a String.
constexpr const char* kStringGetter = "()Ljava/lang/String;";
}

// The getters below differ only in the method name they pass. The signature is fixed, so a Java
// method that takes parameters or returns another type cannot be reached through here.
std::string callStringGetter(const char* method) {
    return eng::StaticMethods::instance().callString(kClassPath, method, kStringGetter);
}

std::string getUUID() { return callStringGetter("getUUID"); }
std::string getAndroidId() { return callStringGetter("getAndroidId"); }
std::string getVersionCode() { return callStringGetter("getVersionCode"); }
std::string getMcc() { return callStringGetter("getMcc"); }
std::string getMnc() { return callStringGetter("getMnc"); }
std::string getLanguageCode() { return callStringGetter("getLanguageCode"); }
std::string getBrand() { return callStringGetter("getBrand"); }
std::string getModel() { return callStringGetter("getModel"); }
// NetWorkManager's constructor runs atoi on this text, so an empty result becomes type 0 and with
// it status 0.
std::string getNetWork() { return callStringGetter("getNetWork"); }

void socialShare(int score, const std::string& musicName, const std::string& picturePath) {
    // The signature reads int, String, String, returning void; the braced arguments must keep that
    // order and those types.
    eng::StaticMethods::instance().callVoid(kClassPath, "socialShare", "(ILjava/lang/String;Ljava/lang/String;)V",
                                            {score, musicName, picturePath});
}

void showFeedback(bool force) {
    eng::StaticMethods::instance().callVoid(kClassPath, "showFeedback", "(Z)V", {force});
}

void reportData(const std::string& table, const std::string& info, bool flag) {
    // Z is the boolean, filled by flag as the third argument.
    eng::StaticMethods::instance().callVoid(kClassPath, "reportData", "(Ljava/lang/String;Ljava/lang/String;Z)V",
                                            {table, info, flag});
}

}  // namespace NativeUtils

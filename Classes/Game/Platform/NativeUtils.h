// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Native side of the app's Java half: the static methods of "com/brelom/util/NativeUtil",
// reached through the engine's static-method facility. A method the host does not provide is
// not called; its text result is then empty.

#include <string>

namespace NativeUtils {

extern const char* const kClassPath;   // "com/brelom/util/NativeUtil"

std::string getUUID();
std::string getAndroidId();
std::string getVersionCode();
std::string getMcc();
std::string getMnc();
std::string getLanguageCode();
std::string getBrand();
std::string getModel();
std::string getNetWork();              // decimal text of the network type number
void socialShare(int score, const std::string& musicName, const std::string& picturePath);
void showFeedback(bool force);
void reportData(const std::string& table, const std::string& info, bool flag);

// The shared shape of every "()Ljava/lang/String;" getter, for the audio code's direct
// device-description calls ("getDevice", "getHardware", "getFilesDir", ...).
std::string callStringGetter(const char* method);

}  // namespace NativeUtils

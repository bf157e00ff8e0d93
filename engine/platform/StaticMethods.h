// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The static-method facility: the desktop stand-in for the platform's bridge to the app's
// Java half. The host registers the methods it provides by class path, method name and
// signature ("(Ljava/lang/String;)V" style); native code looks them up and calls them.
// A method that is not registered is not called: a text result is then "" and a number 0.
// Callable from any thread (registration normally happens once, at start-up). The registry's
// lock is not held while a method runs, so a method may itself call or register methods.

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace eng {

using StaticArg = std::variant<std::string, int, bool>;
using StaticResult = std::variant<std::monostate, std::string, int, bool>;
using StaticMethod = std::function<StaticResult(const std::vector<StaticArg>&)>;

class StaticMethods {
public:
    static StaticMethods& instance();

    void registerMethod(const std::string& classPath, const std::string& name,
                        const std::string& signature, StaticMethod method);
    void unregisterAll();
    bool has(const std::string& classPath, const std::string& name, const std::string& signature) const;

    // Each returns the result converted to the asked type (text as UTF-8), or the empty
    // value ("", 0, false) when the method is missing; `found` tells which.
    std::string callString(const std::string& classPath, const std::string& name, const std::string& signature,
                           const std::vector<StaticArg>& args = {}, bool* found = nullptr) const;
    int callInt(const std::string& classPath, const std::string& name, const std::string& signature,
                const std::vector<StaticArg>& args = {}, bool* found = nullptr) const;
    bool callBool(const std::string& classPath, const std::string& name, const std::string& signature,
                  const std::vector<StaticArg>& args = {}, bool* found = nullptr) const;
    bool callVoid(const std::string& classPath, const std::string& name, const std::string& signature,
                  const std::vector<StaticArg>& args = {}) const;   // true when the method was found
};

}  // namespace eng

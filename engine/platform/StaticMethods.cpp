// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/platform/StaticMethods.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace eng {
namespace {

// Keeps a process-wide table of callable functions keyed by class path, name and signature, and
// converts what they return to the type the caller asked for. The call methods all go through
// invoke, which uses lookUp to copy a shared pointer out of the table under a shared lock and then
// runs the function with no lock held. Registration and unregisterAll take the same mutex
// exclusively. StaticMethods itself holds no data here, since the entries live in the single
// Registry.
struct Registry {
    std::shared_mutex mutex;
    // Shared so a call can go on after the lock is dropped while another thread replaces
    // or removes the entry.
    std::map<std::string, std::shared_ptr<const StaticMethod>> methods;
};

// The function-local static is built on first use, and C++ makes that construction thread-safe, so
// registration also works from another file's static initialiser.
Registry& registry() {
    static Registry r;
    return r;
}

// The NUL separators keep the three parts apart: "ab" + "c" and "a" + "bc" would otherwise give
// the same key. The 2 added to the reserved size is for these separators.
std::string keyOf(const std::string& classPath, const std::string& name, const std::string& signature) {
    std::string key;
    key.reserve(classPath.size() + name.size() + signature.size() + 2);
    key.append(classPath).push_back('\0');
    key.append(name).push_back('\0');
    key.append(signature);
    return key;
}

std::shared_ptr<const StaticMethod> lookUp(const std::string& classPath, const std::string& name,
                                           const std::string& signature) {
    Registry& r = registry();
    std::shared_lock<std::shared_mutex> lock(r.mutex);
    auto it = r.methods.find(keyOf(classPath, name, signature));
    // The pointer is copied while the shared lock is still held. The caller then owns a reference,
    // so a later replacement or removal cannot destroy the function during its call.
    return it == r.methods.end() ? nullptr : it->second;
}

// Runs the method without holding the registry lock: methods may call back into the facility
// or take locks of their own.
bool invoke(const std::string& classPath, const std::string& name, const std::string& signature,
            const std::vector<StaticArg>& args, StaticResult& result, bool* found) {
    auto method = lookUp(classPath, name, signature);
    // Reported before the emptiness test, so an entry registered with an empty std::function
    // counts as found although nothing runs and result stays untouched.
    if (found) *found = method != nullptr;
    if (!method || !*method) return false;
    result = (*method)(args);
    return true;
}

// UTF-8 continuation bytes have the form 10xxxxxx, so only the top two bits are compared.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Text crossing the bridge is UTF-8 on both sides; malformed sequences become U+FFFD so a
// receiver never sees bytes that are not text.
std::string sanitizeUtf8(const std::string& in) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // The lead byte's high bits give the sequence length. A stray continuation byte or an
        // impossible lead gets 0 and is rejected below.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= in.size();
        for (size_t k = 1; ok && k < len; ++k) ok = isContinuation(static_cast<unsigned char>(in[i + k]));
        if (ok && len > 1) {
            // The mask strips the length marker from the lead byte. For C3 A9, len is 2, the mask
            // 0x1F leaves 3, and (3 << 6) | 0x29 gives 0xE9.
            uint32_t cp = c & (0x7F >> len);
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
            static const uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
            // Well-formed bits are not enough: overlong forms, surrogates and values past 0x10FFFF
            // are refused too. C0 80 decodes to 0, below the two-byte minimum 0x80.
            ok = cp >= kMinimum[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(in, i, len);
            i += len;
        } else {
            out.append(kReplacement);
            // Moves on by one byte, not len, so valid text right after a broken lead is kept. C0
            // 80 therefore becomes two replacement characters.
            ++i;
        }
    }
    return out;
}

// Reads a leading decimal number and ignores what follows it: "12px" gives 12, "abc" gives 0.
// Values outside the int range are clamped to its nearest end.
int textToInt(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be mistaken for a new one.
    errno = 0;
    long v = std::strtol(begin, &end, 10);
    if (end == begin) return 0;
    if (errno == ERANGE || v > std::numeric_limits<int>::max()) return v < 0 ? std::numeric_limits<int>::min()
                                                                             : std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace

StaticMethods& StaticMethods::instance() {
    static StaticMethods methods;
    return methods;
}

void StaticMethods::registerMethod(const std::string& classPath, const std::string& name,
                                   const std::string& signature, StaticMethod method) {
    // Allocated before the lock is taken, which keeps the exclusive section short.
    auto shared = std::make_shared<const StaticMethod>(std::move(method));
    Registry& r = registry();
    std::unique_lock<std::shared_mutex> lock(r.mutex);
    // Registering the same three names again replaces the earlier function; a call already running
    // keeps its own reference to the old one.
    r.methods[keyOf(classPath, name, signature)] = std::move(shared);
}

void StaticMethods::unregisterAll() {
    std::map<std::string, std::shared_ptr<const StaticMethod>> dropped;
    Registry& r = registry();
    {
        std::unique_lock<std::shared_mutex> lock(r.mutex);
        dropped.swap(r.methods);
    }
    // The methods' captures are destroyed here, outside the lock.
}

bool StaticMethods::has(const std::string& classPath, const std::string& name, const std::string& signature) const {
    return lookUp(classPath, name, signature) != nullptr;
}

std::string StaticMethods::callString(const std::string& classPath, const std::string& name,
                                      const std::string& signature, const std::vector<StaticArg>& args,
                                      bool* found) const {
    StaticResult result;
    if (!invoke(classPath, name, signature, args, result, found)) return {};
    if (auto* s = std::get_if<std::string>(&result)) return sanitizeUtf8(*s);
    if (auto* i = std::get_if<int>(&result)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&result)) return *b ? "true" : "false";
    return {};
}

int StaticMethods::callInt(const std::string& classPath, const std::string& name, const std::string& signature,
                           const std::vector<StaticArg>& args, bool* found) const {
    StaticResult result;
    if (!invoke(classPath, name, signature, args, result, found)) return 0;
    if (auto* i = std::get_if<int>(&result)) return *i;
    if (auto* b = std::get_if<bool>(&result)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&result)) return textToInt(*s);
    return 0;
}

bool StaticMethods::callBool(const std::string& classPath, const std::string& name, const std::string& signature,
                             const std::vector<StaticArg>& args, bool* found) const {
    StaticResult result;
    if (!invoke(classPath, name, signature, args, result, found)) return false;
    // A bool becomes "1" or "0"-like truth elsewhere, while here text counts as true for exactly
    // "true" or a non-zero leading number: "2" is true, "TRUE" and "yes" are false.
    if (auto* b = std::get_if<bool>(&result)) return *b;
    if (auto* i = std::get_if<int>(&result)) return *i != 0;
    if (auto* s = std::get_if<std::string>(&result)) return *s == "true" || textToInt(*s) != 0;
    return false;
}

bool StaticMethods::callVoid(const std::string& classPath, const std::string& name, const std::string& signature,
                             const std::vector<StaticArg>& args) const {
    StaticResult result;
    bool found = false;
    invoke(classPath, name, signature, args, result, &found);
    return found;
}

}  // namespace eng

// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "tools/tool/ToolInput.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/platform/ResourceRoot.h"

namespace tool {

// Finds the resource directory for commands and loads their input under a size cap. Standard input
// and named files both end in readLimited, which enforces the cap during the read; a named file
// must first pass the stat checks, made before fopen because opening a FIFO can block.
std::string defaultResourceRoot() {
    std::string root, error;
    if (eng::locateResourceRoot(root, error)) return root;
    std::fprintf(stderr, "noteblitz-tool: %s\n", error.c_str());
    return NB_DEFAULT_ASSETS_DIR;
}

namespace {

// Reads at most limit + 1 bytes, so a stream that goes on is told apart from one that fits.
bool readLimited(FILE* in, size_t limit, std::string& out, bool& tooLarge) {
    out.clear();
    tooLarge = false;
    std::vector<char> buffer(65536);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
        out.append(buffer.data(), n);
        // Checked after each chunk: with a limit of 100000, a first full chunk of 65536 passes and
        // a second, making 131072, is refused with those bytes still in out.
        if (out.size() > limit) {
            tooLarge = true;
            return false;
        }
    }
    // fread gives 0 both at the end and on an error; only ferror tells them apart.
    return !std::ferror(in);
}

std::string sizeText(size_t bytes) { return std::to_string(bytes) + " bytes"; }

}  // namespace

bool readToolInput(const std::string& path, size_t limit, std::string& out, std::string& error) {
    bool tooLarge = false;
    if (path == "-") {
        if (readLimited(stdin, limit, out, tooLarge)) return true;
        error = tooLarge ? "standard input holds more than " + sizeText(limit) : "cannot read standard input";
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    // Compared in the wider type, so a huge size is not cut down first; exactly limit bytes pass.
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        error = path + " is " + sizeText(static_cast<size_t>(st.st_size)) + "; at most " + sizeText(limit) + " is read";
        return false;
    }
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // The file may grow between the check and the read; the limit still holds.
    const bool ok = readLimited(in, limit, out, tooLarge);
    std::fclose(in);
    if (!ok) error = tooLarge ? path + " holds more than " + sizeText(limit) : "cannot read " + path;
    return ok;
}

}  // namespace tool

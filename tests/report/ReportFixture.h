// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A throw-away resource root and writable directory for the reporting library, with its
// process-wide singletons rebuilt for every test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Report/KDataFormat.h"
#include "Report/KFunction.h"
#include "Report/KSingleton.h"
#include "Report/KTrakkControl.h"
#include "Report/KTrakkHost.h"
#include "Report/KTrakkReporter.h"
#include "Report/KTrakkWarper.h"
#include "engine/platform/FileUtil.h"

namespace reporttest {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string shippedFormat() {
    return readFile(std::string(NB_DEFAULT_ASSETS_DIR) + "/res/ktrakk/kfmt.dat");
}

inline void resetReporting() {
    KSingleton<KTrakkWarper>::Reset();
    KSingleton<KHttpClient>::Reset();
    KSingleton<KTrakkCommonTableInfo>::Reset();
    KSingleton<KTrakkControl>::Reset();
    KSingleton<KDataFormat>::Reset();
}

class ReportFixture : public ::testing::Test {
protected:
    // Call from the test (or a derived SetUp) before anything loads the data files.
    void install(const std::string& kfmt, const std::string& kctrl) {
        writeFile(root_ + "/res/ktrakk/kfmt.dat", kfmt);
        writeFile(root_ + "/res/ktrakk/kctrl.dat", kctrl);
    }

    void SetUp() override {
        resetReporting();
        std::string tmpl = (std::filesystem::temp_directory_path() / "nb_report_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy
        // of the template.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir_ = buf.data();
        root_ = dir_ + "/assets";
        home_ = dir_ + "/home";
        std::filesystem::create_directories(home_);
        auto& fu = eng::FileUtil::instance();
        savedRoot_ = fu.resourceRoot();
        fu.setResourceRoot(root_);
        fu.setWritablePath(home_);
        KFunction::SetModulePath(KTrakkFile::getResPath().c_str());
        KTrakkTimings fast;
        fast.connectTimeoutMs = 1000;
        fast.readTimeoutMs = 2000;
        // No pause between packets, so a test that sends several does not wait.
        fast.pauseMs = 0;
        KTrakkReporter::SetTimings(fast);
        KTrakkHostHooks() = KTrakkHost();
    }

    void TearDown() override {
        resetReporting();
        KTrakkHostHooks() = KTrakkHost();
        KTrakkReporter::SetTimings(KTrakkTimings());
        eng::FileUtil::instance().setResourceRoot(savedRoot_);
        // The error code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string cacheDir() const { return home_ + "/ktrakk/"; }

    std::vector<std::string> cacheFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        // A cache directory that does not exist yet sets ec and yields an end iterator, so the
        // result is an empty list and not an exception.
        for (const auto& e : std::filesystem::directory_iterator(cacheDir(), ec))
            names.push_back(e.path().filename());
        // Directory order is unspecified; sorting lets tests compare the whole list with a sorted
        // expectation.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_, root_, home_, savedRoot_;
};

}  // namespace reporttest

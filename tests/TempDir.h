#pragma once
// A scratch folder for one test case, removed when the case ends, so tests leave nothing behind.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zztest {

class TempDir {
public:
    // Named after the running case and the process, so parallel test runs never share a folder.
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("zz_") + info->test_suite_name() + "_" + std::to_string(::getpid()) + "_" + info->name();
        // A parameterised case is named "Suite/Case": one folder, not two nested of which only
        // the inner one would be removed.
        std::replace(name.begin(), name.end(), '/', '_');
        path = std::filesystem::path(::testing::TempDir()) / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name) << text;
        return file(name);
    }

    std::filesystem::path path;
};

}  // namespace zztest

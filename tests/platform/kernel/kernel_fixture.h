// A fresh, empty Windows directory for each KERNEL test (VISTREL_WINDIR), removed
// afterwards, and the bad-handle records cleared so each test sees only its own.
#pragma once
#include "core/handles.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

class KernelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vstkernelXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("VISTREL_WINDIR", dir_.c_str(), 1);
        vst::HandleSpace::Get().clearBadHandles();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::vector<std::string>& Bad() const { return vst::HandleSpace::Get().badHandles(); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

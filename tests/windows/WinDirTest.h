// A test in a fresh folder of the system's temporary directory, named with
// Czech letters and the process number, removed with its files afterwards
// (read-only ones too).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/win/WideText.h"

namespace paz::test {

class TWinDirTest : public ::testing::Test {
 protected:
  explicit TWinDirTest(std::wstring name) : name_(std::move(name)) {}
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    dirW_ = std::wstring(temp) + name_ + L" " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(dirW_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    dir_ = win::Narrow(dirW_);
  }
  void TearDown() override {
    for (const std::string& name : fs_.Entries(dir_)) {
      const std::wstring path = dirW_ + L"\\" + win::Wide(name);
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(dirW_.c_str());
  }

  TFileSystem& fs_ = DiskFileSystem();
  std::wstring dirW_;
  std::string dir_;

 private:
  std::wstring name_;
};

}  // namespace paz::test

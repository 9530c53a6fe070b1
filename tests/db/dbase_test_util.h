// Helpers shared by the dBase engine tests: a file system that fails on
// demand, a temporary directory removed at the end of the test, whole-file
// read/write and little-endian fields in file bytes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/Endian.h"
#include "base/Errors.h"
#include "platform/FaultFileSystem.h"
#include "TestDir.h"

namespace paz::db::test {

// The disk with a budget of writes (and renames, removals, truncations): the
// one past it fails at once or after putting half its bytes on disk; a
// persistent fault fails every later one too, a transient one only that one.
class TFaultFileSystem : public ::paz::TFaultFileSystem {
 public:
  explicit TFaultFileSystem(int writesAllowed, bool tornWrite = false, bool transient = false)
      : ::paz::TFaultFileSystem(writesAllowed, tornWrite ? TFault::Torn : TFault::Fail, transient) {}
};

using TTempDir = ::paz::test::TTestDir;

// Little-endian header fields of file bytes held in a string; the caller
// keeps `at` inside it.
inline uint32_t Le16(const std::string& b, size_t at) {
  return LoadLE16(reinterpret_cast<const uint8_t*>(b.data()) + at);
}
inline uint32_t Le32(const std::string& b, size_t at) {
  return LoadLE32(reinterpret_cast<const uint8_t*>(b.data()) + at);
}
inline void Put16(std::string& b, size_t at, uint32_t v) {
  StoreLE16(reinterpret_cast<uint8_t*>(b.data()) + at, static_cast<uint16_t>(v));
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  StoreLE32(reinterpret_cast<uint8_t*>(b.data()) + at, v);
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace paz::db::test

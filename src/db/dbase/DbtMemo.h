// The .dbt memo file of a dBase table. Internal to the dBase engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace paz::db {

// Memo texts stored in blocks. dBase IV files (the kind we create) prefix
// each text with its length; dBase III files end it with 0x1A. New texts are
// always appended at the end, so a text once written never moves and a
// record can point at it as soon as the call returns.
class TDbtMemo {
 public:
  static std::unique_ptr<TDbtMemo> Open(TFileSystem& fs, const std::string& path, bool readOnly,
                                        bool dbase3);
  static std::unique_ptr<TDbtMemo> Create(TFileSystem& fs, const std::string& path,
                                          const std::string& tableStem);

  // The stored bytes of the text starting at `block`; raises when the block
  // lies outside the file.
  void Read(uint32_t block, std::string& bytes);
  // Writes a text and returns its first block.
  uint32_t Append(std::string_view bytes);
  void Sync();
  // Makes `target` a copy of this file, block size included.
  void CopyTo(TDbtMemo& target);

 private:
  TDbtMemo(std::unique_ptr<TFile> file, std::string path, uint32_t blockSize, bool dbase3);
  std::unique_ptr<TFile> file_;
  std::string path_;
  uint32_t blockSize_;
  bool dbase3_;
};

}  // namespace paz::db

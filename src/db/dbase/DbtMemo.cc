#include "db/dbase/DbtMemo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Endian.h"
#include "base/Errors.h"
#include "base/Format.h"

namespace paz::db {
namespace {

// .dbt header, block 0, little-endian:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     4  next free block (we always append, so: the block count)
//        4     4  reserved
//        8     8  dBase IV: table name without extension
//       16     1  dBase III: version 0x03; dBase IV: 0
//       20     2  dBase IV: block size in bytes, a multiple of 512
//
// dBase IV text, starting at its block:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     2  0xFF 0xFF
//        2     2  offset of the text, 8
//        4     4  length including these 8 bytes
//        8     n  the text, over as many consecutive blocks as it needs
//
// dBase III text: the bytes from the start of the block up to 0x1A 0x1A.
constexpr uint32_t kDefaultBlockSize = 512;
constexpr size_t kNextBlockOfs = 0;
constexpr size_t kNameOfs = 8;
constexpr size_t kVersionOfs = 16;
constexpr size_t kBlockSizeOfs = 20;
constexpr size_t kMemoHeaderSize = 8;
constexpr uint8_t kMemoEnd = 0x1A;


}  // namespace

TDbtMemo::TDbtMemo(std::unique_ptr<TFile> file, std::string path, uint32_t blockSize, bool dbase3)
    : file_(std::move(file)), path_(std::move(path)), blockSize_(blockSize), dbase3_(dbase3) {}

std::unique_ptr<TDbtMemo> TDbtMemo::Open(TFileSystem& fs, const std::string& path, bool readOnly,
                                         bool dbase3) {
  auto file = fs.Open(path, readOnly ? TOpenMode::Read : TOpenMode::ReadWrite);
  uint8_t head[32] = {};
  if (file->ReadAt(0, head, sizeof head) < sizeof head)
    throw EDatabaseError(
        Format("Soubor memo položek '%s' je poškozený: chybí hlavička", path.c_str()));
  uint32_t blockSize = kDefaultBlockSize;
  if (!dbase3) {
    uint32_t stored = LoadLE16(head + kBlockSizeOfs);
    // Some writers leave the field 0 and mean the default.
    if (stored != 0) {
      if (stored % kDefaultBlockSize != 0)
        throw EDatabaseError(
            Format("Soubor memo položek '%s' je poškozený: chybná velikost bloku %u", path.c_str(),
                   unsigned(stored)));
      blockSize = stored;
    }
  }
  return std::unique_ptr<TDbtMemo>(new TDbtMemo(std::move(file), path, blockSize, dbase3));
}

std::unique_ptr<TDbtMemo> TDbtMemo::Create(TFileSystem& fs, const std::string& path,
                                           const std::string& tableStem) {
  auto file = fs.Open(path, TOpenMode::Create);
  std::vector<uint8_t> head(kDefaultBlockSize, 0);
  StoreLE32(&head[kNextBlockOfs], 1);
  std::string name = tableStem.substr(tableStem.find_last_of('/') + 1);
  for (size_t i = 0; i < 8 && i < name.size(); ++i) {
    char c = name[i];
    head[kNameOfs + i] = uint8_t((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
  }
  head[kVersionOfs] = 0;
  StoreLE16(&head[kBlockSizeOfs], uint16_t(kDefaultBlockSize));
  file->WriteAt(0, head.data(), head.size());
  return std::unique_ptr<TDbtMemo>(new TDbtMemo(std::move(file), path, kDefaultBlockSize, false));
}

void TDbtMemo::Read(uint32_t block, std::string& bytes) {
  bytes.clear();
  const uint64_t size = file_->Size();
  const uint64_t start = uint64_t(block) * blockSize_;
  if (start >= size)
    throw EDatabaseError(Format("Soubor memo položek '%s' je poškozený: blok %u leží mimo soubor",
                                path_.c_str(), unsigned(block)));
  uint8_t head[kMemoHeaderSize] = {};
  size_t got = file_->ReadAt(start, head, sizeof head);
  if (!dbase3_ && got == sizeof head && head[0] == 0xFF && head[1] == 0xFF) {
    uint32_t length = LoadLE32(head + 4);
    uint64_t available = size - start - kMemoHeaderSize;
    uint64_t textLength =
        length < kMemoHeaderSize ? 0 : std::min<uint64_t>(length - kMemoHeaderSize, available);
    bytes.resize(size_t(textLength));
    bytes.resize(file_->ReadAt(start + kMemoHeaderSize, bytes.data(), bytes.size()));
    return;
  }
  // Without a length: up to the end mark or the end of the file.
  char chunk[4096];
  uint64_t pos = start;
  while (pos < size) {
    size_t n = file_->ReadAt(pos, chunk, sizeof chunk);
    if (n == 0) break;
    const char* end = static_cast<const char*>(std::memchr(chunk, kMemoEnd, n));
    if (end) {
      bytes.append(chunk, size_t(end - chunk));
      return;
    }
    bytes.append(chunk, n);
    pos += n;
  }
}

uint32_t TDbtMemo::Append(std::string_view bytes) {
  const uint64_t size = file_->Size();
  uint8_t head[4] = {};
  file_->ReadAt(kNextBlockOfs, head, sizeof head);
  // Past both the header's next block and the real end, so a torn earlier
  // append or a stale header never makes us overwrite a text.
  uint64_t block = std::max<uint64_t>({LoadLE32(head), (size + blockSize_ - 1) / blockSize_, 1});
  std::string data;
  if (dbase3_) {
    data.assign(bytes);
    data.push_back(char(kMemoEnd));
    data.push_back(char(kMemoEnd));
  } else {
    if (bytes.size() > UINT32_MAX - kMemoHeaderSize)
      throw EDatabaseError(
          Format("Text je příliš dlouhý pro soubor memo položek '%s'", path_.c_str()));
    uint8_t mh[kMemoHeaderSize] = {0xFF, 0xFF, 0x08, 0x00};
    StoreLE32(mh + 4, uint32_t(bytes.size() + kMemoHeaderSize));
    data.assign(reinterpret_cast<const char*>(mh), sizeof mh);
    data.append(bytes);
  }
  uint64_t blocks = (data.size() + blockSize_ - 1) / blockSize_;
  data.resize(size_t(blocks * blockSize_), '\0');
  if (block + blocks > UINT32_MAX)
    throw EDatabaseError(Format("Soubor memo položek '%s' je příliš velký", path_.c_str()));
  file_->WriteAt(block * blockSize_, data.data(), data.size());
  StoreLE32(head, uint32_t(block + blocks));
  file_->WriteAt(kNextBlockOfs, head, sizeof head);
  return uint32_t(block);
}

void TDbtMemo::Sync() { file_->Sync(); }

void TDbtMemo::CopyTo(TDbtMemo& target) {
  const uint64_t size = file_->Size();
  std::vector<char> chunk(1 << 20);
  uint64_t pos = 0;
  while (pos < size) {
    size_t n =
        file_->ReadAt(pos, chunk.data(), size_t(std::min<uint64_t>(chunk.size(), size - pos)));
    if (n == 0) break;
    target.file_->WriteAt(pos, chunk.data(), n);
    pos += n;
  }
  target.file_->Truncate(pos);
  target.blockSize_ = blockSize_;
  target.dbase3_ = dbase3_;
}

}  // namespace paz::db

// CommandInfo: the 580-byte command description the host allocates and the
// module fills (message code 10). The host reads the menu path, hint, toolbar
// and bitmap from it. Header-only so that tools reading a module's records
// (gmmenu) share the same offsets.
//
//   OFFSET  SIZE  FIELD        CONTENT
//        0     4  Flags        32-bit little-endian bit set, read by the host
//        4     1  ToolKind     non-zero only for map-interaction commands
//        5   256  MenuPath     "|" separates menu levels; last level = caption
//      261   256  Hint         hint text; every hint of this module ends in "|"
//      517    31  ToolbarName  toolbar of the command's button; empty = none
//      548    31  BitmapName   bitmap resource used as the button image
//      579     1  (reserved)   zero
//
// Texts are zero-terminated code page 1250 and padded with zeros; a text
// longer than its field is cut so that the terminating zero always fits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/Codepage.h"

namespace paz {

class TCommandInfo {
 public:
  static constexpr size_t kSize = 580;
  static constexpr size_t kFlagsOffset = 0;
  static constexpr size_t kToolKindOffset = 4;
  static constexpr size_t kMenuPathOffset = 5;
  static constexpr size_t kMenuPathSize = 256;
  static constexpr size_t kHintOffset = 261;
  static constexpr size_t kHintSize = 256;
  static constexpr size_t kToolbarNameOffset = 517;
  static constexpr size_t kToolbarNameSize = 31;
  static constexpr size_t kBitmapNameOffset = 548;
  static constexpr size_t kBitmapNameSize = 31;
  static constexpr size_t kReservedOffset = 579;

  // A view over a host-owned buffer of kSize bytes; it owns nothing.
  explicit TCommandInfo(uint8_t* bytes) : bytes_(bytes) {}

  void Clear() { std::memset(bytes_, 0, kSize); }

  void SetFlags(uint32_t flags) {
    for (size_t i = 0; i < 4; ++i) bytes_[kFlagsOffset + i] = static_cast<uint8_t>(flags >> (8 * i));
  }
  void SetToolKind(uint8_t kind) { bytes_[kToolKindOffset] = kind; }
  // Setters take UTF-8 and store code page 1250.
  void SetMenuPath(std::string_view text) { SetText(kMenuPathOffset, kMenuPathSize, text); }
  void SetHint(std::string_view text) { SetText(kHintOffset, kHintSize, text); }
  void SetToolbarName(std::string_view text) { SetText(kToolbarNameOffset, kToolbarNameSize, text); }
  void SetBitmapName(std::string_view text) { SetText(kBitmapNameOffset, kBitmapNameSize, text); }

  uint32_t Flags() const {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[kFlagsOffset + i]) << (8 * i);
    return v;
  }
  uint8_t ToolKind() const { return bytes_[kToolKindOffset]; }
  // Getters return UTF-8; a field without a terminating zero is read to its end.
  std::string MenuPath() const { return Text(kMenuPathOffset, kMenuPathSize); }
  std::string Hint() const { return Text(kHintOffset, kHintSize); }
  std::string ToolbarName() const { return Text(kToolbarNameOffset, kToolbarNameSize); }
  std::string BitmapName() const { return Text(kBitmapNameOffset, kBitmapNameSize); }

 private:
  void SetText(size_t offset, size_t size, std::string_view text) {
    const std::string bytes = Utf8ToCp1250(text);
    const size_t n = std::min(bytes.size(), size - 1);
    std::memset(bytes_ + offset, 0, size);
    std::memcpy(bytes_ + offset, bytes.data(), n);
  }
  std::string Text(size_t offset, size_t size) const {
    const char* p = reinterpret_cast<const char*>(bytes_ + offset);
    const void* end = std::memchr(p, 0, size);
    const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - p) : size;
    return Cp1250ToUtf8(std::string_view(p, n));
  }

  uint8_t* bytes_;
};

static_assert(TCommandInfo::kBitmapNameOffset + TCommandInfo::kBitmapNameSize ==
              TCommandInfo::kReservedOffset);
static_assert(TCommandInfo::kReservedOffset + 1 == TCommandInfo::kSize);

}  // namespace paz

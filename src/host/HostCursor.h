// Cursors where the platform has no cursor objects: a cursor handle that the
// module gives the host (OnUpdateCursor) is the address of one image record,
// which stays valid until the module destroys that cursor. The host draws
// the image as it pleases; the record is plain data in the shared process.
#pragma once

#include <cstdint>

namespace paz {

struct THostCursorImage {
  static constexpr uint32_t kMagic = 0x52555343;  // "CSUR"
  static constexpr int32_t kSize = 32;

  // Pixel values: transparent, drawn black, drawn white.
  static constexpr uint8_t kClear = 0;
  static constexpr uint8_t kBlack = 1;
  static constexpr uint8_t kWhite = 2;

  uint32_t magic = kMagic;
  int32_t hotX = 0, hotY = 0;
  char name[16] = {};  // the resource the cursor was loaded from, zero-terminated
  uint8_t pixels[kSize * kSize] = {};  // row by row, top row first

  uint8_t At(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < kSize && y < kSize ? pixels[y * kSize + x] : kClear;
  }
};

// The image behind a cursor handle the module gave (checked by its magic);
// null for the handle 0. Other handles must not be passed.
inline const THostCursorImage* CursorImageOf(uintptr_t handle) {
  const auto* image = reinterpret_cast<const THostCursorImage*>(handle);
  return image && image->magic == THostCursorImage::kMagic ? image : nullptr;
}

}  // namespace paz

/*
 * Builds the module's cursor images in memory rather than loading them from a file.
 * LoadCursorResource accepts only "CROSS": it copies the name into a fresh image and draws a black
 * cross whose centre, just above and left of the image's middle, is the hot spot. DrawZoneSquare
 * can then add a black square outline round that hot spot. Every pixel write goes through Put,
 * which drops coordinates outside the image, so callers may pass any values.
 */
#include "plugin/Cursors.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Errors.h"
#include "base/Format.h"

namespace paz {

namespace {

constexpr int kSize = THostCursorImage::kSize;

// Out-of-range writes are ignored rather than wrapped, which is what lets the cross and the zone
// square run past the edges.
void Put(THostCursorImage& c, int x, int y, uint8_t value) {
  if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
  c.pixels[y * kSize + x] = value;
}

// A thin black cross with a gap round the hot spot and a white rim, so that
// it shows on dark and light maps alike.
void DrawCross(THostCursorImage& c) {
  const int h = kSize / 2 - 1;
  c.hotX = h;
  c.hotY = h;
  for (int i = 0; i < kSize; ++i) {
    // Skips positions within 2 of h, leaving a 5-pixel gap on each arm so the point under the hot
    // spot stays visible.
    if (std::abs(i - h) <= 2) continue;
    for (int rim = -1; rim <= 1; rim += 2) {
      // The white rim only fills pixels that are still clear, so it never paints over black
      // already drawn.
      if (c.At(h + rim, i) == THostCursorImage::kClear) Put(c, h + rim, i, THostCursorImage::kWhite);
      if (c.At(i, h + rim) == THostCursorImage::kClear) Put(c, i, h + rim, THostCursorImage::kWhite);
    }
    Put(c, h, i, THostCursorImage::kBlack);
    Put(c, i, h, THostCursorImage::kBlack);
  }
}

}  // namespace

TCursorPtr LoadCursorResource(std::string_view name) {
  if (name != "CROSS") {
    throw EPazError(Format("Kurzor \"%s\" v modulu není", std::string(name).c_str()));
  }
  auto cursor = std::make_unique<THostCursorImage>();
  std::memcpy(cursor->name, name.data(), name.size());
  DrawCross(*cursor);
  return cursor;
}

void DrawZoneSquare(THostCursorImage& c, int zone) {
  // A negative zone draws nothing and zone 0 marks only the hot spot; zone 3 outlines a 7×7 square
  // from hotX-3 to hotX+3, with each corner written twice.
  if (zone < 0) return;
  const int x1 = c.hotX - zone, x2 = c.hotX + zone;
  const int y1 = c.hotY - zone, y2 = c.hotY + zone;
  for (int x = x1; x <= x2; ++x) {
    Put(c, x, y1, THostCursorImage::kBlack);
    Put(c, x, y2, THostCursorImage::kBlack);
  }
  for (int y = y1; y <= y2; ++y) {
    Put(c, x1, y, THostCursorImage::kBlack);
    Put(c, x2, y, THostCursorImage::kBlack);
  }
}

}  // namespace paz

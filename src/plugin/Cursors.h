// The module's cursor resources and the cursors built from them. A cursor is
// owned by whoever loaded it; its handle (the address of its image) is what
// the host receives.
#pragma once

#include <memory>
#include <string_view>

#include "host/HostCursor.h"
#include "host/HostIntf.h"

namespace paz {

using TCursorPtr = std::unique_ptr<THostCursorImage>;

// Loads a cursor resource of the module ("CROSS"); raises EPazError naming a
// resource the module does not carry.
TCursorPtr LoadCursorResource(std::string_view name);

// Draws the outline of the square from hot spot - zone to hot spot + zone
// (pixels) into the cursor, clipped to the image.
void DrawZoneSquare(THostCursorImage& cursor, int zone);

inline HostHandle CursorHandle(const TCursorPtr& cursor) {
  return reinterpret_cast<HostHandle>(cursor.get());
}

}  // namespace paz

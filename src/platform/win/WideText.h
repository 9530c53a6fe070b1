// UTF-8 texts of the module as the UTF-16 texts of the Windows API and back.
#pragma once

#include <string>
#include <string_view>

#include "base/Codepage.h"

namespace paz::win {

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string u = Utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}

inline std::string Narrow(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace paz::win

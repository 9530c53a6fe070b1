// One field value as the database layer passes it between engines, datasets
// and the module: null, integer, floating point, text (UTF-8), date and time,
// Boolean or binary.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace paz::db {

// A calendar date with an optional time of day; dBase dates have no time.
struct TDateTime {
  int year = 0;   // 1..9999
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const TDateTime&, const TDateTime&) = default;
  friend auto operator<=>(const TDateTime&, const TDateTime&) = default;
};

struct TBlob {
  std::vector<uint8_t> bytes;
  friend bool operator==(const TBlob&, const TBlob&) = default;
};

using TValue = std::variant<std::monostate, int64_t, double, std::string, TDateTime, bool, TBlob>;

inline bool IsNull(const TValue& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace paz::db

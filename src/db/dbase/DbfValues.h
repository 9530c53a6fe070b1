// Conversion between TValue and the fixed-width text a dBase field stores.
// Internal to the dBase engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/Value.h"
#include "db/dbase/DbfCodepage.h"
#include "db/dbase/DbfFile.h"

namespace paz::db {

// One field of a record layout: its descriptor, position and code page.
struct TDbfFieldView {
  const TDbfField* field;
  uint32_t offset;
  TDbfCodePage codePage;
};

// The value of a non-memo field from its stored bytes; see TDbfFile for the
// rules. Never raises: what cannot be read is null.
TValue DecodeFieldValue(const TDbfField& field, TDbfCodePage cp, std::string_view raw);

// The same into `out`, reusing the text buffer `out` may already hold.
void DecodeFieldInto(const TDbfField& field, TDbfCodePage cp, std::string_view raw, TValue& out);

// Writes `value` into the field's `field.length` bytes at `dst`, or raises
// EDatabaseError naming the field and value when it does not fit. `dst` is
// left untouched on error.
void EncodeFieldValue(const TDbfField& field, TDbfCodePage cp, const TValue& value, char* dst);

// The stored bytes of a memo value; empty for null and the empty text.
void EncodeMemoText(const TDbfField& field, TDbfCodePage cp, const TValue& value,
                    std::string& bytes);

// The .dbt block a memo field points at; none when blank, zero or not a number.
std::optional<uint32_t> ParseMemoBlock(std::string_view raw);
void WriteMemoBlock(uint32_t block, char* dst, int length);

// A stored number: blanks and NULs around it ignored, ',' taken for '.';
// none when blank, starred or not a complete number.
std::optional<double> ParseStoredNumber(std::string_view raw);

// A value as text for messages.
std::string ValueText(const TValue& value);

}  // namespace paz::db

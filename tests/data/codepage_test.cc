#include "data/Codepage.h"

#include <gtest/gtest.h>

namespace paz {
namespace {

TEST(Codepage, CzechLettersRoundTrip) {
  const std::string text = "Příliš žluťoučký kůň úpěl ďábelské ódy – ŘÍČNÍ TOK € ™";
  const std::string bytes = Utf8ToCp1250(text);
  EXPECT_EQ(bytes.size(), 54u);  // one byte per character
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xF8);  // ř
  EXPECT_EQ(Cp1250ToUtf8(bytes), text);
  EXPECT_TRUE(FitsCp1250(text));
}

TEST(Codepage, UnmappableAndMalformed) {
  EXPECT_EQ(Utf8ToCp1250("a\xE4\xB8\xAD" "b"), "a?b");   // CJK has no byte
  EXPECT_EQ(Utf8ToCp1250("a\xC3"), "a?");               // truncated sequence
  EXPECT_EQ(Utf8ToCp1250("\xC0\xAF"), "??");            // overlong form
  EXPECT_FALSE(FitsCp1250("\xE4\xB8\xAD"));
  EXPECT_EQ(Cp1250ToUtf8("\x81"), "\xEF\xBF\xBD");      // undefined byte
}

TEST(Codepage, Utf16RoundTrip) {
  const std::string text = "Ž\xF0\x9F\x98\x80x";  // Ž, an emoji (surrogate pair), x
  const std::u16string wide = Utf8ToUtf16(text);
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[0], u'Ž');
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Codepage, Utf16LeBytes) {
  const std::string text = "Ž\xF0\x9F\x98\x80x";
  const std::string bytes = Utf8ToUtf16Le(text);
  EXPECT_EQ(bytes, std::string("\x7D\x01\x3D\xD8\x00\xDE" "x\0", 8));
  EXPECT_EQ(Utf16LeToUtf8(bytes), text);
  EXPECT_EQ(Utf16LeToUtf8(bytes + "y"), text);  // a cut last unit is dropped
  EXPECT_TRUE(HasUtf16LeBom("\xFF\xFEx"));
  EXPECT_FALSE(HasUtf16LeBom("\xFF"));
  EXPECT_FALSE(HasUtf16LeBom("\xFE\xFF"));
}

}  // namespace
}  // namespace paz

#include <iconv.h>

namespace paz {
namespace {

// Every byte against the C library's own code page 1250 table.
TEST(Codepage, EveryByteAgreesWithTheSystemTable) {
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library has no CP1250 converter";
  int compared = 0;
  for (int b = 1; b < 256; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) continue;  // undefined
    const std::string expected(out, sizeof out - outLeft);
    SCOPED_TRACE(b);
    EXPECT_EQ(Cp1250ToUtf8(std::string(1, static_cast<char>(b))), expected);
    EXPECT_EQ(Utf8ToCp1250(expected), std::string(1, static_cast<char>(b)));
    ++compared;
  }
  iconv_close(cd);
  // The table leaves 0x81, 0x83, 0x88, 0x90 and 0x98 undefined; every other byte was compared.
  EXPECT_EQ(compared, 250);
}

}  // namespace
}  // namespace paz

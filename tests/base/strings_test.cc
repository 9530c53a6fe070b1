/*
 * Table tests for the string helpers in base/Strings.h: tokenizing with 1-based positions,
 * name=value splitting, path pieces, number parsing with a decimal separator taken from format
 * settings, and Czech-aware diacritic stripping and case folding. Each table loops over its cases
 * under SCOPED_TRACE, so a failure names its input.
 */
#include "base/Strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace paz {
namespace {

// NextToken takes a 1-based position by reference and moves it past the token it reads. From 1 in
// "a;b" it returns "a" and sets 3, just past the delimiter. A token that runs to the end leaves
// the position at length + 2 ("b" from 3 gives 5). A start already past the end returns "" and
// only adds 1, so a loop on pos <= length ends after the last token.
TEST(NextToken, WalksTokensAndPositions) {
  struct Case {
    const char* text;
    // 1-based start; 0 is read as 1.
    int pos;
    const char* delims;
    const char* token;
    // Expected position after the call.
    int nextPos;
  };
  const Case cases[] = {
      {"a;b", 1, ";", "a", 3},
      {"a;b", 3, ";", "b", 5},  // ran to the end: two behind it
      {"a;b", 5, ";", "", 6},   // beyond the end
      {"a;;b", 3, ";", "", 4},  // an empty element
      {" x \t;y", 1, ";", "x", 6},  // trimmed, control characters included
      {"a,b;c", 1, ";", "a,b", 5},
      {"PAZ/Sablony", 1, "/", "PAZ", 5},
      {"", 1, ";", "", 2},
      {"abc", 0, ";", "abc", 5},  // a position before the start counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" from " << c.pos);
    int pos = c.pos;
    EXPECT_EQ(NextToken(c.text, pos, c.delims), c.token);
    EXPECT_EQ(pos, c.nextPos);
  }
}

// With no delimiter set given, control characters, comma and semicolon all end a token. The loop
// stops because the last token "e" starts at 9, the text's length, and leaves the position at 11.
TEST(NextToken, StandardSetEndsAtControlCommaSemicolon) {
  const std::string text = "a\x01" "b,c;d\x1f" "e";
  int pos = 1;
  std::vector<std::string> tokens;
  while (pos <= static_cast<int>(text.size())) tokens.push_back(NextToken(text, pos));
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // Multi-byte characters are never cut; blanks around them are trimmed.
  pos = 1;
  EXPECT_EQ(NextToken(" Pracovní ;x", pos), "Pracovní");
}

// TokenAt returns the n-th element counting from 1, with empty ones counted, so "a;;b" has "" at 2
// and "b" at 3. An n of 0, one past the last element or one near INT_MAX gives "". The comma
// delimits as well as the semicolon.
TEST(TokenAt, CountsEmptyElements) {
  struct Case {
    const char* text;
    int n;
    const char* token;
  };
  const Case cases[] = {
      {"a;;b", 3, "b"},   {"a;;b", 2, ""},         {" Access ; C:/x", 1, "Access"},
      {"a;b", 5, ""},     {"a;b", 0, ""},          {"x,y;z", 2, "y"},
      {"Access", 1, "Access"},  {"a;b;", 3, ""},          {"a;b", 2000000000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" #" << c.n);
    EXPECT_EQ(TokenAt(c.text, c.n), c.token);
  }
}

// NamePart and ValuePart split only at the first '=', so a value may hold more '=' signs; text
// with no '=' is all value with an empty name.
TEST(NameValuePart, SplitAtFirstEquals) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"PAZ=/d/;dBase;/d", "PAZ", "/d/;dBase;/d"},
      {"A=B=/d/", "A", "B=/d/"},
      {"noequals", "", "noequals"},
      {"=x", "", "x"},
      {"x=", "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NamePart(c.text), c.name);
    EXPECT_EQ(ValuePart(c.text), c.value);
  }
}

// AddBackslash appends '/' unless the text already ends with one, and leaves "" empty;
// DelBackslash removes a single trailing '/', so "/" becomes "" and "/data//" keeps one.
TEST(PathHelpers, Delimiters) {
  struct Case {
    const char* in;
    const char* added;
    const char* removed;
  };
  const Case cases[] = {
      {"/", "/", ""},
      {"", "", ""},
      {"/data", "/data/", "/data"},
      {"/data//", "/data//", "/data/"},  // one delimiter only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(AddBackslash(c.in), c.added);
    EXPECT_EQ(DelBackslash(c.in), c.removed);
  }
}

// FileTitle drops the directory and everything from the first dot of the file name. Dots in
// directories do not count ("/Data.old/obce" gives "obce"), "a.b.dbf" gives "a", a bare extension
// gives "", and ':' also ends a prefix. ExtractFilePath keeps the trailing '/' and is empty for a
// bare name.
TEST(PathHelpers, FileTitleAndParts) {
  struct Case {
    const char* path;
    const char* title;
  };
  const Case cases[] = {
      {"/Data.old/obce", "obce"}, {"/Data/.dbf", ""},   {"a.b.dbf", "a"},
      {"PAZ:obce.dbf", "obce"},   {"/d/Říční.dbf", "Říční"}, {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileTitle(c.path), c.title);
  }
  EXPECT_EQ(ExtractFileName("/a/b.c/d.dbf"), "d.dbf");
  EXPECT_EQ(ExtractFilePath("/a/b.c/d.dbf"), "/a/b.c/");
  EXPECT_EQ(ExtractFilePath("d.dbf"), "");
}

// Both the settings' separator and '.' are accepted. Any text not fully read as a finite decimal
// number gives the default, including inf, nan, hex and an overflow. An underflow reads as 0, and
// blanks around the number are allowed. A default-constructed TFormatSettings does not accept a
// comma.
TEST(TextToFloatDef, DecimalSeparatorAndFailures) {
  TFormatSettings comma;
  comma.decimalSeparator = ",";
  TFormatSettings dot;
  const double kDef = -99;
  struct Case {
    const char* text;
    const TFormatSettings* fs;
    double expected;
  };
  const Case cases[] = {
      {"3,5", &comma, 3.5},
      {"3.5", &comma, 3.5},
      {"3,5,1", &comma, kDef},  // only the first separator is replaced
      {"1e3", &comma, 1000},
      {" -2,25 ", &comma, -2.25},
      {"+7", &dot, 7},
      {",5", &comma, 0.5},
      {"3,5", &dot, kDef},
      {"", &dot, kDef},
      {"abc", &dot, kDef},
      {"1.5x", &dot, kDef},
      {"inf", &dot, kDef},
      {"nan", &dot, kDef},
      {"0x10", &dot, kDef},
      {"1e999", &dot, kDef},  // overflow
      {"1e-999", &dot, 0},    // too small reads as zero
      {"--1", &dot, kDef},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" with '" << c.fs->decimalSeparator
                                    << "'");
    EXPECT_EQ(TextToFloatDef(c.text, kDef, *c.fs), c.expected);
  }
}

// The two-argument form reads the process-wide UserFormatSettings(). The test changes it through
// the returned reference and restores the saved copy at the end, which runs even after a failed
// EXPECT, so later tests see the original separator.
TEST(TextToFloatDef, UsesTheSettableUserSeparator) {
  TFormatSettings& user = UserFormatSettings();
  const TFormatSettings saved = user;
  user.decimalSeparator = ",";
  EXPECT_EQ(TextToFloatDef("2,5", 0), 2.5);
  user.decimalSeparator = ".";
  EXPECT_EQ(TextToFloatDef("2,5", 0), 0);
  user = saved;
}

// StrToIntDef gives the default for any text that is not one optionally signed integer within int
// range, so "99999999999" gives 0. The minimum is written as -2147483647 - 1 because the literal
// 2147483648 does not fit in an int.
TEST(StrToIntDef, Table) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {{"100", 100}, {" -3 ", -3}, {"+4", 4},   {"", 0},
                        {"1x", 0},    {"99999999999", 0},      {"++4", 0},
                        {"+-4", 0},   {"-2147483648", -2147483647 - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToIntDef(c.text, 0), c.expected);
  }
}

// Only the listed Czech and Slovak letters map to their base letters, in both cases; in "Łódź" the
// "ó" loses its accent while "Ł" and "ź" keep theirs.
TEST(StripDiacritics, CzechLettersOnly) {
  EXPECT_EQ(StripDiacritics("Říční tok"), "Ricni tok");
  EXPECT_EQ(StripDiacritics("áäčďéěëíľňóôöřŕšťúůüýžÁÄČĎÉĚËÍĽŇÓÔÖŘŔŠŤÚŮÜÝŽ"),
            "aacdeeeilnooorrstuuuyzAACDEEEILNOOORRSTUUUYZ");
  // Other accented letters, symbols and malformed bytes stay as they are.
  EXPECT_EQ(StripDiacritics("Łódź € \xC3"), "Łodź € \xC3");
}

// Case folding covers the Czech letters and the pair ÿ/Ÿ. AnsiSameText ignores case but not
// accents, and characters without a case pair, such as ×, map to themselves.
TEST(CaseFolding, CzechAndAscii) {
  EXPECT_EQ(AnsiUpperCase("pracovní žluťoučký kůň ÿ"), "PRACOVNÍ ŽLUŤOUČKÝ KŮŇ Ÿ");
  EXPECT_EQ(AnsiLowerCase("PRACOVNÍ ŽLUŤOUČKÝ KŮŇ Ÿ"), "pracovní žluťoučký kůň ÿ");
  EXPECT_TRUE(AnsiSameText("Pracovní", "PRACOVNÍ"));
  EXPECT_TRUE(AnsiSameText("ĽŠČŤŽÝÁÍÉ", "ľščťžýáíé"));
  EXPECT_FALSE(AnsiSameText("Pracovni", "Pracovní"));
  EXPECT_FALSE(AnsiSameText("×", "÷"));  // not a letter pair
  EXPECT_EQ(AnsiLowerChar(U'Ř'), U'ř');
  EXPECT_EQ(AnsiLowerChar(U'Ÿ'), U'ÿ');
  EXPECT_EQ(AnsiLowerChar(U'×'), U'×');
}

}  // namespace
}  // namespace paz

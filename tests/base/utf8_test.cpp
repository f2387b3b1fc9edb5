// The one UTF-8 decoder and what is built on it: characters, strays, folding, unfinished ends.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The characters of `s` as nextChar reads them.
std::vector<char32_t> chars(std::string_view s, bool fold = false) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) out.push_back(nextChar(s, i, fold));
  return out;
}

constexpr char32_t stray(unsigned char b) { return strayByte + b; }

}  // namespace

TEST(Utf8, ValidCharactersAndWhatIsNot) {
  const struct {
    const char* what;
    std::string s;
    std::vector<char32_t> want;
  } cases[] = {
      {"ASCII", "aZ~", {'a', 'Z', '~'}},
      {"each length at its ends",
       "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       {0x80, 0x7ff, 0x800, 0xffff, 0x10000, 0x10ffff}},
      {"a NUL is a character", std::string("a\0b", 3), {'a', 0, 'b'}},
      {"stray continuation byte",
       "a\x80"
       "b",
       {'a', stray(0x80), 'b'}},
      {"overlong two-byte form", "\xc0\xaf", {stray(0xc0), stray(0xaf)}},
      {"overlong three-byte form", "\xe0\x9f\xbf", {stray(0xe0), stray(0x9f), stray(0xbf)}},
      {"overlong four-byte form", "\xf0\x8f\xbf\xbf", {stray(0xf0), stray(0x8f), stray(0xbf), stray(0xbf)}},
      {"surrogate", "\xed\xa0\x80", {stray(0xed), stray(0xa0), stray(0x80)}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {stray(0xf4), stray(0x90), stray(0x80), stray(0x80)}},
      {"no such lead", "\xf5\xff", {stray(0xf5), stray(0xff)}},
      {"cut short, then text", "\xe2\x82x", {stray(0xe2), stray(0x82), 'x'}},
      {"cut short at the end", "\xf0\x9f\x98", {stray(0xf0), stray(0x9f), stray(0x98)}},
  };
  for (const auto& c : cases) EXPECT_EQ(chars(c.s), c.want) << c.what;
}

TEST(Utf8, FoldingLowersLettersAndKeepsStrays) {
  EXPECT_EQ(chars("AbÉ\xce\xa3\xff", true), (std::vector<char32_t>{'a', 'b', 0xe9, 0x3c3, stray(0xff)}));
  EXPECT_EQ(lower("Café ÉTÉ \xff!"), "café été \xff!");
  EXPECT_EQ(upperChar(0xe9), char32_t(0xc9));
  EXPECT_EQ(upperChar(stray(0xff)), stray(0xff));
}

TEST(Utf8, AppendCharIsTheDecodersInverse) {
  std::string s = "x\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc0";
  std::string back;
  for (char32_t c : chars(s)) appendChar(back, c);
  EXPECT_EQ(back, s);
}

TEST(Utf8, UnfinishedCharAtTheEnd) {
  const struct {
    std::string s;
    std::size_t held;
  } cases[] = {
      {"", 0},
      {"plain", 0},
      {"caf\xc3", 1},
      {"caf\xc3\xa9", 0},
      {"x\xe2\x82", 2},
      {"x\xf0\x9f\x98", 3},
      {"x\xf0\x9f\x98\x80", 0},
      {"x\x80", 0},          // a stray continuation byte waits for nothing
      {"x\xc0", 0},          // nor does a lead that starts no character
      {"x\xe0\x80", 0},      // nor a second byte that the lead does not allow
      {"x\xed\xa0", 0},      // the start of a surrogate
      {"x\xf4\x90", 0},      // past U+10FFFF
      {"x\x80\x80\x80", 0},  // no lead within reach
  };
  for (const auto& c : cases) EXPECT_EQ(unfinishedChar(c.s), c.held) << testing::PrintToString(c.s);
}

// Outside text in a log record: nothing in it may end the record or forge the next one.
TEST(Utf8, OneLineEscapesEveryLineBreakAndControl) {
  const struct {
    std::string s, line;
  } cases[] = {
      {"plain C:\\Users\\Jos\u00e9 \u65e5\u672c", "plain C:\\Users\\Jos\u00e9 \u65e5\u672c"},
      {"x\n== exit code 0 after 0s\nSetup stopped: ok", "x\\n== exit code 0 after 0s\\nSetup stopped: ok"},
      {"a\rb\tc", "a\\rb\\tc"},
      {std::string("nul\0esc\x1b[2Jdel\x7f", 15), "nul\\x00esc\\x1b[2Jdel\\x7f"},
      {"next\u0085line\u2028sep\u2029para", "next\\u0085line\\u2028sep\\u2029para"},
      {"stray \xff\xc3 bytes", "stray \xff\xc3 bytes"},  // not UTF-8, and no line break either
  };
  for (const auto& c : cases) {
    EXPECT_EQ(oneLine(c.s), c.line) << testing::PrintToString(c.s);
    EXPECT_EQ(oneLine(c.s).find_first_of("\n\r"), std::string::npos);
  }
}

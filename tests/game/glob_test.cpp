// The file-name matcher: wildcards, classes, malformed patterns and separators.
#include <gtest/gtest.h>

#include "game/glob.h"
#include "game/manifest.h"

TEST(GlobMatch, Table) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.iso", "disc1.iso", true},
      {"*.iso", "disc1.iso.part", false},
      {"*.iso", ".iso", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"?", "", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "abbc", false},
      {"**", "abc", true},
      {"a**b", "ab", true},
      {"*a*b*c", "xaybzc", true},
      {"*a*b*c", "xaybzcx", false},
      {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"* (recomp).cmd", "Cobalt Verge (recomp).cmd", true},
      // classes
      {"disc[0-9].iso", "disc7.iso", true},
      {"disc[0-9].iso", "discx.iso", false},
      {"disc[^0-9].iso", "discx.iso", true},
      {"disc[^0-9].iso", "disc7.iso", false},
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[a-cx-z]", "y", true},
      {"[z-a]", "m", false},
      {"[!a]", "!", true},
      {"[!a]", "b", false},
      {"[^^]", "a", true},
      {"[^^]", "^", false},
      // characters outside a class are literal
      {"a]", "a]", true},
      {"^a", "^a", true},
      {"-", "-", true},
      // case is the caller's to fold
      {"*.ISO", "disc.iso", false},
      // one character is one code point, not one byte
      {"?", "\xc3\xa9", true},
      {"??", "\xc3\xa9", false},
      {"[\xc3\xa9]", "\xc3\xa9", true},
      {"[a-z]", "\xc3\xa9", false},
      {"\xff", "\xff", true},
      {"\xff", "\xfe", false},
      {"?", "\xff", true},
  };
  for (const auto& c : cases) EXPECT_EQ(globMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(GlobMatch, MalformedPatternsMatchNothing) {
  const struct {
    const char* pattern;
    const char* name;
  } cases[] = {
      {"[", "["},       {"[a", "a"},         {"[a-", "a"},   {"[a-]", "a"},  {"[-a]", "a"},
      {"[]", "]"},      {"[]a]", "]"},       {"[]a]", "a"},  {"[^]", "a"},   {"[^]a]", "b"},
      {"[a-c-e]", "b"}, {"*.iso[", "a.iso"}, {"a*[b", "ab"}, {"[a]*[", "a"},
  };
  for (const auto& c : cases) EXPECT_FALSE(globMatch(c.pattern, c.name)) << c.pattern << " / " << c.name;
}

// A name is one element of a path on every system, so nothing matches across a separator.
TEST(GlobMatch, SeparatorsNeverMatch) {
  const struct {
    const char* pattern;
    const char* name;
  } cases[] = {
      {"a/b", "a/b"},   {"*", "a/b"},      {"a?b", "a/b"},
      {"a[/]b", "a/b"}, {"a[^x]b", "a/b"}, {"a\\b", "a\\b"},
      {"*", "a\\b"},    {"a?b", "a\\b"},   {"data/*.bin", "data/x.bin"},
  };
  for (const auto& c : cases) EXPECT_FALSE(globMatch(c.pattern, c.name)) << c.pattern << " / " << c.name;
}

// Folding compares both sides in lower case, classes included; bytes that are not UTF-8 stay.
TEST(Glob, FoldsCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.ISO", "disc1.iso", true},
      {"*.iso", "DISC1.ISO", true},
      {"DISC[0-9].Iso", "disc7.iSO", true},
      {"[A-C]x", "bX", true},
      {"[a-c]x", "BX", true},
      {"[^A-C]x", "bx", false},
      {"\xc3\x89*", "\xc3\xa9t\xc3\xa9", true},  // É and é
      {"\xc3\xa9", "\xc3\x89", true},
      {"\xff", "\xff", true},
      {"[.iso", "[.iso", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Glob(c.pattern, true).match(c.name), c.match) << c.pattern << " / " << c.name;
  }
  // One compiled pattern answers for many names.
  Glob iso("*.iso", true);
  EXPECT_TRUE(iso.match("a.ISO"));
  EXPECT_FALSE(iso.match("a.bin"));
  EXPECT_TRUE(iso.match("B.iso"));
}

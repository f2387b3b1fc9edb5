/*
 * Pins down the JSON text of the saved state in both directions. encodeState must produce exact
 * bytes, down to key order and indentation, and can report the fields it had to leave out.
 * decodeState writes over a state the caller has already filled, so whatever the text does not
 * validly supply keeps its earlier value.
 */
#include "app/state.h"

#include <gtest/gtest.h>

TEST(StateFile, WrittenByteForByte) {
  state s{"C:\\Users\\a\\recomp", "/games/cobalt \"verge\"", "", {}};
  // Backslashes and quotes are escaped while forward slashes stay as they are, and an empty list
  // is written as null, not [].
  EXPECT_EQ(encodeState(s),
            "{\n"
            "  \"root\": \"C:\\\\Users\\\\a\\\\recomp\",\n"
            "  \"game\": \"/games/cobalt \\\"verge\\\"\",\n"
            "  \"built\": \"\",\n"
            "  \"picked\": null\n"
            "}");
  s.Built = "0123456789abcdef0123456789abcdef01234567";
  s.Picked = {"main", "extra"};
  EXPECT_EQ(encodeState(s),
            "{\n"
            "  \"root\": \"C:\\\\Users\\\\a\\\\recomp\",\n"
            "  \"game\": \"/games/cobalt \\\"verge\\\"\",\n"
            "  \"built\": \"0123456789abcdef0123456789abcdef01234567\",\n"
            "  \"picked\": [\n"
            "    \"main\",\n"
            "    \"extra\"\n"
            "  ]\n"
            "}");
}

TEST(StateFile, RoundTrips) {
  state s{"/r", "/g", "abc", {"x", "y"}}, back;
  decodeState(encodeState(s), back);
  EXPECT_EQ(back.Root, "/r");
  EXPECT_EQ(back.Game, "/g");
  EXPECT_EQ(back.Built, "abc");
  EXPECT_EQ(back.Picked, (std::vector<std::string>{"x", "y"}));
}

TEST(StateFile, DecodesOverDefaults) {
  const struct {
    const char* text;
    // The whole state expected after decoding over {"/def", "", "", {"old"}}. Keys match in any
    // letter case, and a value of the wrong type is skipped without losing its neighbours: root 5
    // leaves "/def", yet game still becomes "/b". For picked, null empties the list, but [1]
    // leaves "old".
    state want;
  } cases[] = {
      {R"({"ROOT": "/a", "Game": "/b", "bUiLt": "c", "Picked": ["p"]})", {"/a", "/b", "c", {"p"}}},
      {R"({"game": "/b"})", {"/def", "/b", "", {"old"}}},
      {R"({"root": 5, "game": "/b", "picked": "x"})", {"/def", "/b", "", {"old"}}},
      {R"({"picked": null, "unknown": [1, 2]})", {"/def", "", "", {}}},
      {R"({"picked": [1]})", {"/def", "", "", {"old"}}},
      {"not json", {"/def", "", "", {"old"}}},
      {"[1, 2]", {"/def", "", "", {"old"}}},
      {"", {"/def", "", "", {"old"}}},
  };
  for (const auto& c : cases) {
    // Made anew for each row, since decoding leaves unmentioned fields alone and would carry one
    // row's values into the next.
    state s{"/def", "", "", {"old"}};
    decodeState(c.text, s);
    EXPECT_EQ(s.Root, c.want.Root) << c.text;
    EXPECT_EQ(s.Game, c.want.Game) << c.text;
    EXPECT_EQ(s.Built, c.want.Built) << c.text;
    EXPECT_EQ(s.Picked, c.want.Picked) << c.text;
  }
}

// JSON holds only UTF-8: a field that is not is left out and named, the rest is written.
TEST(StateFile, TextThatIsNotUtf8IsLeftOut) {
  // In UTF-8 the byte e9 opens a three-byte character, and here nothing follows it.
  const std::string bad = "/home/u/caf\xe9";
  const struct {
    const char* name;
    state s;
    // Field names in the order they are written. A bad folder loses its whole key, while a bad
    // picked id loses only itself: {"a", "b\xff", "c"} is written as a and c, with "picked" named
    // once.
    std::vector<std::string> left;
    const char* text;
  } cases[] = {
      {"root", {bad, "/g", "c", {}}, {"root"}, "{\n  \"game\": \"/g\",\n  \"built\": \"c\",\n  \"picked\": null\n}"},
      {"game",
       {"/r", bad, "c", {"p"}},
       {"game"},
       "{\n  \"root\": \"/r\",\n  \"built\": \"c\",\n  \"picked\": [\n    \"p\"\n  ]\n}"},
      {"both folders", {bad, bad + "/x", "", {}}, {"root", "game"}, "{\n  \"built\": \"\",\n  \"picked\": null\n}"},
      {"a surrogate's bytes and an overlong slash",
       {"/r\xed\xa0\x80", "/g\xc0\xaf", "", {}},
       {"root", "game"},
       "{\n  \"built\": \"\",\n  \"picked\": null\n}"},
      {"one picked id",
       {"/r", "/g", "", {"a", "b\xff", "c"}},
       {"picked"},
       "{\n  \"root\": \"/r\",\n  \"game\": \"/g\",\n  \"built\": \"\",\n  \"picked\": [\n    \"a\",\n    \"c\"\n  ]\n}"},
      {"valid UTF-8 stays",
       {"/r/\xc3\xa9t\xc3\xa9", "/g", "", {}},
       {},
       "{\n  \"root\": \"/r/\xc3\xa9t\xc3\xa9\",\n  \"game\": \"/g\",\n  \"built\": \"\",\n  \"picked\": null\n}"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> left;
    EXPECT_EQ(encodeState(c.s, &left), c.text) << c.name;
    EXPECT_EQ(left, c.left) << c.name;
  }
}

#include "app/state.h"

#include <gtest/gtest.h>

TEST(StateFile, WrittenByteForByte) {
  state s{"C:\\Users\\a\\recomp", "/games/cobalt \"verge\"", "", {}};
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
    state s{"/def", "", "", {"old"}};
    decodeState(c.text, s);
    EXPECT_EQ(s.Root, c.want.Root) << c.text;
    EXPECT_EQ(s.Game, c.want.Game) << c.text;
    EXPECT_EQ(s.Built, c.want.Built) << c.text;
    EXPECT_EQ(s.Picked, c.want.Picked) << c.text;
  }
}

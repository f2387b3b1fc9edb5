// state.h: the saved state, a JSON file per game in the user's configuration folder.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct state {
  std::string Root, Game, Built;
  std::vector<std::string> Picked;
};

// The file's text: keys root, game, built, picked in this order, two-space indent, no trailing
// line end, picked null when empty. JSON holds only UTF-8: a text that is not (a folder name on
// Linux may be any bytes) is left out, and its key added to `left`.
std::string encodeState(const state& s, std::vector<std::string>* left = nullptr);
// Decodes `text` over `s`: keys matched regardless of case, absent keys and keys of the wrong
// type keep their value; text that is not a JSON object changes nothing.
void decodeState(std::string_view text, state& s);

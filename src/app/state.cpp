// state.cpp: the saved state's file format.
#include "app/state.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/json_keys.h"
#include "base/utf8.h"

namespace {

// Turns the saved state into JSON text and back. encodeState tests each text with isUtf8 before
// storing it, since dump throws on invalid UTF-8. decodeState writes over a state that already
// holds values, so a field changes only when its key has a usable value.
bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (nextChar(s, i, false) >= strayByte) return false;
  return true;
}

}  // namespace

std::string encodeState(const state& s, std::vector<std::string>* left) {
  auto leave = [&](const char* key) {
    // A key is added once, even when several picked ids fail the test.
    if (left && std::find(left->begin(), left->end(), key) == left->end()) left->push_back(key);
  };
  nlohmann::ordered_json j;
  for (auto [key, text] :
       {std::pair<const char*, const std::string&>{"root", s.Root}, {"game", s.Game}, {"built", s.Built}}) {
    if (isUtf8(text)) j[key] = text;
    else
      leave(key);
  }
  std::vector<std::string> picked;
  for (const std::string& id : s.Picked) {
    if (isUtf8(id)) picked.push_back(id);
    else
      leave("picked");
  }
  j["picked"] = picked.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(picked);
  return j.dump(2);
}

void decodeState(std::string_view text, state& s) {
  // The false turns exceptions off: malformed text gives a discarded value, which the is_object
  // test turns away.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return;
  auto text_of = [&](const char* key, std::string& field) {
    const nlohmann::json* v = findKey(j, key);
    if (v && v->is_string()) field = v->get<std::string>();
  };
  text_of("root", s.Root);
  text_of("game", s.Game);
  text_of("built", s.Built);
  // One element that is not a string rejects the whole list: ["a", 1] leaves Picked as it was,
  // while null or [] empties it.
  if (const nlohmann::json* v = findKey(j, "picked")) {
    if (v->is_null()) {
      s.Picked.clear();
    } else if (v->is_array() &&
               std::all_of(v->begin(), v->end(), [](const nlohmann::json& e) { return e.is_string(); })) {
      s.Picked = v->get<std::vector<std::string>>();
    }
  }
}

// state.cpp: the saved state's file format.
#include "app/state.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/json_keys.h"

std::string encodeState(const state& s) {
  nlohmann::ordered_json j;
  j["root"] = s.Root;
  j["game"] = s.Game;
  j["built"] = s.Built;
  j["picked"] = s.Picked.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(s.Picked);
  return j.dump(2);
}

void decodeState(std::string_view text, state& s) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return;
  auto text_of = [&](const char* key, std::string& field) {
    const nlohmann::json* v = findKey(j, key);
    if (v && v->is_string()) field = v->get<std::string>();
  };
  text_of("root", s.Root);
  text_of("game", s.Game);
  text_of("built", s.Built);
  if (const nlohmann::json* v = findKey(j, "picked")) {
    if (v->is_null()) {
      s.Picked.clear();
    } else if (v->is_array() &&
               std::all_of(v->begin(), v->end(), [](const nlohmann::json& e) { return e.is_string(); })) {
      s.Picked = v->get<std::vector<std::string>>();
    }
  }
}

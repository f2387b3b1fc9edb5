// json_keys.h: JSON objects read with keys matched regardless of letter case.
#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

// The value under `key` in the object `j`, letter case ignored (ASCII); the last such key wins,
// as a decoder that assigns each key in turn would leave it. Null when there is none.
inline const nlohmann::json* findKey(const nlohmann::json& j, std::string_view key) {
  const nlohmann::json* found = nullptr;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k.size() != key.size()) continue;
    bool same = true;
    for (size_t i = 0; i < k.size() && same; ++i) {
      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
      same = lower(k[i]) == lower(key[i]);
    }
    if (same) found = &it.value();
  }
  return found;
}

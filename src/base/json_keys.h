// json_keys.h: JSON objects read with keys matched regardless of letter case.
#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/ascii.h"

// The value under `key` in the object `j`, letter case ignored (ASCII); the last such key wins,
// as a decoder that assigns each key in turn would leave it. Null when there is none.
inline const nlohmann::json* findKey(const nlohmann::json& j, std::string_view key) {
  const nlohmann::json* found = nullptr;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (equalFold(it.key(), key)) found = &it.value();
  return found;
}

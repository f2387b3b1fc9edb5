// Fuzzes the saved state's decoder and encoder. Whatever the bytes: decoding never fails loudly,
// what it decodes is written back whole and reads back the same; and bytes taken as folder names
// are written with the fields that are not UTF-8 left out, named, and the rest read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/state.h"
#include "base/utf8.h"

namespace {

bool same(const state& a, const state& b) {
  return a.Root == b.Root && a.Game == b.Game && a.Built == b.Built && a.Picked == b.Picked;
}

bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (nextChar(s, i) >= strayByte) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  state s{"/default/root", "", "", {"old"}};
  decodeState(in, s);
  std::vector<std::string> left;
  std::string text = encodeState(s, &left);
  // JSON gave these texts, so they are UTF-8.
  if (!left.empty()) std::abort();
  state back{"/elsewhere", "/other", "x", {"y"}};
  decodeState(text, back);
  if (!same(s, back)) std::abort();

  // The bytes as folder names, however they split.
  std::size_t half = size / 2;
  state raw{std::string(in.substr(0, half)), std::string(in.substr(half)), "", {std::string(in)}};
  std::vector<std::string> dropped;
  std::string written = encodeState(raw, &dropped);
  if (!nlohmann::json::accept(written)) std::abort();
  std::vector<std::string> want;
  if (!isUtf8(raw.Root)) want.push_back("root");
  if (!isUtf8(raw.Game)) want.push_back("game");
  if (!isUtf8(raw.Picked[0])) want.push_back("picked");
  if (dropped != want) std::abort();
  state kept{"-", "-", "-", {"-"}};
  decodeState(written, kept);
  if (kept.Root != (isUtf8(raw.Root) ? raw.Root : "-") || kept.Game != (isUtf8(raw.Game) ? raw.Game : "-") ||
      kept.Built != "" || kept.Picked != (isUtf8(raw.Picked[0]) ? raw.Picked : std::vector<std::string>{}))
    std::abort();
  return 0;
}

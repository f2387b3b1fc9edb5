// Fuzzes the manifest decoder and the file-name matcher with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/glob.h"
#include "game/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  // The first line is a pattern, the rest a name.
  size_t nl = in.find('\n');
  if (nl != std::string_view::npos) {
    globMatch(in.substr(0, nl), in.substr(nl + 1));
    Glob(in.substr(0, nl), true).match(in.substr(nl + 1));
  }

  auto m = loadManifest(in);
  if (!m) return 0;
  m->name();
  m->filesText();
  std::vector<std::string> ids;
  for (const choice& c : m->Choices) ids.push_back(c.ID);
  m->picked(ids);
  perOS(m->Setup);
  perOS(m->Note);
  for (const std::string& f : m->Game.Files) globMatch(f, m->Title);
  return 0;
}

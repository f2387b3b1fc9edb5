// start.cpp: making the App at start-up: the manifest, the fonts, the saved state, the game folder
// and the first screen.
#include "start.h"

#include <filesystem>

#include "base/build_info.h"
#include "base/embedded.h"
#include "base/env.h"
#include "base/files.h"
#include "base/folders.h"
#include "base/paths.h"
#include "gfx/text.h"
#include "play/play.h"
#include "play/shortcuts.h"
#include "run/build.h"

namespace fs = std::filesystem;

namespace {

// The manifest's accent: one optional "#", then an unsigned hexadecimal number of at most 32 bits.
std::optional<gfx::Color> parseAccent(std::string_view s) {
  // Only one "#" is dropped, so in "##d0342c" the second one fails as a digit.
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
    // Tested after each digit, so `v` is at most 32 bits before the next multiplication and cannot
    // wrap, however long the text.
    if (v > 0xffffffffu) return std::nullopt;
  }
  // The top byte is dropped: "80d0342c" gives 0xd0342c. Short forms are not expanded: "fff" gives
  // 0x000fff.
  return rgb(std::uint32_t(v) & 0xffffff);
}

std::string statePath(const std::string& name) {
  std::string base = configDir();
  if (base.empty()) base = home();
  return pathText(pathOf(base) / "quorvane" / pathOf(name + ".json"));
}

// The order matters: loadFonts uses the position here as the index into `kit.srcs`.
constexpr const char* fontFiles[3] = {"fonts/NotoSans-Regular.ttf", "fonts/NotoSans-Bold.ttf",
                                      "fonts/NotoSansMono-Regular.ttf"};

}  // namespace

gfx::Color accentOf(std::string_view s) { return parseAccent(s).value_or(rgb(0xd0342c)); }

Failure loadFonts(Kit& kit) {
  for (int kind = 0; kind < 3; ++kind) {
    auto data = gameFS(fontFiles[kind]);
    if (!data) return data.error();
    auto src = loadFontSource(*data);
    if (!src) return src.error();
    kit.srcs[kind] = std::move(*src);
  }
  return {};
}

Result<std::unique_ptr<App>> newApp() {
  auto bytes = gameFS("game/launcher.json");
  if (!bytes) return std::unexpected(bytes.error());
  auto m = loadManifest(*bytes);
  if (!m) return std::unexpected(wrap("launcher.json: ", m.error()));

  auto a = std::make_unique<App>();
  a->m = std::move(*m);
  a->kit.accent = accentOf(a->m.Accent);
  a->title = a->m.Title + " \u2014 recomp installer " + std::string(version);
  if (auto err = loadFonts(a->kit)) return std::unexpected(*err);
  setEnv("QUORVANE", "1");

  // Needs the manifest already moved into the App, since its name picks the state file.
  a->stPath = statePath(a->m.name());
  // Set before the state file is read, so there is a root even when that file cannot be read; a
  // failed read does not stop start-up.
  a->st.Root = pathText(pathOf(home()) / "recomp");
  // A few hundred bytes when sound; anything far larger is not the installer's.
  constexpr std::size_t stateLimit = 1 << 20;
  if (auto text = readFile(a->stPath, stateLimit)) decodeState(*text, a->st);

  // A remembered game counts only while the manifest still accepts it; otherwise lookForGame has
  // its turn, and the choice is emptied if that finds nothing.
  if (a->m.isGame(a->st.Game)) {
    a->found = "The folder you chose before";
  } else if (!a->lookForGame()) {
    a->st.Game.clear();
  }

  // The callbacks keep a reference to the App itself. Returning `a` moves only the pointer, so the
  // App stays at the same address; they must not outlive it.
  App& app = *a;
  a->effects = {.play = [&app](const std::string& p) { play(app, p); },
                .open = [&app](const std::string& t) { openFor(app, t); },
                .desktop = [&app] { desktop(app); }};
  a->builder = std::make_unique<Build>(app);

  a->findLaunchers();
  if (!a->launchers.empty()) a->show(doneScreen);
  return a;
}

// app.cpp: making the App at start-up; the build folder, the saved state and the launchers.
#include "app.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "embedded.h"
#include "expand_glob.h"
#include "os.h"

namespace fs = std::filesystem;

namespace {

// The manifest's accent: one optional "#", then an unsigned hexadecimal number of at most 32 bits.
std::optional<gfx::Color> parseAccent(std::string_view s) {
  // Only one "#" is removed, so "##fff" fails at its second "#", and a lone "#" counts as empty.
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
    // Checked after each digit, so v is at most 0xffffffff before the next multiplication and
    // cannot overflow 64 bits.
    if (v > 0xffffffffu) return std::nullopt;
  }
  // Only the low 24 bits are kept: "#ffd0342c" gives 0xd0342c.
  return rgb(std::uint32_t(v) & 0xffffff);
}

std::string statePath(const std::string& name) {
  std::string base = configDir();
  if (base.empty()) base = home();
  return (fs::path(base) / "quorvane" / (name + ".json")).string();
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The position here is the index into App::srcs, so reordering these swaps the fonts.
constexpr const char* fontFiles[3] = {"fonts/NotoSans-Regular.ttf", "fonts/NotoSans-Bold.ttf",
                                      "fonts/NotoSansMono-Regular.ttf"};

}  // namespace

// An empty or malformed accent falls back to this default instead of stopping start-up.
gfx::Color accentOf(std::string_view s) { return parseAccent(s).value_or(rgb(0xd0342c)); }

// A missing embedded file, a refused manifest or an unusable font is returned as an error; an
// unreadable saved state is not, and leaves the defaults.
Result<std::unique_ptr<App>> newApp() {
  auto bytes = gameFS("game/launcher.json");
  if (!bytes) return std::unexpected(bytes.error());
  auto m = loadManifest(*bytes);
  if (!m) return std::unexpected(wrap("launcher.json: ", m.error()));

  auto a = std::make_unique<App>();
  a->m = std::move(*m);
  a->accent = accentOf(a->m.Accent);
  for (int kind = 0; kind < 3; ++kind) {
    auto data = gameFS(fontFiles[kind]);
    if (!data) return std::unexpected(data.error());
    auto src = loadFontSource(*data);
    if (!src) return std::unexpected(src.error());
    a->srcs[kind] = std::move(*src);
  }
  setenv("QUORVANE", "1", 1);

  a->stPath = statePath(a->m.name());
  // Set before decoding, because a field the saved text lacks keeps the value it already has.
  a->st.Root = (fs::path(home()) / "recomp").string();
  if (auto text = readFile(a->stPath)) decodeState(*text, a->st);

  // The saved folder is tried first, then "game" in the build folder, then a search. This must
  // follow decoding, since repoDir() is built from st.Root.
  if (a->m.isGame(a->st.Game)) {
    a->found = "The folder you chose before";
  } else if (std::string inBuild = (fs::path(a->repoDir()) / "game").string(); a->m.isGame(inBuild)) {
    a->st.Game = inBuild;
    a->found = "Already in the build folder";
  } else {
    std::tie(a->st.Game, a->found) = a->m.findGame();
  }

  a->findLaunchers();
  if (!a->launchers.empty()) a->scr = doneScreen;
  return a;
}

std::string App::repoDir() const { return (fs::path(st.Root) / m.name()).string(); }

// Failures are silent: whatever step fails, the previous state file stays in place.
void App::save() {
  std::error_code ec;
  fs::path path(stPath);
  fs::create_directories(path.parent_path(), ec);
  // Written beside the old file and renamed over it, so that a crash never leaves half a state.
  fs::path tmp = path;
  tmp += ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << encodeState(st);
    // Flushing here brings out write errors, such as a full disk, before the rename could replace
    // the good file.
    if (!out.flush()) {
      fs::remove(tmp, ec);
      return;
    }
  }
  fs::permissions(tmp, fs::perms(0644), ec);
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
}

// Rebuilds the list from the files now in the build folder, so it must run again after st.Root or
// those files change.
void App::findLaunchers() {
  launchers.clear();
  static const std::vector<std::string> accepted =
      windows ? std::vector<std::string>{".cmd", ".lnk", ".bat"} : std::vector<std::string>{".sh", ".command"};
  for (std::string& p : expandGlob(repoDir(), m.Play)) {
    std::string base = fs::path(p).filename().string();
    size_t dot = base.rfind('.');
    std::string ext = dot == std::string::npos ? "" : base.substr(dot);
    // Lower-cased so that "Play.SH" matches ".sh"; a name without a dot has an empty extension and
    // is left out.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(accepted.begin(), accepted.end(), ext) != accepted.end()) launchers.push_back(std::move(p));
  }
  std::sort(launchers.begin(), launchers.end());
}

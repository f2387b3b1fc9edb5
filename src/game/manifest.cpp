// manifest.cpp: decoding launcher.json, and the small questions asked of the manifest.
#include "game/manifest.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/json_keys.h"
#include "base/utf8.h"
#include "base/split.h"

namespace {

using nlohmann::json;

// Where a value sits in the file, for messages: "game.files[1]", "sources[0].repo".
std::string child(const std::string& at, std::string_view key) {
  // Keys of the outermost object stand alone, without a leading dot.
  return at.empty() ? std::string(key) : at + "." + std::string(key);
}

// Gives messages such as "sources[0].repo: expected a string, got number"; at the root the place
// is left out.
Error mismatch(const std::string& at, const char* want, const json& v) {
  return {(at.empty() ? "" : at + ": ") + "expected " + want + ", got " + v.type_name()};
}

// Declared up front so that the templates and the record decoders can call one another for nested
// values, such as the list of sources inside the manifest.
Failure decode(const json& v, const std::string& at, std::string& out);
template <class T>
Failure decode(const json& v, const std::string& at, std::vector<T>& out);
template <class T>
Failure decode(const json& v, const std::string& at, std::map<std::string, T>& out);
Failure decode(const json& v, const std::string& at, source& out);
Failure decode(const json& v, const std::string& at, choice& out);
Failure decode(const json& v, const std::string& at, GameRules& out);
Failure decode(const json& v, const std::string& at, manifest& out);

// The fields of one record, each looked up by its key regardless of letter case.
struct Record {
  // Both references are borrowed from the caller of object(), so a Record must not outlive that
  // call.
  const json& j;
  const std::string& at;
  Failure err;

  // Returns the record so that calls can be chained. After the first failure the remaining calls
  // do nothing, so err names the earliest bad field in the order listed. A missing key is no error
  // and leaves `out` as it was.
  template <class T>
  Record& field(std::string_view key, T& out) {
    if (!err)
      if (const json* v = findKey(j, key)) err = decode(*v, child(at, key), out);
    return *this;
  }
};

// Runs `fill` on the object `v`; null leaves the record empty.
template <class F>
Failure object(const json& v, const std::string& at, F fill) {
  if (v.is_null()) return {};
  if (!v.is_object()) return mismatch(at, "an object", v);
  Record r{v, at, {}};
  fill(r);
  return r.err;
}

// Null counts as absent and keeps the present value; numbers and booleans are refused, not
// converted to text.
Failure decode(const json& v, const std::string& at, std::string& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return mismatch(at, "a string", v);
  out = v.get<std::string>();
  return {};
}

template <class T>
Failure decode(const json& v, const std::string& at, std::vector<T>& out) {
  if (v.is_null()) return {};
  if (!v.is_array()) return mismatch(at, "an array", v);
  // Filled on the side and moved over at the end, so a bad element leaves `out` untouched. Null
  // elements stay as default values and keep their place.
  std::vector<T> items(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    if (auto e = decode(v[i], at + "[" + std::to_string(i) + "]", items[i])) return e;
  out = std::move(items);
  return {};
}

// The keys of these tables are data (system names), kept exactly as written.
template <class T>
Failure decode(const json& v, const std::string& at, std::map<std::string, T>& out) {
  if (v.is_null()) return {};
  if (!v.is_object()) return mismatch(at, "an object", v);
  // As with lists, `out` changes only when every entry has decoded. A key whose value is null
  // still gets an entry, holding a default value.
  std::map<std::string, T> items;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (auto e = decode(it.value(), child(at, it.key()), items[it.key()])) return e;
  out = std::move(items);
  return {};
}

// Only the keys named here are looked up, so unknown keys in the file are ignored without a
// message.
Failure decode(const json& v, const std::string& at, source& out) {
  return object(v, at, [&](Record& r) {
    r.field("repo", out.Repo).field("ref", out.Ref).field("dir", out.Dir).field("sha256", out.Sha256);
  });
}

Failure decode(const json& v, const std::string& at, choice& out) {
  return object(v, at, [&](Record& r) { r.field("id", out.ID).field("label", out.Label).field("note", out.Note); });
}

Failure decode(const json& v, const std::string& at, GameRules& out) {
  return object(v, at, [&](Record& r) {
    r.field("name", out.Name).field("files", out.Files).field("steam", out.Steam).field("registry", out.Registry);
  });
}

Failure decode(const json& v, const std::string& at, manifest& out) {
  return object(v, at, [&](Record& r) {
    r.field("title", out.Title)
        .field("repo", out.Repo)
        .field("accent", out.Accent)
        .field("note", out.Note)
        .field("game", out.Game)
        .field("sources", out.Sources)
        .field("setup", out.Setup)
        .field("play", out.Play)
        .field("choices", out.Choices);
  });
}

// A path that names a folder below the build root on every system: not rooted ("/x", "\\x"), no
// drive ("C:x"), no ".." element. The manifest is the same on every system, so both separators
// count.
bool staysInside(std::string_view p) {
  if (!p.empty() && (p[0] == '/' || p[0] == '\\')) return false;
  // Catches "C:x" as well as "C:\\x": on Windows both leave the folder they are joined to.
  if (p.size() >= 2 && p[1] == ':' && asciiLetter(p[0])) return false;
  // Compares whole elements, so "a/../b" is refused while "a..b" passes. An empty path passes too
  // and means the build root itself.
  for (size_t from = 0; from <= p.size();) {
    size_t to = p.find_first_of("/\\", from);
    if (to == std::string_view::npos) to = p.size();
    if (p.substr(from, to - from) == "..") return false;
    from = to + 1;
  }
  return true;
}

// The folders a build fills are the repository's name and each source's dir under the build root;
// neither may lead elsewhere.
Failure checkFolders(const manifest& m) {
  // The name is "." when repo is missing, so a manifest without one fails here. A repo ending in
  // "/.." gives the name ".." and is refused by staysInside.
  std::string name = m.name();
  if (name == "." || !staysInside(name))
    return Error{"repo: its name \"" + name + "\" is not a folder inside the build root"};
  for (size_t i = 0; i < m.Sources.size(); ++i)
    if (!staysInside(m.Sources[i].Dir))
      return Error{"sources[" + std::to_string(i) + "].dir: \"" + m.Sources[i].Dir +
                   "\" is not a folder inside the build root"};
  return {};
}

// A pin is a whole SHA-256, or none.
Failure checkPins(const manifest& m) {
  for (size_t i = 0; i < m.Sources.size(); ++i) {
    const std::string& pin = m.Sources[i].Sha256;
    // Letters of either case are accepted, so a later comparison can't assume lower case.
    if (!pin.empty() && (pin.size() != 64 || pin.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos))
      return Error{"sources[" + std::to_string(i) + "].sha256: \"" + pin + "\" is not 64 hex digits"};
  }
  return {};
}

}  // namespace

// Parses, decodes, then checks the folders and the pins, stopping at the first failure. The checks
// need the decoded values, and a caller gets a manifest only after both have passed.
Result<manifest> loadManifest(std::string_view b) {
  json j;
  try {
    // The parser reports bad syntax by throwing; it is caught here so that callers see only a
    // Result.
    j = json::parse(b);
  } catch (const json::exception& e) {
    return std::unexpected(Error{e.what()});
  }
  manifest m;
  if (auto e = decode(j, "", m)) return std::unexpected(*e);
  if (auto e = checkFolders(m)) return std::unexpected(*e);
  if (auto e = checkPins(m)) return std::unexpected(*e);
  return m;
}

// The last element of the repository path, trailing slashes ignored: "owner/tool/" gives "tool".
std::string manifest::name() const {
  std::string_view r = Repo;
  if (r.empty()) return ".";
  while (r.size() > 1 && r.back() == '/') r.remove_suffix(1);
  if (r == "/") return "/";
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the
  // name.
  return std::string(r.substr(r.find_last_of('/') + 1));
}

// Goes through the manifest's choices and not the ticked ones, so the result has the manifest's
// order. With choices a, b, c and ticks c, x, a it returns a, c: the unknown x is dropped.
std::vector<std::string> manifest::picked(const std::vector<std::string>& ticked) const {
  std::vector<std::string> out;
  for (const choice& c : Choices) {
    bool on = std::find(ticked.begin(), ticked.end(), c.ID) != ticked.end();
    // An ID that the manifest lists twice is still returned once.
    if (on && std::find(out.begin(), out.end(), c.ID) == out.end()) out.push_back(c.ID);
  }
  return out;
}

// An empty answer means this system has a setup command; otherwise the text is a sentence for the
// user.
std::string manifest::noSetup() const {
  if (!perOS(Setup).empty()) return "";
  return "This installer has no setup command for " + std::string(osName) + ".";
}

// Alternatives within an entry are joined by "or", the entries by "and": "a.exe|A.EXE|b.bin"
// followed by "c.dat" reads "a.exe or b.bin and c.dat". Spellings that differ only in case are
// shown once, in the form that comes first.
std::string manifest::filesText() const {
  std::vector<std::string> wanted;
  for (const std::string& f : Game.Files) {
    // Starts afresh for each entry, so a name repeated in another entry is still shown there.
    std::set<std::string> seen;
    std::vector<std::string_view> alternatives;
    for (std::string_view alt : split(f, '|'))
      if (seen.insert(lower(alt)).second) alternatives.push_back(alt);
    wanted.push_back(join(alternatives, " or "));
  }
  return join(wanted, " and ");
}

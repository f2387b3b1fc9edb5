// Fuzzes unpacking with an archive made of the fuzzer's bytes, into a folder that already holds
// links leading out of it: whatever the archive holds, nothing appears outside the folder (but the
// record in the staging folder), no link is followed or replaced, and nothing the archive holds
// becomes a link. An archive that unpacked unpacks again over what it left, by its record, and
// changes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "sources/fetch.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder per input: the archive, the folder filled, and what lies beside it. Gone after
// the input, since the fuzzer may end the process without running any destructor.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "unzip-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Each thing below `dir`: "l ", "d " or "f " (a link, a folder, anything else) and its path. A
// kind in a mark of its own: any character but "/" may end a name.
std::set<std::string> tree(const fs::path& dir) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
    out.insert((it->is_symlink() ? "l " : it->is_directory() ? "d " : "f ") + fs::relative(it->path(), dir).string());
  return out;
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The plain files below `dir` that are no links, and what they hold.
std::map<std::string, std::string> files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && !it->is_symlink())
      out[fs::relative(it->path(), dir).string()] = contents(it->path());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scratch scratch;
  const fs::path& s = scratch.dir;
  const fs::path out = s / "out", outside = s / "outside";
  fs::create_directories(out / "sub");
  fs::create_directories(outside);
  std::ofstream(outside / "victim") << "the user's own";
  fs::permissions(outside / "victim", fs::perms(0600));
  // Where an archive of "top/..." entries would go: a folder, a file and a deeper folder.
  fs::create_symlink("../outside", out / "link");
  fs::create_symlink("../outside/victim", out / "flink");
  fs::create_symlink("../../outside", out / "sub" / "deep");
  std::ofstream(s / "in.zip", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  const std::set<std::string> before = tree(s);

  CancelFlag never{false};
  const UnpackRecord record{"out.unpacked", "sha-of-the-input"};
  if (!unzip(s / "in.zip", out, never, {}, s / "stage", record)) {
    const std::map<std::string, std::string> first = files(out);
    // As a record written a tick after its files.
    std::error_code ec;
    fs::last_write_time(s / "stage" / record.name, fs::file_time_type::clock::now() + std::chrono::seconds(2), ec);
    if (unzip(s / "in.zip", out, never, {}, s / "stage", record) || files(out) != first) std::abort();
  }

  std::set<std::string> after = tree(s);
  for (const std::string& p : after) {
    if (before.contains(p) || p == "d stage" || p == "f stage/" + record.name) continue;
    // Only new folders and plain files, and only below the folder.
    if (p.starts_with("l ") || !p.substr(2).starts_with("out/")) std::abort();
  }
  for (const std::string& p : before)
    if (!after.contains(p)) std::abort();  // nothing removed, no link replaced
  if (contents(outside / "victim") != "the user's own") std::abort();
  struct stat st {};
  if (lstat((outside / "victim").c_str(), &st) != 0 || (st.st_mode & 07777) != 0600) std::abort();
  return 0;
}

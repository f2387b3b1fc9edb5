// embed: writes a C++ source holding files as byte arrays, served by gameFS(). The file named
// "game/launcher.json" is decoded as the installer decodes it at start-up, so that a manifest the
// installer would refuse fails the build with the same message; -unchecked skips that, for the
// test of the refusal at start-up.
// Usage: embed [-unchecked] OUT.cpp NAME=PATH...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "game/manifest.h"

namespace {
int usage() {
  std::fputs("usage: embed [-unchecked] OUT.cpp NAME=PATH...\n", stderr);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  bool check = true;
  int first = 1;
  if (argc > 1 && std::string_view(argv[1]) == "-unchecked") check = false, first = 2;
  // Refused before anything is written: an option or a stray word is no output path.
  if (argc < first + 1 || argv[first][0] == '-') return usage();
  for (int i = first + 1; i < argc; ++i)
    if (std::string(argv[i]).find('=') == std::string::npos) return usage();
  std::string src = "#include \"base/embedded.h\"\n#include <array>\nnamespace {\n";
  std::string table;
  for (int i = first + 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto eq = arg.find('=');
    std::ifstream in(arg.substr(eq + 1), std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "embed: cannot read %s\n", arg.c_str() + eq + 1);
      return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (check && arg.substr(0, eq) == "game/launcher.json") {
      auto m = loadManifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      if (!m) {
        std::fprintf(stderr, "embed: %s: launcher.json: %s\n", arg.c_str() + eq + 1, m.error().text.c_str());
        return 1;
      }
    }
    std::string var = "file" + std::to_string(i);
    src += "alignas(16) const unsigned char " + var + "[] = {";
    char buf[8];
    for (size_t j = 0; j < bytes.size(); ++j) {
      std::snprintf(buf, sizeof buf, "%s%u", j % 32 ? "," : ",\n", bytes[j]);
      src += j ? buf : buf + 1;
    }
    src += bytes.empty() ? "0};\n" : "};\n";
    table += "    {\"" + arg.substr(0, eq) + "\", std::string_view(reinterpret_cast<const char*>(" + var +
             "), " + std::to_string(bytes.size()) + ")},\n";
  }
  src += "struct Entry { std::string_view name, data; };\nconst Entry files[] = {\n" + table +
         "    {{}, {}}};\n}  // namespace\n\n"
         "Result<std::string_view> gameFS(std::string_view name) {\n"
         "  for (const auto& f : files)\n"
         "    if (!f.name.empty() && f.name == name) return f.data;\n"
         "  return std::unexpected(Error{\"open \" + std::string(name) + \": file does not exist\"});\n"
         "}\n";
  std::ofstream out(argv[first], std::ios::binary);
  out << src;
  return out ? 0 : 1;
}

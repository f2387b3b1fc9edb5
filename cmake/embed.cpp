// embed: writes a C++ source holding files as byte arrays, served by gameFS().
// Usage: embed OUT.cpp NAME=PATH...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
int usage() {
  std::fputs("usage: embed OUT.cpp NAME=PATH...\n", stderr);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  // Refused before anything is written: an option or a stray word is no output path.
  if (argc < 2 || argv[1][0] == '-') return usage();
  for (int i = 2; i < argc; ++i)
    if (std::string(argv[i]).find('=') == std::string::npos) return usage();
  std::string src = "#include \"base/embedded.h\"\n#include <array>\nnamespace {\n";
  std::string table;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto eq = arg.find('=');
    std::ifstream in(arg.substr(eq + 1), std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "embed: cannot read %s\n", arg.c_str() + eq + 1);
      return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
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
  std::ofstream out(argv[1], std::ios::binary);
  out << src;
  return out ? 0 : 1;
}

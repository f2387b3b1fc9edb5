// flags.h: the command line: "-shots DIR" and "-build".
#pragma once
#include <string>
#include <vector>

struct Flags {
  std::string shots;   // render each screen into this folder as a PNG, then quit
  bool build = false;  // start building at once
};

struct ParsedFlags {
  Flags flags;
  int exitStatus = -1;  // 0 or 2 when the program is to end at once, printing `output`
  std::string output;   // for the standard error stream
};

// Flags take one or two dashes; a text value follows after "=" or as the next argument; the switch
// takes no value or "=true" / "=false". Parsing stops at the first argument that is not a flag.
ParsedFlags parseFlags(const std::string& program, const std::vector<std::string>& args);

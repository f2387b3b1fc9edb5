// flags.cpp: the command-line parser, single- and double-dash long flags.
#include "app/flags.h"

#include <optional>

namespace {

std::string usage(const std::string& program) {
  return "Usage of " + program +
         ":\n"
         "  -build\n"
         "    \tstart building at once (the game found or chosen before)\n"
         "  -shots string\n"
         "    \trender each screen into this folder as a PNG, then quit\n";
}

}  // namespace

ParsedFlags parseFlags(const std::string& program, const std::vector<std::string>& args) {
  ParsedFlags p;
  // Gives up on the first bad argument, with status 2 and the reason above the usage text.
  auto fail = [&](const std::string& why) {
    p.exitStatus = 2;
    p.output = why + "\n" + usage(program);
    return p;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The first argument that is no flag ends the parsing, a lone "-" included; what follows is
    // not looked at.
    if (a.size() < 2 || a[0] != '-') break;
    size_t dashes = a[1] == '-' ? 2 : 1;
    if (dashes == 2 && a.size() == 2) break;  // "--" ends the flags
    std::string name = a.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') return fail("bad flag syntax: " + a);
    std::optional<std::string> value;
    // Split at the first "=", so "-shots=a=b" has the value "a=b". "-shots=" has an empty value,
    // which differs from none.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (name == "h" || name == "help") {
      p.exitStatus = 0;
      p.output = usage(program);
      return p;
    }
    if (name == "build") {
      // The value comes only after "=": in "-build false" the flag is set to true, and "false"
      // then ends the parsing.
      if (!value || *value == "true") {
        p.flags.build = true;
      } else if (*value == "false") {
        p.flags.build = false;
      } else {
        return fail("invalid boolean value \"" + *value + "\" for -build");
      }
    } else if (name == "shots") {
      if (!value) {
        if (i + 1 == args.size()) return fail("flag needs an argument: -shots");
        // Takes the next argument whatever it looks like, even one with a dash, and moves i past
        // it so that the loop does not read it as a flag.
        value = args[++i];
      }
      p.flags.shots = *value;
    } else {
      return fail("flag provided but not defined: -" + name);
    }
  }
  return p;
}

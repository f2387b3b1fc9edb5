// start_way_windows.cpp: which names cmd's "start" may be given, and in what form.
#include "play/start_way_windows.h"

startWay startWayOf(std::string_view name) {
  // No quoting keeps these from cmd's expansion; a double quote cannot be quoted at all. File
  // names hold none of the control characters; a name that does is not cmd's to read either.
  for (unsigned char c : name)
    if (c == '%' || c == '!' || c == '"' || c < 0x20) return startWay::shell;
  // Besides the operators, cmd's separators split a name into words; the space is one of them.
  if (name.find_first_of(" \t&|^()<>,;=") != std::string_view::npos) return startWay::quoted;
  return startWay::plain;
}

std::string startArgs(std::string_view name) {
  std::string args = "/c start \"\" ";
  if (startWayOf(name) == startWay::quoted) return args + '"' + std::string(name) + '"';
  return args + std::string(name);
}

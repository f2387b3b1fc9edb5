// start_way_windows.h: how a launcher's file name reaches cmd's "start" on Windows. cmd reads
// "&", "|", "^", "(", ")", "<", ">" and its separators in an unquoted name as its own syntax, and
// "%" (and "!" where delayed expansion is on) even in a quoted one; the launcher that starts must
// be the one on the button whatever its name.
#pragma once
#include <string>
#include <string_view>

enum class startWay {
  plain,   // cmd reads the name as it is
  quoted,  // in double quotes, cmd reads it as it is
  shell,   // cmd would change it even in quotes: the shell starts it instead of "start"
};

startWay startWayOf(std::string_view name);

// What cmd gets after its own name to start the launcher `name` from its folder:
// /c start "" <name>, the name in double quotes when startWayOf says so. Meant for names whose
// way is not `shell`.
std::string startArgs(std::string_view name);

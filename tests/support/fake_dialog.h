// fake_dialog.h: stand-ins for the desktop's folder dialog programs, found on PATH like the real
// ones: each prints prepared bytes and ends with a prepared code.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "scratch.h"
#include "base/split.h"

// A program `name` in `dir` that prints `out` exactly and exits with `code`. It leaves its
// arguments (one a line) in "<name>.args", its PICK_TITLE in "<name>.title", and then, as the last
// thing it does, an empty "<name>.done".
inline void fakeDialog(const std::filesystem::path& dir, const std::string& name, const std::string& out,
                       int code = 0) {
  namespace fs = std::filesystem;
  const fs::path p = dir / name;
  fs::remove(p.string() + ".done");
  writeFile(p.string() + ".out", out);
  writeFile(p,
            "#!/bin/sh\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
            "printf '%s' \"$PICK_TITLE\" > \"$0.title\"\n"
            "/bin/cat \"$0.out\"\n"
            ": > \"$0.done\"\n"
            "exit " +
                std::to_string(code) + "\n");
  fs::permissions(p, fs::perms(0755));
}

// The arguments the fake `name` in `dir` was last run with.
inline std::vector<std::string> fakeDialogArgs(const std::filesystem::path& dir, const std::string& name) {
  std::string text = readFile(dir / (name + ".args"));
  std::vector<std::string> args;
  if (text.empty()) return args;
  text.pop_back();
  for (std::string_view a : split(text, '\n')) args.emplace_back(a);
  return args;
}

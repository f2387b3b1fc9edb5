// term_posix.cpp: programs on a pseudo terminal of their own.
#include "term/term.h"

namespace term {
Result<std::unique_ptr<Proc>> Start(const std::filesystem::path&, const std::string& name,
                                    const std::vector<std::string>&) {
  return std::unexpected(Error{"exec: \"" + name + "\": not built yet"});
}
void Kill(int) {}
// Both parameters are taken by value and moved into the members, so an rvalue argument is not
// copied; nothing is looked up or started yet.
Command::Command(std::string name, std::vector<std::string> args)
    : name_(std::move(name)), args_(std::move(args)) {}
// A second call replaces the folder; returning the same object lets calls chain.
Command& Command::dir(std::filesystem::path d) { dir_ = std::move(d); return *this; }
Command& Command::env(std::string key, std::string value) {
  // Appends without looking for the key: A=1 followed by A=2 keeps both pairs in call order, so
  // applying them in that order leaves 2.
  env_.emplace_back(std::move(key), std::move(value));
  return *this;
}
Result<std::int64_t> Command::run() { return std::unexpected(Error{"not built yet"}); }
Result<std::pair<std::string, std::int64_t>> Command::output() {
  return std::unexpected(Error{"not built yet"});
}
Failure Command::start() { return Error{"not built yet"}; }
}  // namespace term

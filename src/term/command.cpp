// command.cpp: preparing an external command, the same on every system.
#include "term/term.h"

namespace term {

Command::Command(std::string name, std::vector<std::string> args) : name_(std::move(name)), args_(std::move(args)) {}

Command& Command::dir(std::filesystem::path d) {
  dir_ = std::move(d);
  return *this;
}

Command& Command::env(std::string key, std::string value) {
  env_.emplace_back(std::move(key), std::move(value));
  return *this;
}

Command& Command::verbatim() {
  verbatim_ = true;
  return *this;
}

Command& Command::onStart(std::function<void(int pid)> f) {
  started_ = std::move(f);
  return *this;
}

}  // namespace term

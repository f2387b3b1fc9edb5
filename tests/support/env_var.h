// env_var.h: one environment variable set or unset for as long as the guard lives, its old value
// (or its absence) put back at the end, so that no test leaks a setting into the next.
#pragma once
#include <optional>
#include <string>
#include <utility>

#include "base/env.h"

class EnvVar {
 public:
  // Sets `name` to `value`; unsets it when `value` is nothing.
  EnvVar(std::string name, std::optional<std::string> value) : name_(std::move(name)), old_(getEnv(name_)) {
    set(value);
  }
  ~EnvVar() { set(old_); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

  // Another value for the rest of the guard's life; the end still puts back the first one.
  void set(const std::optional<std::string>& value) {
    if (value) setEnv(name_, *value);
    else
      unsetEnv(name_);
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

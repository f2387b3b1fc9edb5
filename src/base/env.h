// env.h: the process's environment, names and values in UTF-8 on every system.
// env_posix.cpp supplies these over the C library's environment; env_windows.cpp over the
// system's wide one, which child processes inherit and the runner's Windows half reads (and
// keeps the C runtime's copy in step).
// Changing the environment is not safe while another thread reads it: the program sets it at
// start-up only.
#pragma once
#include <optional>
#include <string>

// The value of the variable `name`; nothing when it is not set.
std::optional<std::string> getEnv(const std::string& name);
void setEnv(const std::string& name, const std::string& value);
void unsetEnv(const std::string& name);

// Names the system's time zone file in TZ when TZ is not set, before any thread starts. Unset,
// the C library looks at the file again on every conversion of a time, under one lock, and
// libzip converts each entry's time as it opens an archive. Programs started later read the
// same zone through it.
void pinTimeZone();

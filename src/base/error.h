// error.h: failures as values; a wrapping caller prefixes the text, as "downloading %s: %w" reads.
#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

struct Error {
  std::string text;
};

inline Error wrap(std::string_view prefix, const Error& e) { return {std::string(prefix) + e.text}; }

template <class T>
using Result = std::expected<T, Error>;

// The failure of an operation without a result; empty on success.
using Failure = std::optional<Error>;

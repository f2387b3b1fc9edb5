// error.h: failures as values; a wrapping caller prefixes the text, as "downloading %s: %w" reads.
// Both kinds of result are [[nodiscard]]: a call whose failure nobody looks at does not compile
// without a warning; one that may fail unnoticed says so with a commented (void).
#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct Error {
  std::string text;
};

inline Error wrap(std::string_view prefix, const Error& e) { return {std::string(prefix) + e.text}; }

// A value or the error that stands in its place; built as std::expected is (`return value;`,
// `return std::unexpected(err);`). `E` is an Error, or a record that carries one and more.
template <class T, class E = Error>
class [[nodiscard]] Result : public std::expected<T, E> {
 public:
  using std::expected<T, E>::expected;
  Result() = default;
  Result(std::expected<T, E> e) : std::expected<T, E>(std::move(e)) {}
};

// The failure of an operation without a result; empty on success (`return {};`, `return err;`).
class [[nodiscard]] Failure : public std::optional<Error> {
 public:
  using std::optional<Error>::optional;
  Failure() = default;
  Failure(std::optional<Error> e) : std::optional<Error>(std::move(e)) {}
};

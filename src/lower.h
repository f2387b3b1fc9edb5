// lower.h: reading names a character at a time, and lower-casing them for comparisons that
// ignore letter case.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// A byte that is not UTF-8 reads as this plus its value, so that it still compares as itself.
inline constexpr char32_t strayByte = 0x110000;

// The character at byte `i` of `s`, with `i` moved past it; with `fold`, its simple lower-case form.
char32_t nextChar(std::string_view s, size_t& i, bool fold);

// `s` with every character in its simple lower-case form; bytes that are not UTF-8 stay.
std::string lower(std::string_view s);

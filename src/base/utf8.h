// unicode.h: reading text a character at a time, lower-casing it for comparisons that ignore
// letter case, and telling white space.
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

// White space as Unicode defines it: the spacing controls, U+0085 and the separators.
bool isSpace(char32_t c);

// `s` without white space at either end; a byte that is not UTF-8 is not white space.
std::string_view trimSpace(std::string_view s);

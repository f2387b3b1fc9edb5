// utf8.h: UTF-8 text a character at a time: the one decoder, the simple lower and upper case of a
// character, and white space. The decoder is strict (no overlong forms, surrogates or values past
// U+10FFFF) and inline: the build's output and the text measuring run it on every byte.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "base/ascii.h"

// A byte that is not UTF-8 reads as this plus its value, so that it still compares as itself.
inline constexpr char32_t strayByte = 0x110000;

// Whether `b` continues a character rather than starting one.
inline bool continuationByte(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

namespace utf8 {

// What a lead byte announces: the character's length (0 for a byte that starts none) and the
// range its second byte must lie in; every later byte is a continuation byte.
struct Lead {
  unsigned len, lo, hi;
};
inline Lead leadOf(unsigned char c) {
  if (c < 0x80) return {1, 0, 0};
  if (c < 0xC2) return {0, 0, 0};
  if (c < 0xE0) return {2, 0x80, 0xBF};
  if (c < 0xF0) return {3, c == 0xE0 ? 0xA0u : 0x80u, c == 0xED ? 0x9Fu : 0xBFu};
  if (c < 0xF5) return {4, c == 0xF0 ? 0x90u : 0x80u, c == 0xF4 ? 0x8Fu : 0xBFu};
  return {0, 0, 0};
}

}  // namespace utf8

// The length of the valid character at the start of `s` (not empty); 0 when its bytes form none.
inline std::size_t charLen(std::string_view s) {
  auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return 1;
  utf8::Lead l = utf8::leadOf(c);
  if (l.len == 0 || s.size() < l.len) return 0;
  auto second = static_cast<unsigned char>(s[1]);
  if (second < l.lo || second > l.hi) return 0;
  for (std::size_t i = 2; i < l.len; ++i)
    if (!continuationByte(s[i])) return 0;
  return l.len;
}

// The code point of the valid character of `len` bytes at the start of `s`.
inline char32_t decodeChar(std::string_view s, std::size_t len) {
  static constexpr unsigned char leadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(s[0]) & leadMask[len];
  for (std::size_t i = 1; i < len; ++i) c = c << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
  return c;
}

// The simple lower-case and upper-case forms of a character; strayByte values stay as they are.
char32_t lowerChar(char32_t c);
char32_t upperChar(char32_t c);

// The character at byte `i` of `s`, with `i` moved past it; with `fold`, its simple lower-case
// form. A byte that starts no valid character reads as strayByte plus its value, one byte long.
inline char32_t nextChar(std::string_view s, std::size_t& i, bool fold = false) {
  if (auto b = static_cast<unsigned char>(s[i]); b < 0x80) {  // most text, without a table
    ++i;
    return fold ? static_cast<unsigned char>(asciiLower(static_cast<char>(b))) : b;
  }
  std::size_t len = charLen(s.substr(i));
  if (len == 0) return strayByte + static_cast<unsigned char>(s[i++]);
  char32_t c = decodeChar(s.substr(i), len);
  i += len;
  return fold ? lowerChar(c) : c;
}

// How many bytes at the end of `s` begin a character that more bytes would complete (0 to 3).
std::size_t unfinishedChar(std::string_view s);

// Appends the character `c` as UTF-8; a strayByte value as the byte it stands for.
void appendChar(std::string& out, char32_t c);

// `s` with every character in its simple lower-case form; bytes that are not UTF-8 stay.
std::string lower(std::string_view s);

// White space as Unicode defines it: the spacing controls, U+0085 and the separators.
bool isSpace(char32_t c);

// Characters that take no place of their own on a line: controls, format characters (the
// zero-width space, joiners, direction marks) and the line and paragraph separators.
bool isInvisible(char32_t c);

// `s` without white space at either end; a byte that is not UTF-8 is not white space.
std::string_view trimSpace(std::string_view s);

// `s` as one line of a log: line ends, tabs and every other control character (C0, DEL, C1 and
// the Unicode line and paragraph separators) written as escapes ("\n", "\t", "\x1b", "\u2028"),
// so that outside text can never start a record of its own. Other bytes stay as they are.
std::string oneLine(std::string_view s);

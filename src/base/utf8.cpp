// utf8.cpp: case and white space of characters through utf8proc, trimming, and the end of a text
// that a later piece completes.
#include "base/utf8.h"

#include <utf8proc.h>

// Folds one character through utf8proc's simple mapping, so one character always gives one
// character.
char32_t lowerChar(char32_t c) {
  // Stray bytes lie past U+10FFFF, where utf8proc has no characters, so they bypass the table and
  // keep comparing as themselves.
  if (c >= strayByte) return c;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

char32_t upperChar(char32_t c) {
  if (c >= strayByte) return c;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

// Steps back to the nearest lead byte and compares its announced length with the bytes present.
// For "a\xE2\x82", back = 1 is a continuation byte and back = 2 finds 0xE2, which needs three
// bytes, so the result is 2. Three steps are enough, since a fourth byte would complete the
// longest character.
std::size_t unfinishedChar(std::string_view s) {
  for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    std::string_view tail = s.substr(s.size() - back);
    if (continuationByte(tail[0])) continue;
    utf8::Lead l = utf8::leadOf(static_cast<unsigned char>(tail[0]));
    // Covers a complete character and also a byte that can start none, whose length is 0.
    if (l.len <= back) return 0;
    // Only a second byte that the lead allows can still become a character.
    if (back >= 2 && (static_cast<unsigned char>(tail[1]) < l.lo || static_cast<unsigned char>(tail[1]) > l.hi))
      return 0;
    return back;
  }
  return 0;
}

void appendChar(std::string& out, char32_t c) {
  // Undoes what nextChar does to an invalid byte: 0x1100FF goes out as the single byte 0xFF.
  if (c >= strayByte) {
    out += static_cast<char>(c - strayByte);
    return;
  }
  utf8proc_uint8_t buf[4];
  utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::string lower(std::string_view s) {
  std::string out;
  // Only a first estimate, as lower case can take more bytes: U+023A has two, its lower-case
  // U+2C65 three.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) appendChar(out, nextChar(s, i, true));
  return out;
}

bool isSpace(char32_t c) {
  // These are control characters (Cc) to Unicode, so the separator categories below would miss
  // them.
  if ((c >= 0x09 && c <= 0x0d) || c == 0x85) return true;
  if (c >= strayByte) return false;
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

bool isInvisible(char32_t c) {
  if (c >= strayByte) return false;
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return cat == UTF8PROC_CATEGORY_CC || cat == UTF8PROC_CATEGORY_CF || cat == UTF8PROC_CATEGORY_ZL ||
         cat == UTF8PROC_CATEGORY_ZP;
}

std::string_view trimSpace(std::string_view s) {
  while (!s.empty()) {
    std::size_t len = charLen(s);
    // The length test must come first: decodeChar needs a valid character, and a length of 0 means
    // there is none.
    if (!len || !isSpace(decodeChar(s, len))) break;
    s.remove_prefix(len);
  }
  while (!s.empty()) {
    // The last character starts at most three continuation bytes from the end.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && continuationByte(s[start])) --start;
    std::string_view last = s.substr(start);
    std::size_t len = charLen(last);
    // The character must fill the whole tail. In "a\x80" the tail is both bytes but the character
    // is one long, so trimming stops at the stray byte.
    if (len != last.size() || !isSpace(decodeChar(last, len))) break;
    s.remove_suffix(len);
  }
  return s;
}

std::string oneLine(std::string_view s) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    const char32_t c = nextChar(s, i);
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
    if (!control) {
      // Copies the source bytes instead of encoding c again, which also carries invalid bytes
      // through unchanged.
      out.append(s.substr(at, i - at));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x80) {
      // Two hex digits, high half first: 0x1B gives 1 and then b.
      out += {'\\', 'x', digits[c >> 4], digits[c & 15]};
    } else {
      out += "\\u";
      // Four digits are enough, because the controls that get here end at U+2029. U+0085 comes out
      // as 0085.
      for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 15];
    }
  }
  return out;
}

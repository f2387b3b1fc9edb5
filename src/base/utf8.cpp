// unicode.cpp: characters, their lower case and white space through utf8proc.
#include "base/utf8.h"

#include <utf8proc.h>

char32_t nextChar(std::string_view s, size_t& i, bool fold) {
  if (auto b = static_cast<unsigned char>(s[i]); b < 0x80) {  // most names, without a table
    ++i;
    return fold && b >= 'A' && b <= 'Z' ? b + 32 : b;
  }
  utf8proc_int32_t c;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                        static_cast<utf8proc_ssize_t>(s.size() - i), &c);
  if (n <= 0) return strayByte + static_cast<unsigned char>(s[i++]);
  i += static_cast<size_t>(n);
  return static_cast<char32_t>(fold ? utf8proc_tolower(c) : c);
}

std::string lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t c = nextChar(s, i, true);
    if (c >= strayByte) {
      out += static_cast<char>(c - strayByte);
      continue;
    }
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  }
  return out;
}

bool isSpace(char32_t c) {
  if ((c >= 0x09 && c <= 0x0d) || c == 0x85) return true;
  if (c >= strayByte) return false;
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

std::string_view trimSpace(std::string_view s) {
  while (!s.empty()) {
    size_t i = 0;
    if (!isSpace(nextChar(s, i, false))) break;
    s.remove_prefix(i);
  }
  while (!s.empty()) {
    // The last character starts at most three continuation bytes from the end.
    size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    size_t i = start;
    if (!isSpace(nextChar(s, i, false)) || i != s.size()) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

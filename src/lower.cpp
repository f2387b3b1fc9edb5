// lower.cpp: Unicode lower-casing through utf8proc, one character at a time.
#include "lower.h"

#include <utf8proc.h>

std::string lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    if (*p < 0x80) {  // the common case, without a table look-up
      out += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
      ++p, --left;
      continue;
    }
    utf8proc_int32_t c;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
    if (n <= 0) {
      out += static_cast<char>(*p);
      ++p, --left;
      continue;
    }
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_tolower(c), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(m));
    p += n, left -= n;
  }
  return out;
}

// command_line_windows.cpp: what CreateProcessW takes: words quoted into one command line that
// the child's standard argument parsing splits back into the same words, and attribute lists.
#include <algorithm>

#include "term/launch_windows.h"

namespace term {
namespace {

void appendArg(std::wstring& out, std::wstring_view a) {
  if (a.empty()) {
    out += L"\"\"";
    return;
  }
  bool space = a.find_first_of(L" \t") != std::wstring_view::npos;
  if (!space && a.find_first_of(L"\"\\") == std::wstring_view::npos) {
    out += a;
    return;
  }
  if (space) out += L'"';
  // Backslashes are literal unless a quote follows them, so only those get doubled.
  std::size_t slashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++slashes;
    } else {
      if (c == L'"') out.append(slashes + 1, L'\\');
      slashes = 0;
    }
    out += c;
  }
  if (space) {
    out.append(slashes, L'\\');
    out += L'"';
  }
}

}  // namespace

std::wstring commandLine(std::wstring_view program, const std::vector<std::wstring>& args) {
  // The program's word is parsed by simpler rules: up to the next space, or between two quotes
  // with no escapes at all.
  bool quote = program.empty() || program.front() == L'"' ||
               std::any_of(program.begin(), program.end(),
                           [](wchar_t c) { return c == L' ' || c < 0x20 || c == 0x7f; });
  std::wstring out;
  if (quote) {
    out += L'"';
    for (wchar_t c : program)
      if (c != L'"') out += c;
    out += L'"';
  } else {
    out += program;
  }
  for (const auto& a : args) {
    out += L' ';
    appendArg(out, a);
  }
  return out;
}

Result<AttributeList> attributeList(std::vector<std::byte>& storage, DWORD count) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, count, 0, &size);
  storage.resize(size);
  auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(list, count, 0, &size)) return std::unexpected(lastError());
  return AttributeList(list);
}

std::vector<std::wstring> widenAll(const std::vector<std::string>& args) {
  std::vector<std::wstring> w;
  w.reserve(args.size());
  for (const auto& a : args) w.push_back(widen(a));
  return w;
}

}  // namespace term

// The clipboard through the Windows build's window: what the installer copies is there for
// another program's paste, as UTF-16 text, and what another program copies comes back as UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "gfx/gfx.h"

namespace {

// The clipboard as another program reads and writes it.
std::wstring pasteElsewhere() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  CloseClipboard();
  return text;
}

bool copyElsewhere(HWND owner, const std::wstring& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (!h) return false;
  std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(h);
  if (!OpenClipboard(owner)) return GlobalFree(h), false;
  EmptyClipboard();
  const bool set = SetClipboardData(CF_UNICODETEXT, h) != nullptr;
  if (!set) GlobalFree(h);
  CloseClipboard();
  return set;
}

// Copies at its first update, takes the other program's copy at its second, then ends.
struct Copier : gfx::Game {
  std::string copied = "Setup stopped: C:\\Spiele\\\xc3\xa9\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac";
  std::wstring pasted, other = L"from another program \u2713";
  std::string back;
  Failure copyResult;
  bool otherSet = false;
  int updates = 0;

  std::pair<int, int> Layout(int ow, int oh) override { return {ow, oh}; }
  std::optional<gfx::Termination> Update() override {
    if (++updates == 1) {
      copyResult = gfx::SetClipboardText(copied);
      pasted = pasteElsewhere();
      otherSet = copyElsewhere(GetActiveWindow(), other);
      return std::nullopt;
    }
    back = gfx::ClipboardText();
    return gfx::Termination{};
  }
  void Draw(gfx::Image&) override {}
};

}  // namespace

TEST(Clipboard, BothWaysThroughTheWindow) {
  Copier g;
  auto err = gfx::RunGame(g, {"clipboard", 300, 200});
  ASSERT_FALSE(err) << err->text;
  ASSERT_FALSE(g.copyResult) << g.copyResult->text;
  EXPECT_EQ(g.pasted, L"Setup stopped: C:\\Spiele\\\u00e9\u00df \u65e5\u672c");
  ASSERT_TRUE(g.otherSet);
  EXPECT_EQ(g.back, "from another program \xe2\x9c\x93");
}

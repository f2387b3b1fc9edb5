// keys.cpp: the keys of every screen.
#include "ui/keys.h"

#include "ui/screens.h"

namespace {

std::string joined(const auto& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + '\n';
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void copy(App& app, screen s) {
  std::string text;
  {
    auto sh = app.shared.lock();
    text = copyText(s, *sh, app.details, app.repoDir());
  }
  if (text.empty()) return;
  if (Failure f = gfx::SetClipboardText(text)) {
    app.msg = "Could not copy: " + f->text;
  } else {
    app.copiedUntil = std::chrono::steady_clock::now() + copiedFor;
  }
  ++app.acted;
}

void arrow(Focus& focus, gfx::Key key) {
  switch (key) {
    case gfx::Key::left: return focus.arrow(-1, 0);
    case gfx::Key::right: return focus.arrow(1, 0);
    case gfx::Key::up: return focus.arrow(0, -1);
    default: return focus.arrow(0, 1);
  }
}

}  // namespace

std::string copyText(screen s, const Shared& sh, bool details, const std::string& repoDir) {
  switch (s) {
    case failScreen: {
      const std::vector<std::string> last = tail(sh.lines);
      return last.empty() ? sh.reason : sh.reason + "\n\n" + joined(last);
    }
    case workScreen: return details ? joined(sh.lines) : workStatus(sh);
    case doneScreen: return repoDir;
    default: return {};
  }
}

// A press or a screen change draws new controls: the keys after it in the same update would meet
// the old ones (a second Enter would build twice), so they go unanswered.
void answerKeys(App& app) {
  Focus& focus = app.kit.focus;
  for (const gfx::Keystroke& ks : gfx::KeysPressed()) {
    const screen s = app.shared.lock()->scr;
    switch (ks.key) {
      case gfx::Key::tab: focus.step(ks.shift); break;
      case gfx::Key::left:
      case gfx::Key::right:
      case gfx::Key::up:
      case gfx::Key::down:
        if (s == chooseScreen) arrow(focus, ks.key);
        break;
      case gfx::Key::enter:
      case gfx::Key::space:
        if (!ks.repeat && focus.press()) return void(++app.acted);
        break;
      case gfx::Key::escape:
        if (s == chooseScreen) {
          app.show(startScreen);
          return void(++app.acted);
        }
        if (s == workScreen) focus.toPreferred();  // never a cancel: a stray key must not stop a long build
        break;
      case gfx::Key::copy:
        if (!ks.repeat) copy(app, s);
        break;
      case gfx::Key::paste: break;  // a folder for the start screen: taken with the dropped ones
    }
  }
}

// header.cpp: the header band above every screen, and its offer of a newer release.
#include "base/build_info.h"
#include "ui/layout.h"
#include "ui/screens.h"

namespace {

constexpr const char* subtitle = "Recompiled for your computer, from your own copy of the game";

}  // namespace

void drawHeader(Kit& kit, gfx::Image& dst, const std::string& gameTitle) {
  kit.rect(dst, 0, 0, layout::width, layout::headerHeight, rgb(0x0b0e14));
  kit.rect(dst, 0, layout::headerHeight - 4, layout::width, 4, kit.accent);
  kit.text(dst, gameTitle, layout::left, 20, 28, bold, ink);
  kit.text(dst, subtitle, layout::left, 58, 15, regular, dim);
  kit.text(dst, version, layout::right - kit.width(version, 13, mono), 26, 13, mono, dim);
}

void drawOffer(Kit& kit, gfx::Image& dst, const Shared& shared, Actions& act, OfferLabel& offer) {
  if (shared.newTag.empty()) return;
  if (offer.tag != shared.newTag) {  // measured once per tag, not on every frame
    offer.tag = shared.newTag;
    // The button ends at the right margin and starts past the subtitle: a long tag is shortened.
    const std::string tail = " is out: download";
    const double room = layout::right - 32 - (layout::left + kit.width(subtitle, 15, regular) + 16);
    offer.label = kit.fit(shared.newTag, 15, regular, room - kit.width(tail, 15, regular)) + tail;
    offer.width = kit.width(offer.label, 15, regular);
  }
  const double w = offer.width;
  kit.button(dst, layout::right - (w + 32), 50, w + 32, 30, offer.label, false, true,
             [&act, url = shared.newURL] { act.open(url); });
}

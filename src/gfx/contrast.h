// contrast.h: how far apart two colours read, as WCAG measures it, and the label colour for a
// face whose colour comes from outside (the manifest's accent).
#pragma once
#include "gfx/gfx.h"

namespace gfx {

// The relative luminance of an opaque colour, 0 (black) to 1 (white).
double luminance(Color c);
// The contrast ratio of two opaque colours, 1 to 21, the same either way round.
double contrast(Color a, Color b);
// Black or white, whichever contrasts more with `face`: never less than 4.5:1.
Color textOn(Color face);

}  // namespace gfx

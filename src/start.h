// start.h: the App as start-up makes it.
#pragma once
#include <memory>
#include <string_view>

#include "app/app.h"

// The manifest's accent text as a colour; the default red when it does not read as hexadecimal.
gfx::Color accentOf(std::string_view s);

// The compiled-in fonts into `kit.srcs`, one per text kind.
Failure loadFonts(Kit& kit);

// Builds the App from the compiled-in manifest and the saved state.
Result<std::unique_ptr<App>> newApp();

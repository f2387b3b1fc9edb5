// embedded.h: the files compiled into the program (the game manifest and the fonts).
#pragma once
#include <string_view>

#include "base/error.h"

// The file `name` of the compiled-in tree, e.g. "game/launcher.json" or "fonts/NotoSans-Bold.ttf".
// Each installer executable links the tree made for its own manifest (see CMakeLists.txt).
Result<std::string_view> gameFS(std::string_view name);

// alert_posix.cpp: the message box through SDL; without a display it returns at once.
#include <SDL.h>

#include "app/alert.h"

void alert(const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "recomp installer", text.c_str(), nullptr);
}

// sdl_events.h: the pointer's events put on SDL's queue, as the window system would deliver them.
#pragma once
#include <SDL.h>

// A move of the pointer to (x, y), or a press or release of `button` there, as `type` says. The
// loop reads it before its next update.
inline void pushMouse(Uint32 type, int x = 0, int y = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

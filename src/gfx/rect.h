// rect.h: a rectangle of whole logical pixels, as the kit registers controls.
#pragma once

struct Rect {
  int minX = 0, minY = 0, maxX = 0, maxY = 0;  // half-open
  bool contains(int x, int y) const { return minX <= x && x < maxX && minY <= y && y < maxY; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

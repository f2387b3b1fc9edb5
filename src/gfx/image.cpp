// image.cpp: cairo image surfaces as frame images.
#include <cairo.h>

#include "gfx/gfx.h"

namespace gfx {

// Pairs a cairo surface, newly made or shared with another holder, with its own drawing context,
// and reads the result back as pixels or a PNG.
Image::Image(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), cr_(cairo_create(surface_)) {}

// Takes a reference of its own, so the destructor can drop one in either case and the lender's
// surface lives on.
Image::Image(cairo_surface_t* borrowed) : surface_(cairo_surface_reference(borrowed)), cr_(cairo_create(surface_)) {}

Image::~Image() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

int Image::width() const { return cairo_image_surface_get_width(surface_); }
int Image::height() const { return cairo_image_surface_get_height(surface_); }

Color Image::at(int x, int y) const {
  cairo_surface_flush(surface_);
  const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
  std::uint32_t px;
  __builtin_memcpy(&px, row + 4 * x, 4);
  // The word 0x00336699 gives 51, 102, 153; RGB24 leaves the top byte unused, so alpha is always
  // 255.
  return {std::uint8_t(px >> 16), std::uint8_t(px >> 8), std::uint8_t(px), 255};
}

Failure Image::savePNG(const std::string& path) const {
  cairo_status_t s = cairo_surface_write_to_png(surface_, path.c_str());
  if (s != CAIRO_STATUS_SUCCESS) return Error{path + ": " + cairo_status_to_string(s)};
  return {};
}

}  // namespace gfx

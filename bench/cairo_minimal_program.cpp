// The floor for a start and quit: a program that does what any cairo and fontconfig program
// must before showing text (load the font configuration, open the CJK font, draw one line
// into a window-sized surface) and ends.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

int main() {
  FcInit();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("WenQuanYi Zen Hei"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return 1;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 633, 442);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.83, 0.82, 0.78);
  cairo_paint(cr);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, 12);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 10, 20);
  cairo_show_text(cr, "欢迎使用Tavrel,简单快捷易上手.");
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(face);
  return 0;
}

// Font faces and metrics through fontconfig and FreeType, for families, fonts and text.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace gdiplus {

// The installed family a requested name stands for (UTF-8), or "" when none does.
// Windows' CJK and standard UI names resolve to the installed fonts that replace them.
std::string ResolveFamilyName(const std::string& requested_utf8);

// Every installed family name, sorted, without repeats.
const std::vector<std::string>& InstalledFamilyNames();

// Family names of the faces in a font file; empty when it holds none.
std::vector<std::string> FamilyNamesInFile(const std::string& path_utf8);

// A cached face (never released) for the family and style bits of FontStyle.
cairo_font_face_t* FaceFor(const std::string& family_utf8, int style);

// A face that has the character, for text in a family that lacks it: the first of
// fontconfig's fallback list for the family and style that covers it, as desktop text
// takes. Cached and never released; nullptr when no installed face has it.
cairo_font_face_t* FallbackFaceFor(const std::string& family_utf8, int style, char32_t c);

// Design metrics of the face, in font units.
struct FaceMetrics {
  int em_height = 2048;
  int ascent = 1854;
  int descent = 434;
  int line_spacing = 2355;
};
FaceMetrics MetricsFor(const std::string& family_utf8, int style);

}  // namespace gdiplus

// Image attributes: per colour-adjust type settings applied to pixels as images are drawn.
#include <algorithm>
#include <cmath>

#include "platform/gdiplus/gdiplus_objects.h"

using gdiplus::ColorAdjust;
using gdiplus::ImageAttributes;
using gdiplus::Live;

namespace gdiplus {

namespace {

// Rounds before limiting, so 127.5 becomes 128, 255.6 becomes 256 and then 255, and -3.2 becomes
// 0. Callers can pass results that overshoot the byte range.
unsigned Clamp255(double v) { return static_cast<unsigned>(std::clamp(std::lround(v), 0L, 255L)); }

// Both bounds are inclusive and each colour channel is tested separately; alpha plays no part. If
// low exceeds high in even one channel, no colour can match.
bool InKeyRange(ARGB c, ARGB low, ARGB high) {
  for (int shift : {16, 8, 0}) {
    unsigned v = (c >> shift) & 0xff, lo = (low >> shift) & 0xff, hi = (high >> shift) & 0xff;
    if (v < lo || v > hi) return false;
  }
  return true;
}

// Multiplies the colour, as a row vector in red, green, blue, alpha order, by the matrix. The
// constant fifth input makes row 4 an offset in units of full scale: 0.2 in m[4][0] adds 51 to
// red. Column 4 is not read, and limiting to 0..255 happens only after each sum is complete.
ARGB ApplyMatrix(const ColorMatrix& m, ARGB c) {
  double in[5] = {((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0, (c >> 24) / 255.0, 1};
  double out[4];
  for (int col = 0; col < 4; ++col) {
    out[col] = 0;
    for (int row = 0; row < 5; ++row) out[col] += in[row] * m.m[row][col];
  }
  return (Clamp255(out[3] * 255) << 24) | (Clamp255(out[0] * 255) << 16) | (Clamp255(out[1] * 255) << 8) |
         Clamp255(out[2] * 255);
}

bool IsGray(ARGB c) { return ((c >> 16) & 0xff) == ((c >> 8) & 0xff) && ((c >> 8) & 0xff) == (c & 0xff); }

}  // namespace

// In GDI+'s order: remap, colour key, matrix, threshold, gamma, output channel.
ARGB AdjustColor(const ColorAdjust& adjust, ARGB color) {
  // The other settings stay stored while this flag is on, so clearing it brings them back into
  // effect.
  if (adjust.no_op) return color;
  // The whole ARGB value must match, alpha included. The first match ends the search, so with
  // entries A to B and B to C, colour A ends as B and is not mapped a second time.
  for (const ColorMap& map : adjust.remap)
    if (map.oldColor == color) {
      color = map.newColor;
      break;
    }
  // The key is tested against the remapped colour. A hit gives fully transparent black at once and
  // skips every later step.
  if (adjust.has_color_key && InKeyRange(color, adjust.key_low, adjust.key_high)) return 0;
  if (adjust.has_matrix) {
    // Greyness is judged on the colour before the matrix changes it; alpha does not count.
    bool gray = IsGray(color);
    if (gray && adjust.matrix_flags == ColorMatrixFlagsSkipGrays) {
      // greys pass through unchanged
    } else if (gray && adjust.matrix_flags == ColorMatrixFlagsAltGray && adjust.has_gray_matrix) {
      color = ApplyMatrix(adjust.gray_matrix, color);
    } else {
      // Takes non-grey colours under every flag, and greys too unless the flags skip them or
      // supply a separate grey matrix.
      color = ApplyMatrix(adjust.matrix, color);
    }
  }
  // The remaining steps change only r, g and b; the alpha left by the matrix step goes straight
  // into the result.
  unsigned a = color >> 24, r = (color >> 16) & 0xff, g = (color >> 8) & 0xff, b = color & 0xff;
  if (adjust.has_threshold) {
    // The comparison is strict. With a threshold of 0.5, 127 (0.498) becomes 0 and 128 (0.502)
    // becomes 255.
    auto cut = [&](unsigned v) { return v / 255.0 > adjust.threshold ? 255u : 0u; };
    r = cut(r), g = cut(g), b = cut(b);
  }
  if (adjust.has_gamma) {
    // The exponent applies to the channel scaled to 0..1: with gamma 2, 128 becomes 64. Since 0
    // and 255 map to themselves, gamma has no visible effect after a threshold.
    auto curve = [&](unsigned v) { return Clamp255(std::pow(v / 255.0, adjust.gamma) * 255); };
    r = curve(r), g = curve(g), b = curve(b);
  }
  if (adjust.has_output_channel) {
    // Black ink is what the brightest channel lacks. It is not subtracted from the other inks: for
    // (200, 100, 50), k is 55 and cyan is also 55, so both show as grey 200, while magenta is 155
    // and shows as grey 100.
    unsigned k = 255 - std::max({r, g, b});
    unsigned channel = adjust.output_channel == ColorChannelFlagsC   ? 255 - r
                       : adjust.output_channel == ColorChannelFlagsM ? 255 - g
                       : adjust.output_channel == ColorChannelFlagsY ? 255 - b
                                                                     : k;
    r = g = b = 255 - channel;  // the channel's ink shown as a grey level
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace gdiplus

namespace {

// The type is used directly as an index into the per-type settings, so this check must come before
// any such access.
bool ValidType(ColorAdjustType type) { return type >= ColorAdjustTypeDefault && type < ColorAdjustTypeCount; }

// Runs `change` on the settings of one adjust type of a live attributes object.
template <class Change>
Status Adjust(GpImageAttributes* attributes, ColorAdjustType type, Change change) {
  ImageAttributes* held = Live<ImageAttributes>(attributes);
  if (held == nullptr || !ValidType(type)) return InvalidParameter;
  // The type is marked as set only on success, but a setter that turns a feature off also counts
  // as setting it. Nothing is rolled back if `change` fails, so the setters validate their
  // arguments before calling in.
  Status status = change(held->adjust[type]);
  if (status == Ok) held->type_set[type] = true;
  return status;
}

}  // namespace

Status WINAPI Gdiplus::DllExports::GdipCreateImageAttributes(GpImageAttributes** attributes) {
  if (attributes == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  return gdiplus::HandOut(std::make_unique<ImageAttributes>(), attributes);
}

Status WINAPI Gdiplus::DllExports::GdipCloneImageAttributes(const GpImageAttributes* attributes, GpImageAttributes** clone) {
  ImageAttributes* held = Live<ImageAttributes>(attributes);
  if (held == nullptr || clone == nullptr) return InvalidParameter;
  // The new object is copy-constructed from the live one, so it starts with the settings held at
  // this moment.
  return gdiplus::HandOut(std::make_unique<ImageAttributes>(*held), clone);
}

Status WINAPI Gdiplus::DllExports::GdipDisposeImageAttributes(GpImageAttributes* attributes) {
  return gdiplus::Destroy<ImageAttributes>(attributes);
}

Status WINAPI Gdiplus::DllExports::GdipSetImageAttributesToIdentity(GpImageAttributes* attributes, ColorAdjustType type) {
  // Restores default settings yet still marks the type as set, because it goes through Adjust;
  // that mark is the difference from a reset. The comma expression assigns first and then yields
  // Ok.
  return Adjust(attributes, type, [](ColorAdjust& a) { return a = ColorAdjust(), Ok; });
}

// Works without Adjust, which would mark the type as set again; here the mark has to be cleared
// along with the settings.
Status WINAPI Gdiplus::DllExports::GdipResetImageAttributes(GpImageAttributes* attributes, ColorAdjustType type) {
  ImageAttributes* held = Live<ImageAttributes>(attributes);
  if (held == nullptr || !ValidType(type)) return InvalidParameter;
  held->adjust[type] = ColorAdjust();
  held->type_set[type] = false;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                                const ColorMatrix* color_matrix, const ColorMatrix* gray_matrix,
                                                ColorMatrixFlags flags) {
  if (enable && color_matrix == nullptr) return InvalidParameter;
  // The flags are checked even when the matrix is being disabled, because they are stored either
  // way.
  if (flags < ColorMatrixFlagsDefault || flags > ColorMatrixFlagsAltGray) return InvalidParameter;
  if (enable && flags == ColorMatrixFlagsAltGray && gray_matrix == nullptr) return InvalidParameter;
  return Adjust(attributes, type, [&](ColorAdjust& a) {
    a.has_matrix = enable != FALSE;
    // A grey matrix is kept whenever one is given, but AdjustColor uses it only with the AltGray
    // flag.
    a.has_gray_matrix = enable && gray_matrix != nullptr;
    // The pointer may be null when disabling, so it is read only when enabled; the previous matrix
    // then stays in place, ignored.
    if (enable) a.matrix = *color_matrix;
    if (a.has_gray_matrix) a.gray_matrix = *gray_matrix;
    a.matrix_flags = flags;
    return Ok;
  });
}

Status WINAPI Gdiplus::DllExports::GdipSetImageAttributesThreshold(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                              REAL threshold) {
  return Adjust(attributes, type, [&](ColorAdjust& a) {
    a.has_threshold = enable != FALSE;
    // No range is enforced. AdjustColor turns every channel to 0 for a threshold of 1 or more, and
    // to 255 for a negative one.
    a.threshold = threshold;
    return Ok;
  });
}

Status WINAPI Gdiplus::DllExports::GdipSetImageAttributesGamma(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                          REAL gamma) {
  // Written as a negated range so that NaN, which fails both comparisons, is rejected as well.
  if (enable && !(gamma > 0 && gamma <= 16)) return InvalidParameter;
  return Adjust(attributes, type, [&](ColorAdjust& a) {
    a.has_gamma = enable != FALSE;
    a.gamma = enable ? gamma : 1;
    return Ok;
  });
}

Status WINAPI Gdiplus::DllExports::GdipSetImageAttributesNoOp(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable) {
  return Adjust(attributes, type, [&](ColorAdjust& a) { return a.no_op = enable != FALSE, Ok; });
}

Status WINAPI Gdiplus::DllExports::GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                              ARGB low, ARGB high) {
  return Adjust(attributes, type, [&](ColorAdjust& a) {
    a.has_color_key = enable != FALSE;
    a.key_low = low, a.key_high = high;
    return Ok;
  });
}

Status WINAPI Gdiplus::DllExports::GdipSetImageAttributesOutputChannel(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                                  ColorChannelFlags flags) {
  // The channel is checked only when enabling; when disabling it is stored as given, and
  // AdjustColor does not look at it.
  if (enable && (flags < ColorChannelFlagsC || flags >= ColorChannelFlagsLast)) return InvalidParameter;
  return Adjust(attributes, type, [&](ColorAdjust& a) {
    a.has_output_channel = enable != FALSE;
    a.output_channel = flags;
    return Ok;
  });
}

// Profiles are not applied; an enabled one must at least name a file that exists.
Status WINAPI Gdiplus::DllExports::GdipSetImageAttributesOutputChannelColorProfile(GpImageAttributes* attributes, ColorAdjustType type,
                                                              BOOL enable, const WCHAR* profile) {
  if (enable && profile == nullptr) return InvalidParameter;
  return Adjust(attributes, type, [&](ColorAdjust& a) {
    a.output_profile = enable ? std::u16string(profile) : std::u16string();
    return Ok;
  });
}

Status WINAPI Gdiplus::DllExports::GdipSetImageAttributesRemapTable(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                               UINT count, const ColorMap* map) {
  if (enable && (count == 0 || map == nullptr || count > 65536)) return InvalidParameter;
  return Adjust(attributes, type, [&](ColorAdjust& a) {
    // A new table replaces the old one instead of adding to it. There is no separate enable flag:
    // an empty table is what turns remapping off.
    a.remap.clear();
    if (enable) a.remap.assign(map, map + count);
    return Ok;
  });
}

Status WINAPI Gdiplus::DllExports::GdipSetImageAttributesWrapMode(GpImageAttributes* attributes, WrapMode wrap, ARGB color, BOOL) {
  ImageAttributes* held = Live<ImageAttributes>(attributes);
  // Wrap settings belong to the whole object, not to one adjust type, so no type is checked here.
  if (held == nullptr || wrap < WrapModeTile || wrap > WrapModeClamp) return InvalidParameter;
  held->wrap = wrap;
  held->wrap_color = color;
  held->wrap_set = true;
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetImageAttributesAdjustedPalette(GpImageAttributes* attributes, ColorPalette* palette,
                                                    ColorAdjustType type) {
  ImageAttributes* held = Live<ImageAttributes>(attributes);
  if (held == nullptr || palette == nullptr || palette->Count == 0 || palette->Count > 256) return InvalidParameter;
  // Narrower than ValidType: the default type is refused, so the caller has to name a specific
  // one.
  if (type < ColorAdjustTypeBitmap || type >= ColorAdjustTypeCount) return InvalidParameter;
  const ColorAdjust& adjust = held->For(type);
  // Entries are overwritten in place, so a second call adjusts colours that have already been
  // adjusted.
  for (UINT i = 0; i < palette->Count; ++i) palette->Entries[i] = gdiplus::AdjustColor(adjust, palette->Entries[i]);
  return Ok;
}

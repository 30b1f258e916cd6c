// String formats, image attributes and font collections.
#pragma once

#include <cstdint>

#include "gdiplus/gdip_object.h"
#include "gdiplus/image.h"

// Declares wrappers for text layout settings, for colour adjustments applied while images are
// drawn, and for sets of font families. StringFormat and ImageAttributes must be created or cloned
// into before their setters have an object to work on, and both release it when destroyed.
// FontCollection declares neither a create nor a release method. Enum values cross the interface
// as plain 32-bit integers and are cast to the GDI+ types inside.
class FontFamily;

using CharacterRange = Gdiplus::CharacterRange;
using ColorMap = Gdiplus::ColorMap;
using ColorMatrix = Gdiplus::ColorMatrix;

class StringFormat : public GdipObject {
  GDIP_WRAPPER_HANDLE(StringFormat, Gdiplus::GpStringFormat)
 public:
  // Delete is tied to this handle type, so the release has to happen here, before the base part is
  // destroyed.
  ~StringFormat() override { Delete(); }
  bool Delete();
  bool Create(OptionalArg<std::int32_t> flags = {}, OptionalArg<std::int32_t> language = {});
  bool GenericDefault();
  bool GenericTypographic();
  bool Clone(StringFormat& target);
  bool SetFormatFlags(std::int32_t flags);
  std::int32_t GetFormatFlags();
  bool SetAlignment(std::int32_t alignment);
  std::int32_t GetAlignment();
  bool SetLineAlignment(std::int32_t alignment);
  std::int32_t GetLineAlignment();
  bool SetTrimming(std::int32_t trimming);
  std::int32_t GetTrimming();
  bool SetHotkeyPrefix(std::int32_t prefix);
  std::int32_t GetHotkeyPrefix();
  bool SetTabStops(float first_offset, const List<float>& stops);
  std::int32_t GetTabStops(float& first_offset, List<float>& stops);
  bool SetDigitSubstitution(std::int32_t method, OptionalArg<std::int32_t> language = {});
  // Pass null for language when only the method is wanted.
  bool GetDigitSubstitution(std::int32_t& method, std::int32_t* language = nullptr);
  bool SetMeasurableCharacterRanges(const List<CharacterRange>& ranges);
  std::int32_t GetMeasurableCharacterRangeCount();
};

// Settings are kept per adjust type, so a Clear must name the same type as the Set it undoes: a
// gamma set for type 1 survives ClearGamma without a type, which acts on type 0.
class ImageAttributes : public GdipObject {
  GDIP_WRAPPER_HANDLE(ImageAttributes, Gdiplus::GpImageAttributes)
 public:
  ~ImageAttributes() override { Dispose(); }
  bool Dispose();
  bool Create();
  bool Clone(ImageAttributes& target);
  bool SetToIdentity(std::int32_t type);
  bool Reset(OptionalArg<std::int32_t> type = {});
  bool SetThreshold(float threshold, OptionalArg<std::int32_t> type = {});
  bool ClearThreshold(OptionalArg<std::int32_t> type = {});
  bool SetNoOp(OptionalArg<std::int32_t> type = {});
  bool ClearNoOp(OptionalArg<std::int32_t> type = {});
  bool SetGamma(float gamma, OptionalArg<std::int32_t> type = {});
  bool ClearGamma(OptionalArg<std::int32_t> type = {});
  bool SetColorKey(Gdiplus::ARGB low, Gdiplus::ARGB high, OptionalArg<std::int32_t> type = {});
  bool ClearColorKey(OptionalArg<std::int32_t> type = {});
  bool SetOutputChannel(std::int32_t flags, OptionalArg<std::int32_t> type = {});
  bool ClearOutputChannel(OptionalArg<std::int32_t> type = {});
  bool SetOutputChannelColorProfile(const Text& profile, OptionalArg<std::int32_t> type = {});
  bool ClearOutputChannelColorProfile(OptionalArg<std::int32_t> type = {});
  bool SetRemapTable(const List<ColorMap>& map, OptionalArg<std::int32_t> type = {});
  bool ClearRemapTable(OptionalArg<std::int32_t> type = {});
  bool SetWrapMode(std::int32_t wrap, OptionalArg<Gdiplus::ARGB> color = {});
  // The palette is both input and output: its Count limits how many colours can come back, so it
  // must be set beforehand.
  bool GetAdjustedPalette(ColorPalette& palette, OptionalArg<std::int32_t> type = {});
  bool SetColorMatrix(const ColorMatrix& color, const ColorMatrix* gray = nullptr,
                      OptionalArg<std::int32_t> flags = {}, OptionalArg<std::int32_t> type = {});
  bool ClearColorMatrix(OptionalArg<std::int32_t> type = {});
};

class FontCollection : public GdipObject {
  GDIP_WRAPPER_HANDLE(FontCollection, Gdiplus::GpFontCollection)
 public:
  std::int32_t GetFamilyCount();
  std::int32_t GetFamilies(std::int32_t sought, List<FontFamily>& families);
};

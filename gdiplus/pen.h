// Pens, solid brushes, fonts and font families.
#pragma once

#include <cstdint>

#include "gdiplus/gdip_object.h"

// Declares owning wrappers for GDI+ pens, solid brushes and fonts, and a non-owning one for font
// families. An object gets its handle from one of its create methods or as the target of another
// object's Clone, and its getters and setters then work on that handle. Pen, SolidBrush and Font
// release the handle in their destructors. Brushes, caps and matrices arrive as plain GdipObject
// references, so the compiler does not check that the right kind is passed; that is up to the
// caller.
class FontCollection;
class Graphics;

class Pen : public GdipObject {
  GDIP_WRAPPER_HANDLE(Pen, Gdiplus::GpPen)
 public:
  // Delete is called here and not left to the base class, because GDI+ has a separate delete
  // function for each kind of object and a base destructor can no longer reach the derived class.
  ~Pen() override { Delete(); }
  bool Delete();
  bool Create(Gdiplus::ARGB color, float width, OptionalArg<std::int32_t> unit = {});
  bool CreateFromBrush(const GdipObject& brush, float width, OptionalArg<std::int32_t> unit = {});
  bool Clone(Pen& target);
  float GetWidth();
  bool SetWidth(float width);
  std::int32_t GetUnit();
  bool SetUnit(double unit);
  // Sets three caps in one call; the dash cap shapes the ends of the dashes inside the line, not
  // the ends of the line itself.
  bool SetLineCap(std::int32_t start, std::int32_t end, std::int32_t dash);
  bool SetLineCapDuplicate(std::int32_t start, std::int32_t end, std::int32_t dash);
  bool SetStartCap(std::int32_t cap);
  bool SetEndCap(std::int32_t cap);
  bool SetDashCap(std::int32_t cap);
  std::int32_t GetStartCap();
  std::int32_t GetEndCap();
  std::int32_t GetDashCap();
  std::int32_t GetDashCapDuplicate();
  bool SetLineJoin(std::int32_t join);
  std::int32_t GetLineJoin();
  bool SetCustomStartCap(const GdipObject& cap);
  bool GetCustomStartCap(GdipObject& target);
  bool SetCustomEndCap(const GdipObject& cap);
  bool GetCustomEndCap(GdipObject& target);
  bool SetMiterLimit(float limit);
  float GetMiterLimit();
  bool SetMode(std::int32_t alignment);
  std::int32_t GetMode();
  bool SetTransform(const GdipObject& matrix);
  // The matrix comes in as a const reference, unlike the target of GetBrush, so it must already
  // hold a matrix for the result to be written into.
  bool GetTransform(const GdipObject& matrix);
  bool ResetTransform();
  bool MultiplyTransform(const GdipObject& matrix, OptionalArg<std::int32_t> order = {});
  bool RotateTransform(float angle, OptionalArg<std::int32_t> order = {});
  bool ScaleTransform(float sx, float sy, OptionalArg<std::int32_t> order = {});
  bool TranslateTransform(float dx, float dy, OptionalArg<std::int32_t> order = {});
  Gdiplus::ARGB GetColor();
  bool SetColor(Gdiplus::ARGB color);
  bool SetBrush(const GdipObject& brush);
  bool GetBrush(GdipObject& target);
  std::int32_t GetFillType();
  bool SetDashStyle(std::int32_t style);
  std::int32_t GetDashStyle();
  float GetDashOffset();
  bool SetDashOffset(float offset);
  std::int32_t GetDashArray(List<float>& dashes);
  bool SetDashArray(const List<float>& dashes);
  bool SetCompoundArray(const List<float>& values);
  std::int32_t GetCompoundArray(List<float>& values);
};

class SolidBrush : public GdipObject {
  GDIP_WRAPPER_HANDLE(SolidBrush, Gdiplus::GpBrush)
 public:
  ~SolidBrush() override { Delete(); }
  // Keeps a second, typed view of each handle set, because GDI+ declares the solid colour calls on
  // GpSolidFill and the general brush calls on GpBrush.
  void OnHandleSet(void* handle) override { SolidFillHandle = static_cast<Gdiplus::GpSolidFill*>(handle); }
  bool Delete();
  bool Clone(SolidBrush& target);
  std::int32_t GetType();
  bool Create(Gdiplus::ARGB color);
  bool SetColor(Gdiplus::ARGB color);
  Gdiplus::ARGB GetColor();

  // Names the same GDI+ object as the brush handle, so it must not be released separately.
  Gdiplus::GpSolidFill* SolidFillHandle = nullptr;
};

class FontFamily : public GdipObject {
  GDIP_WRAPPER_HANDLE(FontFamily, Gdiplus::GpFontFamily)
 public:
  // Destroying a family leaves it alive: only Delete releases it.
  bool Delete();
  bool CreateFromName(const Text& name, const FontCollection* collection = nullptr);
  bool GenericSansSerif();
  bool GenericSerif();
  bool GenericMonospace();
  bool Clone(FontFamily& target);
  Text GetFamilyName();
  bool IsStyleAvailable(std::int32_t style);
  std::uint16_t GetEmHeight(std::int32_t style);
  std::uint16_t GetCellAscent(std::int32_t style);
  std::uint16_t GetCellDescent(std::int32_t style);
  std::uint16_t GetLineSpacing(std::int32_t style);
};

class Font : public GdipObject {
  GDIP_WRAPPER_HANDLE(Font, Gdiplus::GpFont)
 public:
  // Releases the font but not the family it was created from, which has its own handle.
  ~Font() override { Delete(); }
  bool Delete();
  bool Create(const FontFamily& family, float size, OptionalArg<std::int32_t> style = {},
              OptionalArg<std::int32_t> unit = {});
  bool CreateDefaultGui();
  bool CreateByName(const Text& name, float size, OptionalArg<std::int32_t> style = {},
                    OptionalArg<std::int32_t> unit = {});
  bool CreateFromDC(HDC dc);
  bool CreateFromHFont(HDC dc, HFONT font);
  bool CreateFromLogFont(HDC dc, const LOGFONTA* record);
  bool Clone(Font& target);
  bool GetFamily(FontFamily& target);
  std::int32_t GetStyle();
  float GetSize();
  std::int32_t GetUnit();
  float GetHeight(const Graphics* graphics = nullptr);
  float GetHeightGivenDPI(float dpi);
  bool GetLogFontA(const Graphics& graphics, LOGFONTA* record);
};

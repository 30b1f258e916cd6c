// One GDI+ image, with the stream it was loaded from.
#pragma once

#include <cstdint>

#include "gdiplus/encoders.h"
#include "gdiplus/gdip_object.h"
#include "gdiplus/memory_stream.h"

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case, as StringFromGUID2 writes it.
Text GuidToText(const ByteSet& guid);
// Always 16 bytes: zeros for a text that is not a GUID.
ByteSet TextToGuid(const Text& text);

struct PropertyItem {
  std::uint32_t Id = 0;
  std::uint32_t Length = 0;
  std::int32_t Type = 0;
  ByteSet Value;
};

struct ColorPalette {
  std::uint32_t Flags = 0;
  std::uint32_t Count = 0;
  List<Gdiplus::ARGB> Entries;
};

struct ImageDimension {
  float Width = 0;
  float Height = 0;
};

class Image : public GdipObject {
 public:
  Image() = default;
  // A copy is an empty Image with an empty ByteStream (see GdipObject).
  Image(const Image& other) : GdipObject(other) {}
  Image& operator=(const Image&) = delete;
  Image(Image&& other) noexcept;
  ~Image() override;

  void SetTypedHandle(void* handle) override { TypedHandle = static_cast<Gdiplus::GpImage*>(handle); }

  bool Dispose();
  bool LoadFromFile(const Text& path, OptionalArg<bool> use_icm = {});
  bool LoadFromBytes(const ByteSet& bytes, OptionalArg<bool> use_icm = {});
  bool Clone(Image& target);
  // The format defaults to the image's own; no encoder for it fails before any GDI+ call.
  bool SaveToFile(const Text& path, OptionalArg<Text> format = {}, const EncoderParameterSet* parameters = nullptr);
  ByteSet SaveToBytes(OptionalArg<Text> format = {}, const EncoderParameterSet* parameters = nullptr);
  bool SaveAdd(const EncoderParameterSet& parameters);
  bool SaveAddImage(const Image& image, const EncoderParameterSet& parameters);
  bool GetEncoderParameterList(const Text& format, EncoderParameterSet& parameters);
  Text GetRawFormat();
  Gdiplus::RectF GetBounds(std::int32_t& unit);
  ImageDimension GetDimension();
  std::int32_t GetType();
  std::uint32_t GetWidth();
  std::uint32_t GetHeight();
  float GetHorizontalResolution();
  float GetVerticalResolution();
  std::uint32_t GetFlags();
  std::int32_t GetPixelFormat();
  bool GetThumbnail(std::uint32_t width, std::uint32_t height, Image& target);
  std::uint32_t GetFrameCount(const Text& dimension);
  bool GetFrameDimensions(List<Text>& dimensions);
  bool SelectActiveFrame(const Text& dimension, std::uint32_t index);
  bool GetFrameDelays(List<std::int32_t>& delays);
  bool GetPropertyItem(std::uint32_t id, PropertyItem& item);
  bool SetPropertyItem(const PropertyItem& item);
  bool RemovePropertyItem(std::uint32_t id);
  std::uint32_t GetPropertyIdList(List<std::uint32_t>& ids);
  bool RotateFlip(std::int32_t type);
  bool GetPalette(ColorPalette& palette);
  bool SetPalette(const ColorPalette& palette);

  Gdiplus::GpImage* TypedHandle = nullptr;
  MemoryStream ByteStream;
};

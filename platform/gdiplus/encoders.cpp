// The encoders GDI+ offers and saving images through them.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/gdiplus/gdiplus_objects.h"
#include "platform/gdiplus/image_encode.h"

const GUID EncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
const GUID EncoderCompression = {0xe09d739d, 0xccd4, 0x44ee, {0x8e, 0xba, 0x3f, 0xbf, 0x8b, 0xe4, 0xfc, 0x58}};
const GUID EncoderColorDepth = {0x66087055, 0xad66, 0x4c7c, {0x9a, 0x18, 0x38, 0xa2, 0x31, 0x0b, 0x83, 0x37}};
const GUID EncoderSaveFlag = {0x292266fc, 0xac40, 0x47bf, {0x8c, 0xfc, 0xa8, 0x5b, 0x89, 0xa6, 0x55, 0xde}};

using gdiplus::Image;
using gdiplus::Live;
using gdiplus_encode::Bytes;

namespace {

enum class Format { Bmp, Jpeg, Gif, Tiff, Png };

// One row per encoder. The text pointers refer to string literals and raw_format to a GUID
// constant, so a row owns nothing but its signature bytes. clsid_first is the part of the CLSID
// that tells the rows apart.
struct Codec {
  Format format;
  std::uint32_t clsid_first;
  const GUID* raw_format;
  const char16_t* name;
  const char16_t* description;
  const char16_t* extensions;
  const char16_t* mime;
  std::vector<std::uint8_t> signature;
};

// Puts the row's first field in front of a tail that all the encoders share, so two rows must
// never carry the same clsid_first or CodecFor would find just the earlier one.
CLSID ClsidOf(const Codec& codec) {
  return CLSID{codec.clsid_first, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
}

// The table is built on the first call and lives until the program ends, so callers may keep
// references and pointers into it. Its order is the order in which GdipGetImageEncoders lists the
// encoders.
const std::vector<Codec>& Codecs() {
  static const std::vector<Codec> codecs = {
      {Format::Bmp, 0x557cf400, &ImageFormatBMP, u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp",
       {'B', 'M'}},
      {Format::Jpeg, 0x557cf401, &ImageFormatJPEG, u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF",
       u"image/jpeg", {0xff, 0xd8}},
      {Format::Gif, 0x557cf402, &ImageFormatGIF, u"Built-in GIF Codec", u"GIF", u"*.GIF", u"image/gif",
       {'G', 'I', 'F', '8'}},
      {Format::Tiff, 0x557cf405, &ImageFormatTIFF, u"Built-in TIFF Codec", u"TIFF", u"*.TIF;*.TIFF", u"image/tiff",
       {'I', 'I'}},
      {Format::Png, 0x557cf406, &ImageFormatPNG, u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png",
       {0x89, 'P', 'N', 'G'}},
  };
  return codecs;
}

// Gives nullptr both for a null CLSID and for one that matches no row. Callers that must tell
// these apart check the pointer themselves.
const Codec* CodecFor(const CLSID* clsid) {
  if (clsid == nullptr) return nullptr;
  for (const Codec& codec : Codecs())
    if (ClsidOf(codec) == *clsid) return &codec;
  return nullptr;
}

// Bytes a UTF-16 text takes with its terminator: "BMP" needs (3 + 1) * 2 = 8.
std::size_t TextBytes(const char16_t* text) { return (std::char_traits<char16_t>::length(text) + 1) * 2; }

// The first value of a parameter of `category` and type Long, if given.
bool LongParameter(const EncoderParameters* parameters, const GUID& category, ULONG* value) {
  // On every false return *value is left alone, so a caller can preset its default and ignore the
  // result, as Encode does for the quality.
  if (parameters == nullptr) return false;
  // The walk ends after 64 entries whatever Count claims, which bounds the reading when Count
  // holds a wild number.
  for (UINT i = 0; i < parameters->Count && i < 64; ++i) {
    const EncoderParameter& p = parameters->Parameter[i];
    // A range is accepted as well as a plain Long; its first value, the lower bound, is then the
    // one taken.
    if (p.Guid == category && p.NumberOfValues >= 1 && p.Value != nullptr &&
        (p.Type == EncoderParameterValueTypeLong || p.Type == EncoderParameterValueTypeLongRange)) {
      // Value is an untyped pointer, so the bytes are copied rather than read through a cast that
      // would assume alignment.
      std::memcpy(value, p.Value, sizeof *value);
      return true;
    }
  }
  return false;
}

// TIFF takes the whole page list and the other formats only its first page, so pages must hold at
// least one entry.
bool Encode(const Codec& codec, const std::vector<gdiplus_encode::Page>& pages, const EncoderParameters* parameters,
            Bytes& out) {
  switch (codec.format) {
    case Format::Bmp: return gdiplus_encode::EncodeBmp(pages.front(), out);
    case Format::Gif: return gdiplus_encode::EncodeGif(pages.front(), out);
    case Format::Png: return gdiplus_encode::EncodePng(pages.front(), out);
    case Format::Tiff: return gdiplus_encode::EncodeTiff(pages, out);
    case Format::Jpeg: {
      // This default stands when the caller passes no quality parameter.
      ULONG quality = 75;
      LongParameter(parameters, EncoderQuality, &quality);
      // The cap is applied while the value is still unsigned, so a huge number becomes 100 instead
      // of turning negative in the cast to int. A quality of 250 is encoded as 100.
      return gdiplus_encode::EncodeJpeg(pages.front(), static_cast<int>(std::min<ULONG>(quality, 100)), out);
    }
  }
  return false;
}

Status WriteToStream(IStream* stream, const Bytes& bytes) {
  ULONG written = 0;
  // With nothing to write the stream is not called at all and the result is still Ok.
  if (bytes.empty()) return Ok;
  // A short write counts as a failure even when the call itself succeeds. The comparison also
  // catches a size that does not fit in ULONG, since written could then never equal it.
  if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size())
    return Win32Error;
  return Ok;
}

Status WriteToFile(const std::string& path, const Bytes& bytes) {
  // Opening with trunc discards what the file held before, so this is called only once the encoded
  // bytes are ready.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return Win32Error;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file ? Ok : Win32Error;
}

// A held copy of the image's pixels as they are now, for a multi-page save.
Image::SavedPage PageOf(Image& image) {
  // Takes a reference on the surface that the holder must give back: AddPage does so for a page it
  // does not keep, FlushPending for the pages it has written.
  return {cairo_surface_reference(image.Surface()), image.decoded.frames[image.active_frame].straight};
}

// Borrows the surface and the pixel data without taking a reference, so the result is good only
// while the image stays alive and unchanged. That suits a save which finishes encoding before it
// returns.
gdiplus_encode::Page EncodingPage(Image& image) {
  return {image.Surface(), &image.decoded.frames[image.active_frame].straight};
}

// Saves now, or starts a multi-page TIFF that GdipSaveAdd fills and its Flush writes.
Status Save(Image& image, const CLSID* clsid, const EncoderParameters* parameters, IStream* stream,
            const std::string& path) {
  const Codec* codec = CodecFor(clsid);
  if (codec == nullptr) return FileNotFound;  // no such encoder
  ULONG flag = 0;
  // Only TIFF can start a multi-page save. For another format the flag is not looked at and the
  // image is saved at once.
  if (codec->format == Format::Tiff && LongParameter(parameters, EncoderSaveFlag, &flag) &&
      flag == EncoderValueMultiFrame) {
    // A new multi-page save replaces one that was started on this image and not yet flushed.
    image.pending_save.reset();
    auto pending = std::make_unique<Image::PendingSave>();
    // The stream is used again in FlushPending, long after this call has returned, so the pending
    // save holds its own reference until then.
    if (stream) stream->AddRef();
    pending->stream = stream;
    pending->path = path;
    // The image itself is page one, so the first GdipSaveAdd contributes page two. Nothing reaches
    // the stream or file yet.
    pending->pages.push_back(PageOf(image));
    image.pending_save = std::move(pending);
    return Ok;
  }
  Bytes bytes;
  // Encoding finishes in memory before the destination is touched, so a failure here leaves an
  // existing file as it was.
  if (!Encode(*codec, {EncodingPage(image)}, parameters, bytes)) return GenericError;
  return stream ? WriteToStream(stream, bytes) : WriteToFile(path, bytes);
}

Status FlushPending(Image& image) {
  // Needs a pending save, which AddPage has checked. Moving it out first ends the multi-page save
  // whatever happens below, so a later add gets WrongState until a new save is started.
  auto pending = std::move(image.pending_save);
  Bytes bytes;
  std::vector<gdiplus_encode::Page> pages;
  // These entries point into pending->pages, so that list must not change before EncodeTiff has
  // run.
  for (const Image::SavedPage& page : pending->pages) pages.emplace_back(page.surface, &page.straight);
  bool encoded = gdiplus_encode::EncodeTiff(pages, bytes);
  Status status = !encoded ? GenericError : pending->stream ? WriteToStream(pending->stream, bytes)
                                                            : WriteToFile(pending->path, bytes);
  // The stream and surface references are dropped only after encoding and writing, and on failure
  // as well as on success.
  if (pending->stream) pending->stream->Release();
  for (Image::SavedPage& page : pending->pages) cairo_surface_destroy(page.surface);
  return status;
}

// Takes over the page's surface reference: it either moves into the pending list or is dropped
// here, so callers need no cleanup on any result.
Status AddPage(Image& target, Image::SavedPage page, const EncoderParameters* parameters) {
  ULONG flag = 0;
  Status status = Ok;
  // A missing save flag is reported as WrongState, just like a missing pending save;
  // InvalidParameter is kept for a flag with an unsupported value.
  if (!target.pending_save || !LongParameter(parameters, EncoderSaveFlag, &flag)) status = WrongState;
  else if (flag != EncoderValueFlush && flag != EncoderValueFrameDimensionPage) status = InvalidParameter;
  // A flush adds no page, so the one passed along is let go. Saving with MultiFrame, adding one
  // page and then flushing writes two pages, not three.
  if (status != Ok || flag == EncoderValueFlush) {
    cairo_surface_destroy(page.surface);
    return status == Ok ? FlushPending(target) : status;
  }
  target.pending_save->pages.push_back(std::move(page));
  return Ok;
}

}  // namespace


Status WINAPI Gdiplus::DllExports::GdipGetImageEncodersSize(UINT* count, UINT* size) {
  if (count == nullptr || size == nullptr) return InvalidParameter;
  std::size_t total = 0;
  // The signature counts twice because a mask of equal length follows the pattern. The BMP row
  // adds 38 + 8 + 36 + 20 bytes of text and 2 * 2 of signature, 106 in all, besides its
  // ImageCodecInfo. This sum must match what GdipGetImageEncoders lays out.
  for (const Codec& codec : Codecs())
    total += sizeof(ImageCodecInfo) + TextBytes(codec.name) + TextBytes(codec.description) +
             TextBytes(codec.extensions) + TextBytes(codec.mime) + 2 * codec.signature.size();
  *count = static_cast<UINT>(Codecs().size());
  *size = static_cast<UINT>(total);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) {
  UINT want_count = 0, want_size = 0;
  GdipGetImageEncodersSize(&want_count, &want_size);
  // The count must match exactly, while a larger buffer than needed is accepted.
  if (encoders == nullptr || count != want_count || size < want_size) return InvalidParameter;
  // Texts and signatures go behind the array in the caller's single buffer, so the pointers in the
  // entries stay valid just as long as that buffer.
  auto* tail = reinterpret_cast<std::uint8_t*>(encoders + count);
  // Copies a block to the tail, moves the tail past it and returns where the block landed. A row
  // uses an even number of bytes in total, which keeps the next row's UTF-16 text on an even
  // offset.
  auto place = [&tail](const void* data, std::size_t bytes) {
    std::memcpy(tail, data, bytes);
    const std::uint8_t* at = tail;
    tail += bytes;
    return at;
  };
  for (UINT i = 0; i < count; ++i) {
    const Codec& codec = Codecs()[i];
    ImageCodecInfo& info = encoders[i];
    info.Clsid = ClsidOf(codec);
    info.FormatID = *codec.raw_format;
    info.CodecName = reinterpret_cast<const WCHAR*>(place(codec.name, TextBytes(codec.name)));
    info.DllName = nullptr;
    info.FormatDescription = reinterpret_cast<const WCHAR*>(place(codec.description, TextBytes(codec.description)));
    info.FilenameExtension = reinterpret_cast<const WCHAR*>(place(codec.extensions, TextBytes(codec.extensions)));
    info.MimeType = reinterpret_cast<const WCHAR*>(place(codec.mime, TextBytes(codec.mime)));
    info.Flags = ImageCodecFlagsEncoder | ImageCodecFlagsSupportBitmap | ImageCodecFlagsBuiltin;
    info.Version = 1;
    info.SigCount = 1;
    info.SigSize = static_cast<DWORD>(codec.signature.size());
    info.SigPattern = place(codec.signature.data(), codec.signature.size());
    // With all mask bits set, each bit of the pattern has to match.
    std::vector<std::uint8_t> mask(codec.signature.size(), 0xff);
    info.SigMask = place(mask.data(), mask.size());
  }
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* encoder,
                                                       const EncoderParameters* parameters) {
  Image* held = Live<Image>(image);
  if (held == nullptr || filename == nullptr || encoder == nullptr) return InvalidParameter;
  // A null stream is what makes Save write to the path.
  return Save(*held, encoder, parameters, nullptr, codepage::Utf16ToUtf8(std::u16string(filename)));
}

Status WINAPI Gdiplus::DllExports::GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder,
                                                         const EncoderParameters* parameters) {
  Image* held = Live<Image>(image);
  if (held == nullptr || stream == nullptr || encoder == nullptr) return InvalidParameter;
  // The path goes unused because a stream is given.
  return Save(*held, encoder, parameters, stream, "");
}

Status WINAPI Gdiplus::DllExports::GdipSaveAdd(GpImage* image, const EncoderParameters* parameters) {
  Image* held = Live<Image>(image);
  if (held == nullptr || parameters == nullptr) return InvalidParameter;
  // The page is the image's own active frame, so the caller changes the frame or its content
  // between calls.
  return AddPage(*held, PageOf(*held), parameters);
}

Status WINAPI Gdiplus::DllExports::GdipSaveAddImage(GpImage* image, GpImage* new_image,
                                                    const EncoderParameters* parameters) {
  Image* held = Live<Image>(image);
  Image* page = Live<Image>(new_image);
  if (held == nullptr || page == nullptr || parameters == nullptr) return InvalidParameter;
  // The pending save belongs to the first image; the second only lends its active frame as a page.
  return AddPage(*held, PageOf(*page), parameters);
}

namespace {

// The parameters an encoder takes, as values laid out after the block.
struct Offered {
  const GUID* category;
  ULONG type;
  // For a range these are pairs of lower and upper bound, otherwise single values.
  std::vector<ULONG> values;
};

// An empty result means the encoder has no parameters to list, which the size query reports as
// NotImplemented.
std::vector<Offered> OfferedBy(const Codec& codec) {
  switch (codec.format) {
    // The bounds agree with the cap that Encode puts on the quality.
    case Format::Jpeg: return {{&EncoderQuality, EncoderParameterValueTypeLongRange, {0, 100}}};
    case Format::Tiff:
      return {{&EncoderCompression, EncoderParameterValueTypeLong, {EncoderValueCompressionLZW, EncoderValueCompressionNone}},
              {&EncoderColorDepth, EncoderParameterValueTypeLong, {32}},
              {&EncoderSaveFlag, EncoderParameterValueTypeLong, {EncoderValueMultiFrame}}};
    default: return {};
  }
}

std::size_t ListSize(const std::vector<Offered>& offered) {
  // Room for at least one entry is counted, as the EncoderParameters type itself has one. JPEG
  // needs one entry plus 2 * 4 bytes of values, TIFF three entries plus 4 * 4.
  std::size_t size = offsetof(EncoderParameters, Parameter) + sizeof(EncoderParameter) * std::max<std::size_t>(offered.size(), 1);
  for (const Offered& o : offered) size += 4 * o.values.size();
  return size;
}

}  // namespace

Status WINAPI Gdiplus::DllExports::GdipGetEncoderParameterListSize(GpImage* image, const CLSID* encoder, UINT* size) {
  // Looking up before the null check is harmless, since CodecFor answers a null CLSID with
  // nullptr.
  const Codec* codec = CodecFor(encoder);
  if (Live<Image>(image) == nullptr || size == nullptr || encoder == nullptr) return InvalidParameter;
  if (codec == nullptr) return FileNotFound;
  std::vector<Offered> offered = OfferedBy(*codec);
  if (offered.empty()) return NotImplemented;
  *size = static_cast<UINT>(ListSize(offered));
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipGetEncoderParameterList(GpImage* image, const CLSID* encoder, UINT size,
                                                               EncoderParameters* buffer) {
  UINT needed = 0;
  Status status = GdipGetEncoderParameterListSize(image, encoder, &needed);
  // Past this point the encoder is known to exist and to offer something, so the CodecFor result
  // below can be dereferenced and the list is not empty.
  if (status != Ok) return status;
  if (buffer == nullptr || size < needed) return InvalidParameter;
  std::vector<Offered> offered = OfferedBy(*CodecFor(encoder));
  buffer->Count = static_cast<UINT>(offered.size());
  // Values start right behind the last entry, the layout ListSize measured.
  auto* values = reinterpret_cast<std::uint8_t*>(buffer) + offsetof(EncoderParameters, Parameter) +
                 sizeof(EncoderParameter) * offered.size();
  for (std::size_t i = 0; i < offered.size(); ++i) {
    EncoderParameter& p = buffer->Parameter[i];
    p.Guid = *offered[i].category;
    p.Type = offered[i].type;
    // A range counts as one value though it stores two numbers: {0, 100} gives 1, while the two
    // TIFF compressions give 2.
    p.NumberOfValues = static_cast<ULONG>(offered[i].type == EncoderParameterValueTypeLongRange
                                              ? offered[i].values.size() / 2
                                              : offered[i].values.size());
    // The pointer leads into this same buffer, so a bytewise copy of the list would still refer to
    // the original.
    p.Value = values;
    std::memcpy(values, offered[i].values.data(), 4 * offered[i].values.size());
    values += 4 * offered[i].values.size();
  }
  return Ok;
}

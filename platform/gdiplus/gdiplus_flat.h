// The GDI+ flat API: start-up, images, graphics, pens, brushes, fonts, string formats,
// image attributes and matrices. Names, types and constants follow the SDK's flat API;
// handles are checked, so a null or stale handle gives InvalidParameter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ole/ole.h"
#include "platform/win32/win32.h"

// Encoder parameter categories.
extern const GUID EncoderQuality;
// The value passed under this category is one of the EncoderValueCompression numbers, so a TIFF
// save asks for LZW with a ULONG of 2 and for no compression with 6.
extern const GUID EncoderCompression;
extern const GUID EncoderColorDepth;
// Carries the multi-frame protocol: its value is EncoderValueMultiFrame on the first save,
// EncoderValueFrameDimensionPage when a page is added, and EncoderValueFlush to finish.
extern const GUID EncoderSaveFlag;

// Raw formats and frame dimensions.
extern const GUID ImageFormatUndefined;
// In GDI+ this is the raw format of a bitmap built in memory rather than decoded from a file, so
// code that picks an encoder from GdipGetImageRawFormat has to map it to a real file format first.
extern const GUID ImageFormatMemoryBMP;
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatEMF;
extern const GUID ImageFormatWMF;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatPNG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatTIFF;
extern const GUID ImageFormatEXIF;
extern const GUID ImageFormatIcon;
// Animation frames are counted and selected under this dimension, while the pages of a multi-page
// TIFF go under FrameDimensionPage. Asking with the wrong one doesn't address the frames meant, so
// take the GUID from GdipImageGetFrameDimensionsList.
extern const GUID FrameDimensionTime;
extern const GUID FrameDimensionResolution;
extern const GUID FrameDimensionPage;

// Sized integers of the SDK's base headers that the flat API uses.
using UINT32 = std::uint32_t;
using UINT16 = std::uint16_t;
#ifndef VOID
// The guard sees macros and not typedefs: if a base header already defines VOID as a macro that
// definition stays, but a typedef of that name would be replaced in the text from here on.
#define VOID void
#endif

// Types live in Gdiplus and the functions in Gdiplus::DllExports, as the SDK has them,
// so that the program's own wrapper classes may take the same plain names.
namespace Gdiplus {

// The enum is unscoped, so short names such as Ok and Aborted land directly in Gdiplus. Success is
// zero, which means a plain truth test on a Status is true for failure, not for success.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  // Belongs to the calls that come in pairs, where one reports a size and the next fills a buffer
  // of that size. Data changed between the two calls makes the earlier size stale.
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
  ProfileNotFound = 21
};
using GpStatus = Status;

using ARGB = DWORD;
using REAL = float;
using PROPID = ULONG;
using PixelFormat = INT;
using GraphicsState = UINT;
using GraphicsContainer = UINT;
using LANGID = WORD;

// Opaque objects of the flat API.
struct GpGraphics;
// The object types are declared but incomplete here, so the compiler knows no relation between
// them. A GpBitmap* or GpMetafile* needs an explicit cast before it can go to a function that
// takes GpImage*, such as GdipDisposeImage.
struct GpImage;
struct GpBitmap;
struct GpPen;
struct GpBrush;
// As with images, a solid fill is a kind of brush in GDI+, but that isn't visible to the compiler
// here; cast to GpBrush* to draw with it or to pass it to GdipDeleteBrush.
struct GpSolidFill;
struct GpFont;
struct GpFontFamily;
struct GpFontCollection;
struct GpStringFormat;
struct GpImageAttributes;
struct GpMatrix;
struct GpCustomLineCap;
struct GpPath;
struct GpRegion;
struct GpCachedBitmap;
struct GpMetafile;

// Physical units turn into pixels through the resolution: a point is 1/72 inch, a document unit
// 1/300 inch and an inch is 25.4 millimetres. At 96 dpi, 12 points are 12 * 96 / 72 = 16 pixels.
// UnitWorld and UnitPixel don't depend on the resolution in this way.
enum GpUnit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6
};
using Unit = GpUnit;

// The -1 member keeps zero free for the default, so a zero-initialised setting means Default and
// not Invalid.
enum SmoothingMode {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  SmoothingModeAntiAlias8x8 = 5
};
// Decides where pixel centres lie. With None they have whole-number coordinates, so pixel 0 spans
// -0.5 to 0.5; with Half they lie midway, so pixel 0 spans 0 to 1. Changing the mode can therefore
// shift shapes and scaled images by half a pixel.
enum PixelOffsetMode {
  PixelOffsetModeInvalid = -1,
  PixelOffsetModeDefault = 0,
  PixelOffsetModeHighSpeed = 1,
  PixelOffsetModeHighQuality = 2,
  PixelOffsetModeNone = 3,
  PixelOffsetModeHalf = 4
};
// Values 0 to 2 ask for a quality level and leave the filter to the library; values 3 to 7 name a
// particular filter.
enum InterpolationMode {
  InterpolationModeInvalid = -1,
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7
};
// The GridFit members hint glyphs to the pixel grid, which sharpens stems but changes advances
// with size. Text measured under one hint may not fit when drawn under another, so set the hint
// before measuring as well as before drawing.
enum TextRenderingHint {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5
};
// SourceOver blends by the source's alpha, while SourceCopy overwrites the destination, alpha
// included. Under SourceCopy a fully transparent colour therefore erases what was there instead of
// leaving it as it was.
enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
enum CompositingQuality {
  CompositingQualityInvalid = -1,
  CompositingQualityDefault = 0,
  CompositingQualityHighSpeed = 1,
  CompositingQualityHighQuality = 2,
  CompositingQualityGammaCorrected = 3,
  CompositingQualityAssumeLinear = 4
};
// GDI+ multiplies row vectors, so Prepend applies the new operation before the existing transform
// and Append after it. With a translation of 10 in place, adding a scale of 2 takes x = 5 to 5 * 2
// + 10 = 20 with Prepend and to (5 + 10) * 2 = 30 with Append.
enum GpMatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
using MatrixOrder = GpMatrixOrder;
// Alternate fills where a ray crosses the outline an odd number of times; Winding fills where the
// signed crossings don't cancel out. Two nested squares drawn in the same direction leave a hole
// under Alternate (2 crossings) and are solid under Winding (count 2).
enum GpFillMode { FillModeAlternate = 0, FillModeWinding = 1 };
using FillMode = GpFillMode;
// Points go from world to page through the world transform, then from page to device through the
// page unit and page scale. GdipTransformPoints takes a pair of these and can go either way.
enum GpCoordinateSpace { CoordinateSpaceWorld = 0, CoordinateSpacePage = 1, CoordinateSpaceDevice = 2 };
using CoordinateSpace = GpCoordinateSpace;
// The existing area is the left operand. With an existing span of 0 to 10 and a new one of 5 to
// 15, Intersect gives 5 to 10, Union 0 to 15, Xor 0 to 5 plus 10 to 15, Exclude 0 to 5 and
// Complement 10 to 15. Exclude and Complement are thus the same subtraction with the operands
// swapped.
enum CombineMode {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5
};
// Anchor caps carry the bit 0x10, so a round anchor is 0x10 + 2 = 0x12, beside the plain round cap
// 2. An anchor is wider than the line, whereas the plain caps keep to the line's width.
enum GpLineCap {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineCapNoAnchor = 0x10,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14,
  LineCapCustom = 0xff
};
using LineCap = GpLineCap;
// The values equal those of the matching line caps, which is why 1, the square cap, is skipped.
// Don't treat them as a dense 0 to 2 range when indexing a table.
enum GpDashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
using DashCap = GpDashCap;
// Miter and MiterClipped differ once the corner is too sharp for the pen's miter limit: the first
// cuts the point off at the limit, the second falls back to a bevel.
enum GpLineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
using LineJoin = GpLineJoin;
// Custom stands for a pattern given by GdipSetPenDashArray. Dash lengths are multiples of the pen
// width, so the pattern 3, 1 on a pen 2 wide draws 6 and skips 2.
enum GpDashStyle {
  DashStyleSolid = 0,
  DashStyleDash = 1,
  DashStyleDot = 2,
  DashStyleDashDot = 3,
  DashStyleDashDotDot = 4,
  DashStyleCustom = 5
};
using DashStyle = GpDashStyle;
enum GpPenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };
using PenAlignment = GpPenAlignment;
// Values 0 to 4 equal those of GpBrushType, so the fill of a pen made from a brush can be compared
// with that brush's type by number; -1 has no counterpart there.
enum GpPenType {
  PenTypeSolidColor = 0,
  PenTypeHatchFill = 1,
  PenTypeTextureFill = 2,
  PenTypePathGradient = 3,
  PenTypeLinearGradient = 4,
  PenTypeUnknown = -1
};
using PenType = GpPenType;
enum GpBrushType {
  BrushTypeSolidColor = 0,
  BrushTypeHatchFill = 1,
  BrushTypeTextureFill = 2,
  BrushTypePathGradient = 3,
  BrushTypeLinearGradient = 4
};
using BrushType = GpBrushType;
// These are bits: BoldItalic is 1 | 2 = 3, and bold underlined text is 1 | 4 = 5. The font
// functions take the style as INT, so a combination passes without a cast back to the enum.
enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8
};
// Near and Far follow the reading direction instead of naming a side: Near is the left edge for
// left-to-right text and the right edge once StringFormatFlagsDirectionRightToLeft is set.
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
// Applies when text doesn't fit its layout rectangle. EllipsisPath cuts from the middle, which
// keeps the last part of a file path readable; the other ellipsis modes cut at the end.
enum StringTrimming {
  StringTrimmingNone = 0,
  StringTrimmingCharacter = 1,
  StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3,
  StringTrimmingEllipsisWord = 4,
  StringTrimmingEllipsisPath = 5
};
enum StringDigitSubstitute {
  StringDigitSubstituteUser = 0,
  StringDigitSubstituteNone = 1,
  StringDigitSubstituteNational = 2,
  StringDigitSubstituteTraditional = 3
};
// Governs the ampersand: for "&File", None draws it literally, Show drops it and underlines the F,
// and Hide drops it without the underline. Use None for user data, or ampersands in it disappear.
enum HotkeyPrefix { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };
// Independent bits, passed as INT. GdipSetStringFormatFlags takes the whole set, so to add one
// flag read the present flags, OR the new bit in and set the result; passing the bit alone loses
// the others.
enum StringFormatFlags {
  StringFormatFlagsDirectionRightToLeft = 0x0001,
  StringFormatFlagsDirectionVertical = 0x0002,
  StringFormatFlagsNoFitBlackBox = 0x0004,
  StringFormatFlagsDisplayFormatControl = 0x0020,
  StringFormatFlagsNoFontFallback = 0x0400,
  // By default, measured widths leave out spaces at the end of a line. Set this when placing a
  // caret or when joining pieces of text that were measured separately.
  StringFormatFlagsMeasureTrailingSpaces = 0x0800,
  StringFormatFlagsNoWrap = 0x1000,
  StringFormatFlagsLineLimit = 0x2000,
  StringFormatFlagsNoClip = 0x4000
};
// Count is the number of categories numbered 0 to 4 and can size an array indexed by them; Any is
// 6 and would lie outside such an array. In GDI+, Default settings apply to the categories that
// have none of their own.
enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
  ColorAdjustTypeCount = 5,
  ColorAdjustTypeAny = 6
};
// Chooses how grays are treated: Default puts them through the colour matrix, SkipGrays leaves
// them alone, and AltGray sends them through the separate gray matrix given to
// GdipSetImageAttributesColorMatrix.
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };
// Ordinals in spite of the name: they can't be combined, since C | M is 1, which is M itself. Last
// is the number of channels, not a channel.
enum ColorChannelFlags {
  ColorChannelFlagsC = 0,
  ColorChannelFlagsM = 1,
  ColorChannelFlagsY = 2,
  ColorChannelFlagsK = 3,
  ColorChannelFlagsLast = 4
};
// The two low bits act as flip flags, FlipX being 1, FlipY 2 and both 3. Clamp, at 4, doesn't
// repeat the picture at all.
enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };
using GpWrapMode = WrapMode;
enum ImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };
// Rotation is clockwise and comes before the flip. The values 0 to 7 cover the possible
// orientations, so other combinations are aliases: turning (x, y) by 180 degrees gives (-x, -y),
// and flipping X then gives (x, -y), a plain vertical flip. Because aliases share a value, a
// switch can't have a case for both names.
enum RotateFlipType {
  RotateNoneFlipNone = 0,
  Rotate90FlipNone = 1,
  Rotate180FlipNone = 2,
  Rotate270FlipNone = 3,
  RotateNoneFlipX = 4,
  Rotate90FlipX = 5,
  Rotate180FlipX = 6,
  Rotate270FlipX = 7,
  RotateNoneFlipY = Rotate180FlipX,
  Rotate180FlipXY = RotateNoneFlipNone
};
enum DebugEventLevel { DebugEventLevelFatal = 0, DebugEventLevelWarning = 1 };

// A bit set filled in by GdipGetImageFlags. The colour space bits, 0x0010 to 0x0100, describe the
// source data, so a picture can report CMYK or YCCK there even when its pixels are handed out as
// RGB.
enum ImageFlags {
  ImageFlagsNone = 0,
  ImageFlagsScalable = 0x0001,
  ImageFlagsHasAlpha = 0x0002,
  ImageFlagsHasTranslucent = 0x0004,
  ImageFlagsPartiallyScalable = 0x0008,
  ImageFlagsColorSpaceRGB = 0x0010,
  ImageFlagsColorSpaceCMYK = 0x0020,
  ImageFlagsColorSpaceGRAY = 0x0040,
  ImageFlagsColorSpaceYCBCR = 0x0080,
  ImageFlagsColorSpaceYCCK = 0x0100,
  ImageFlagsHasRealDPI = 0x1000,
  ImageFlagsHasRealPixelSize = 0x2000,
  ImageFlagsReadOnly = 0x00010000,
  ImageFlagsCaching = 0x00020000
};

// Bits for ColorPalette::Flags that describe the whole palette. HasAlpha tells a reader that the
// entries' top bytes matter, as they do for a GIF with a transparent index.
enum PaletteFlags { PaletteFlagsHasAlpha = 0x0001, PaletteFlagsGrayScale = 0x0002, PaletteFlagsHalftone = 0x0004 };

// A format packs three fields: an index in the low byte, bits per pixel in the second byte, and
// these flags from bit 16 up. Bits per pixel is therefore (format >> 8) & 0xff, and testing format
// & PixelFormatIndexed tells whether a palette is needed.
#define PixelFormatIndexed 0x00010000
#define PixelFormatGDI 0x00020000
#define PixelFormatAlpha 0x00040000
#define PixelFormatPAlpha 0x00080000
#define PixelFormatExtended 0x00100000
#define PixelFormatCanonical 0x00200000
// Undefined and DontCare are both zero, so the value alone can't tell them apart; the meaning
// depends on whether a format is being reported or asked for.
#define PixelFormatUndefined 0
#define PixelFormatDontCare 0
// Works out as 1 + 0x100 + 0x10000 + 0x20000 = 0x00030101. The pixels are palette indices, eight
// to a byte with the leftmost in the highest bit.
#define PixelFormat1bppIndexed (1 | (1 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat4bppIndexed (2 | (4 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat8bppIndexed (3 | (8 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat16bppGrayScale (4 | (16 << 8) | PixelFormatExtended)
#define PixelFormat16bppRGB555 (5 | (16 << 8) | PixelFormatGDI)
#define PixelFormat16bppRGB565 (6 | (16 << 8) | PixelFormatGDI)
#define PixelFormat16bppARGB1555 (7 | (16 << 8) | PixelFormatAlpha | PixelFormatGDI)
#define PixelFormat24bppRGB (8 | (24 << 8) | PixelFormatGDI)
#define PixelFormat32bppRGB (9 | (32 << 8) | PixelFormatGDI)
// Equals 0x0026200A. Colours are stored without being multiplied by alpha, the same form as the
// ARGB values passed elsewhere in this API. In little-endian memory the bytes of a pixel run blue,
// green, red, alpha.
#define PixelFormat32bppARGB (10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical)
// Equals 0x000E200B. Colour components are already scaled by alpha: full red at alpha 128 is
// stored as red 128. Writing unscaled colours into such a buffer makes translucent pixels blend
// too bright.
#define PixelFormat32bppPARGB (11 | (32 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatGDI)
#define PixelFormat48bppRGB (12 | (48 << 8) | PixelFormatExtended)
// Sixteen bits per channel, so 8 bytes a pixel. Code that assumes 4 bytes for formats with the
// alpha flag breaks here; take the size from the second byte, 64 / 8 = 8.
#define PixelFormat64bppARGB (13 | (64 << 8) | PixelFormatAlpha | PixelFormatCanonical | PixelFormatExtended)
#define PixelFormat64bppPARGB (14 | (64 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatExtended)
// Has no flag bits and equals 0x200F. It shares its depth with the 32-bit RGB formats, so depth
// alone doesn't identify the channel layout.
#define PixelFormat32bppCMYK (15 | (32 << 8))

// The type numbers follow TIFF and EXIF, which is why they have gaps. PropertyItem::length counts
// bytes, so the number of values is the length divided by the type's size: 6 bytes of Short are 3
// values, and a Rational takes 8 bytes, numerator then denominator.
#define PropertyTagTypeByte 1
#define PropertyTagTypeASCII 2
#define PropertyTagTypeShort 3
#define PropertyTagTypeLong 4
#define PropertyTagTypeRational 5
#define PropertyTagTypeUndefined 7
#define PropertyTagTypeSLONG 9
#define PropertyTagTypeSRational 10
// Holds an array of Long values, one for a frame, in hundredths of a second: a value of 10 is 100
// ms. Multiply by 10 before handing it to a millisecond timer.
#define PropertyTagFrameDelay 0x5100
// A Short giving the number of times an animation plays, where 0 means repeat without end. Test
// for 0 before using it as a countdown.
#define PropertyTagLoopCount 0x5101

// The member initialisers make a default-constructed object a usable request for version 1.
// Zeroing the structure afterwards would clear the version along with the rest.
struct GdiplusStartupInput {
  UINT32 GdiplusVersion = 1;
  void (*DebugEventCallback)(DebugEventLevel level, CHAR* message) = nullptr;
  // When TRUE, GDI+ doesn't start its own background thread and the caller takes over its work
  // through the hooks in GdiplusStartupOutput, so GdiplusStartup must then be given an output
  // structure.
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
// Matters when the background thread is suppressed: the caller calls NotificationHook after
// start-up and passes the token it yields to NotificationUnhook before shutdown. That token isn't
// the one from GdiplusStartup. With the thread left on, the output argument may be null.
struct GdiplusStartupOutput {
  Status (*NotificationHook)(ULONG_PTR* token) = nullptr;
  void (*NotificationUnhook)(ULONG_PTR token) = nullptr;
};

// A plain pair of floats without initialisers, so a local PointF starts with undefined values.
// Arrays of these go to the drawing functions as a pointer and a count, so adding a member would
// change their layout.
struct PointF {
  REAL X;
  REAL Y;
};
struct Point {
  INT X;
  INT Y;
};
// Stores a size and not a right and bottom edge: X = 10 with Width = 5 ends at 15. A RECT or RECTL
// must be converted by subtraction, not copied field by field.
struct RectF {
  REAL X;
  REAL Y;
  REAL Width;
  REAL Height;
};
struct Rect {
  INT X;
  INT Y;
  INT Width;
  INT Height;
};
using GpPointF = PointF;
using GpPoint = Point;
using GpRectF = RectF;
using GpRect = Rect;

// A bitmap's pixels lent to the caller between GdipBitmapLockBits and GdipBitmapUnlockBits.
enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };
// Filled by the lock and handed back to the unlock, which needs the same description to find the
// buffer, so keep the structure unchanged in between. The pixel pointer must not be used after the
// unlock.
struct BitmapData {
  UINT Width;
  UINT Height;
  // The distance in bytes from one row to the next, not the row's length: 5 pixels at 24 bits take
  // 15 bytes but occupy 16 once padded to four. It is negative for bottom-up storage, so find row
  // y as Scan0 + y * Stride in signed arithmetic.
  INT Stride;
  // The type is qualified because the member has the same name; unqualified, the name would change
  // its meaning inside the structure, which C++ doesn't allow.
  Gdiplus::PixelFormat PixelFormat;
  // Points at the first row of the locked rectangle, not of the whole bitmap. With
  // ImageLockModeUserInputBuf the caller sets this and Stride beforehand to supply its own buffer.
  VOID* Scan0;
  UINT_PTR Reserved;
};

// The value is reached through a pointer, which for items read from an image points into the same
// buffer, after the structure. Copying the structure alone leaves value tied to the old buffer,
// and freeing that buffer ends both.
struct PropertyItem {
  PROPID id;
  ULONG length;
  WORD type;
  VOID* value;
};
// Variable length: Entries is declared with one element but Count of them follow. Allocate for the
// real number: with 4-byte fields, 256 colours need 8 + 256 * 4 = 1032 bytes, while sizeof covers
// a single entry.
struct ColorPalette {
  UINT Flags;
  UINT Count;
  ARGB Entries[1];
};
struct ColorMatrix {
  REAL m[5][5];
};
// In GDI+ the match is on the whole ARGB value, alpha included, so a colour that differs slightly,
// as at an anti-aliased edge, isn't replaced.
struct ColorMap {
  ARGB oldColor;
  ARGB newColor;
};
// A start and a length in UTF-16 units, not a start and an end: First = 2 with Length = 3 covers
// units 2, 3 and 4. A character outside the basic plane takes two units.
struct CharacterRange {
  INT First;
  INT Length;
};

enum DriverStringOptions {
  DriverStringOptionsCmapLookup = 1,
  DriverStringOptionsVertical = 2,
  DriverStringOptionsRealizedAdvance = 4,
  DriverStringOptionsLimitSubpixel = 8
};
// Record types as enumeration hands them out: EMF records under their own numbers, EMF+
// records from GDIP_EMFPLUS_RECORD_BASE, WMF functions offset by GDIP_WMF_RECORD_BASE.
using EmfPlusRecordType = INT;
// A test for type >= this base must rule out WMF types first, since those are larger still. The
// EMF+ header record, for instance, arrives as 0x4001.
#define GDIP_EMFPLUS_RECORD_BASE 0x00004000
// The offset keeps WMF function numbers apart from EMF ones: function 0x020B arrives as
// 0x0001020B. Subtract the base to get the number as stored in the file.
#define GDIP_WMF_RECORD_BASE 0x00010000
using EnumerateMetafileProc = BOOL (*)(EmfPlusRecordType type, UINT flags, UINT size, const BYTE* data,
                                       VOID* callback_data);

// The order groups the formats: 1 and 2 are WMF kinds and 3 to 5 EMF kinds. EmfPlusDual holds both
// plain EMF and EMF+ records for the same picture, so playing both sets would draw it twice.
enum MetafileType {
  MetafileTypeInvalid = 0,
  MetafileTypeWmf = 1,
  MetafileTypeWmfPlaceable = 2,
  MetafileTypeEmf = 3,
  MetafileTypeEmfPlusOnly = 4,
  MetafileTypeEmfPlusDual = 5
};

// Holds four edges, so the width is right - left, unlike Rect, which stores the width itself.
struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct SIZEL {
  LONG cx;
  LONG cy;
};

#pragma pack(push, 2)
// Two-byte packing gives the 18 bytes that the header takes in a WMF file. With natural alignment,
// mtSize would move from offset 6 to 8 and the structure would grow, so reading a file straight
// into it would misplace the later fields.
struct METAHEADER {
  WORD mtType;
  WORD mtHeaderSize;
  WORD mtVersion;
  // Counted in 16-bit words, as are mtHeaderSize and mtMaxRecord: a header size of 9 means 18
  // bytes. Double these before comparing them with a byte count.
  DWORD mtSize;
  WORD mtNoObjects;
  DWORD mtMaxRecord;
  WORD mtNoParameters;
};
#pragma pack(pop)

// With 32-bit DWORD and LONG, the fields add up to 88 bytes and fall on natural boundaries, so no
// packing is needed. Files may carry a longer header; nSize gives the true length, and the records
// start there and not at sizeof this structure.
struct ENHMETAHEADER3 {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;
  // The picture frame in hundredths of a millimetre, whereas rclBounds is in device units. A frame
  // 2540 wide is one inch, which is 96 pixels at 96 dpi.
  RECTL rclFrame;
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  // Byte offset of the description from the start of the header, while nDescription counts its
  // characters and not bytes. A count of zero means that there is no description to read.
  DWORD offDescription;
  DWORD nPalEntries;
  // Reference device size in pixels; divided by szlMillimeters it gives the resolution. 1920
  // pixels across 508 mm is 1920 * 25.4 / 508 = 96 dpi. Check the millimetres for zero before
  // dividing.
  SIZEL szlDevice;
  SIZEL szlMillimeters;
};

// What a metafile's header says, with its bounds in pixels of the reference device.
struct MetafileHeader {
  MetafileType Type;
  UINT Size;
  UINT Version;
  UINT EmfPlusFlags;
  REAL DpiX;
  REAL DpiY;
  INT X;
  INT Y;
  INT Width;
  INT Height;
  // Type says which member holds data: WmfHeader for the two WMF kinds, EmfHeader for the EMF
  // kinds. They overlap in memory, so reading the other one yields unrelated bytes.
  union {
    METAHEADER WmfHeader;
    ENHMETAHEADER3 EmfHeader;
  };
  INT EmfPlusHeaderSize;
  INT LogicalDpiX;
  INT LogicalDpiY;
};

// An array of these is followed in the same buffer by the strings and signatures that it points
// to. That's why the buffer must be as large as GdipGetImageEncodersSize reports and not count *
// sizeof, and why the pointers end with the buffer.
struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  // A list of patterns separated by semicolons, such as "*.JPG;*.JPEG", so search within it rather
  // than comparing it with one extension.
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  // SigPattern and SigMask each hold SigCount * SigSize bytes, one signature after another. File
  // data matches a signature when each byte ANDed with its mask byte equals the pattern byte.
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};
// Value points at NumberOfValues items of the given Type, counted in items and not bytes. JPEG
// quality, for example, is one Long from 0 to 100. The pointed-to variable must outlive the save
// call.
struct EncoderParameter {
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;
  VOID* Value;
};
// The structure itself has room for one parameter. For n parameters allocate
// sizeof(EncoderParameters) + (n - 1) * sizeof(EncoderParameter), or setting Count to 2 makes the
// encoder read past the end.
struct EncoderParameters {
  UINT Count;
  EncoderParameter Parameter[1];
};
// These say how large one value is: a Rational or a LongRange takes two 32-bit numbers and a
// RationalRange four. The numbers agree with the PropertyTagType ones up to 5, but 6 and above
// must not be mixed up with them.
enum EncoderParameterValueType {
  EncoderParameterValueTypeByte = 1,
  EncoderParameterValueTypeASCII = 2,
  EncoderParameterValueTypeShort = 3,
  EncoderParameterValueTypeLong = 4,
  EncoderParameterValueTypeRational = 5,
  EncoderParameterValueTypeLongRange = 6,
  EncoderParameterValueTypeUndefined = 7,
  EncoderParameterValueTypeRationalRange = 8
};
// A selection that keeps the SDK's numbers, hence the gaps. The compression values go under
// EncoderCompression and the frame values under EncoderSaveFlag, so a number means something only
// together with its category.
enum EncoderValue {
  EncoderValueCompressionLZW = 2,
  EncoderValueCompressionNone = 6,
  EncoderValueMultiFrame = 18,
  EncoderValueLastFrame = 19,
  EncoderValueFlush = 20,
  EncoderValueFrameDimensionPage = 23
};
// Tested as bits: a built-in encoder for bitmaps has 0x1 | 0x4 | 0x10000 = 0x10005. Comparing the
// whole value with ImageCodecFlagsEncoder would fail for it.
enum ImageCodecFlags {
  ImageCodecFlagsEncoder = 0x1,
  ImageCodecFlagsDecoder = 0x2,
  ImageCodecFlagsSupportBitmap = 0x4,
  ImageCodecFlagsBuiltin = 0x10000
};

using ImageAbort = BOOL (*)(VOID*);
using DrawImageAbort = ImageAbort;
using GetThumbnailImageAbort = ImageAbort;

namespace DllExports {

// Start-up and memory
Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
// Takes the token from the matching GdiplusStartup. Delete or dispose of the objects first, since
// their handles have no library behind them afterwards; gdiplus::LiveGdiplusObjectCount tells
// whether some are left.
void WINAPI GdiplusShutdown(ULONG_PTR token);
// Memory from here goes back through GdipFree, not free or delete, as the two sides needn't share
// an allocator.
void* WINAPI GdipAlloc(size_t size);
void WINAPI GdipFree(void* ptr);

// Images
Status WINAPI GdipLoadImageFromStream(IStream* stream, GpImage** image);
// The ICM variant asks for the picture's embedded colour profile to be applied while loading; its
// parameters and ownership are those of the plain call.
Status WINAPI GdipLoadImageFromStreamICM(IStream* stream, GpImage** image);
Status WINAPI GdipLoadImageFromFile(const WCHAR* filename, GpImage** image);
Status WINAPI GdipLoadImageFromFileICM(const WCHAR* filename, GpImage** image);
// With a null scan0, GDI+ allocates the pixels itself. Otherwise the bitmap uses the caller's
// buffer directly, so the buffer must outlive the bitmap and is not freed with it. The stride must
// be a multiple of 4: at 24 bits, a width of 3 takes 9 bytes and needs a stride of 12.
Status WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                        GpBitmap** bitmap);
Status WINAPI GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
// The clone is an object of its own and needs its own GdipDisposeImage, whatever happens to the
// source.
Status WINAPI GdipCloneImage(GpImage* image, GpImage** clone);
// The single release call for images, bitmaps and metafiles alike, so cast the latter two to
// GpImage*.
Status WINAPI GdipDisposeImage(GpImage* image);
Status WINAPI GdipGetImageWidth(GpImage* image, UINT* width);
Status WINAPI GdipGetImageHeight(GpImage* image, UINT* height);
Status WINAPI GdipGetImageRawFormat(GpImage* image, GUID* format);
Status WINAPI GdipGetImageType(GpImage* image, ImageType* type);
Status WINAPI GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
Status WINAPI GdipGetImageFlags(GpImage* image, UINT* flags);
Status WINAPI GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution);
Status WINAPI GdipGetImageVerticalResolution(GpImage* image, REAL* resolution);
// The unit comes back with the rectangle and must be used with it: bitmaps report pixels, while a
// metafile's bounds can also have an origin other than (0, 0).
Status WINAPI GdipGetImageBounds(GpImage* image, GpRectF* rect, GpUnit* unit);
Status WINAPI GdipGetImageDimension(GpImage* image, REAL* width, REAL* height);
// Yields a new image that the caller disposes of. In GDI+ a width and height of 0 ask for the
// default size, and an embedded thumbnail may be used, which can look coarse when enlarged.
Status WINAPI GdipGetImageThumbnail(GpImage* image, UINT width, UINT height, GpImage** thumbnail,
                                    GetThumbnailImageAbort callback, VOID* data);
Status WINAPI GdipImageGetFrameDimensionsCount(GpImage* image, UINT* count);
// The count must be the one from GdipImageGetFrameDimensionsCount, and the array must hold that
// many GUIDs. Pass one of them on to GdipImageGetFrameCount and then to
// GdipImageSelectActiveFrame.
Status WINAPI GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensions, UINT count);
Status WINAPI GdipImageGetFrameCount(GpImage* image, const GUID* dimension, UINT* count);
// The index starts at zero and must be below the count for the same dimension. The selection
// changes the image itself, so later drawing, saving or locking works on the chosen frame.
Status WINAPI GdipImageSelectActiveFrame(GpImage* image, const GUID* dimension, UINT index);
// Changes the image in place. A turn by 90 or 270 degrees swaps width and height, so sizes read
// earlier must be fetched again.
Status WINAPI GdipImageRotateFlip(GpImage* image, RotateFlipType type);
Status WINAPI GdipGetPropertyCount(GpImage* image, UINT* count);
Status WINAPI GdipGetPropertyIdList(GpImage* image, UINT count, PROPID* list);
Status WINAPI GdipGetPropertyItemSize(GpImage* image, PROPID id, UINT* size);
// The size comes from GdipGetPropertyItemSize and covers the structure and its value together, so
// it is larger than sizeof(PropertyItem).
Status WINAPI GdipGetPropertyItem(GpImage* image, PROPID id, UINT size, PropertyItem* buffer);
Status WINAPI GdipGetPropertySize(GpImage* image, UINT* total_size, UINT* count);
// Both numbers come from GdipGetPropertySize and must be passed unchanged. The items stand as an
// array at the front of the buffer, with their values behind, so the buffer is freed as one block.
Status WINAPI GdipGetAllPropertyItems(GpImage* image, UINT total_size, UINT count, PropertyItem* items);
Status WINAPI GdipSetPropertyItem(GpImage* image, const PropertyItem* item);
Status WINAPI GdipRemovePropertyItem(GpImage* image, PROPID id);
Status WINAPI GdipGetImagePaletteSize(GpImage* image, INT* size);
// The size is in bytes, from GdipGetImagePaletteSize, and must cover the palette's header as well
// as its entries.
Status WINAPI GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size);
Status WINAPI GdipSetImagePalette(GpImage* image, const ColorPalette* palette);
Status WINAPI GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color);
Status WINAPI GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color);
// The rectangle picks the part to lend and flags combines ImageLockMode bits. The format may
// differ from the bitmap's own, in which case the pixels are converted on the way. Leaving out
// ImageLockModeRead means the buffer's first contents can't be relied on. Follow a successful lock
// with GdipBitmapUnlockBits.
Status WINAPI GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                                 BitmapData* locked);
// With ImageLockModeWrite this is the point where changes made in a converted or caller-supplied
// buffer reach the bitmap; skipping it can lose them and leaves the bitmap locked.
Status WINAPI GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* locked);

// Encoders and saving: BMP, JPEG (with quality), GIF, TIFF (pages added with
// GdipSaveAdd after a MultiFrame save, written at Flush) and PNG.
Status WINAPI GdipGetImageEncodersSize(UINT* count, UINT* size);
// Takes the count and byte size from GdipGetImageEncodersSize. Callers usually search the result
// by MimeType and pass the Clsid found to a save function.
Status WINAPI GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
// The encoder is an ImageCodecInfo::Clsid, not a raw format GUID such as ImageFormatPNG, though
// both have the same underlying type and the compiler won't notice a mix-up.
Status WINAPI GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* encoder,
                                  const EncoderParameters* parameters);
Status WINAPI GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder,
                                    const EncoderParameters* parameters);
// Adds the image's active frame to the file or stream begun by an earlier save of the same image,
// which is why no destination is given. Select the next frame first, then add it.
Status WINAPI GdipSaveAdd(GpImage* image, const EncoderParameters* parameters);
// The first image is the one whose save opened the multi-frame file; new_image supplies the page
// to add.
Status WINAPI GdipSaveAddImage(GpImage* image, GpImage* new_image, const EncoderParameters* parameters);
Status WINAPI GdipGetEncoderParameterListSize(GpImage* image, const CLSID* encoder, UINT* size);
Status WINAPI GdipGetEncoderParameterList(GpImage* image, const CLSID* encoder, UINT size,
                                          EncoderParameters* buffer);

// Graphics
Status WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
Status WINAPI GdipCreateFromHDC2(HDC hdc, HANDLE device, GpGraphics** graphics);
Status WINAPI GdipCreateFromHWND(HWND hwnd, GpGraphics** graphics);
Status WINAPI GdipCreateFromHWNDICM(HWND hwnd, GpGraphics** graphics);
// Draws into the image's own pixels, so the image must stay alive until the graphics is deleted.
// GDI+ refuses this for indexed formats, which need converting to RGB or ARGB first.
Status WINAPI GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
// Ends the graphics but not the device context or image it was made on; those still belong to the
// caller.
Status WINAPI GdipDeleteGraphics(GpGraphics* graphics);
// Until the matching GdipReleaseDC, the graphics is lent out and other GDI+ calls on it answer
// ObjectBusy, so keep the stretch between the two short and free of GDI+ drawing.
Status WINAPI GdipGetDC(GpGraphics* graphics, HDC* hdc);
Status WINAPI GdipReleaseDC(GpGraphics* graphics, HDC hdc);
Status WINAPI GdipFlush(GpGraphics* graphics, INT intention);
Status WINAPI GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
Status WINAPI GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode);
Status WINAPI GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode);
Status WINAPI GdipGetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode* mode);
Status WINAPI GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);
Status WINAPI GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode);
Status WINAPI GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint hint);
Status WINAPI GdipGetTextRenderingHint(GpGraphics* graphics, TextRenderingHint* hint);
Status WINAPI GdipSetTextContrast(GpGraphics* graphics, UINT contrast);
Status WINAPI GdipGetTextContrast(GpGraphics* graphics, UINT* contrast);
Status WINAPI GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode);
Status WINAPI GdipGetCompositingMode(GpGraphics* graphics, CompositingMode* mode);
Status WINAPI GdipSetCompositingQuality(GpGraphics* graphics, CompositingQuality quality);
Status WINAPI GdipGetCompositingQuality(GpGraphics* graphics, CompositingQuality* quality);
// Sets where dithering and hatch patterns start. Scrolled content needs it moved along, or the
// pattern doesn't line up between old and newly drawn parts.
Status WINAPI GdipSetRenderingOrigin(GpGraphics* graphics, INT x, INT y);
Status WINAPI GdipGetRenderingOrigin(GpGraphics* graphics, INT* x, INT* y);
Status WINAPI GdipSetPageUnit(GpGraphics* graphics, GpUnit unit);
Status WINAPI GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit);
// Multiplies on top of the page unit: with UnitInch, a scale of 0.5 and 96 dpi, a page length of 2
// becomes 2 * 0.5 * 96 = 96 pixels.
Status WINAPI GdipSetPageScale(GpGraphics* graphics, REAL scale);
Status WINAPI GdipGetPageScale(GpGraphics* graphics, REAL* scale);
Status WINAPI GdipGetDpiX(GpGraphics* graphics, REAL* dpi);
Status WINAPI GdipGetDpiY(GpGraphics* graphics, REAL* dpi);
Status WINAPI GdipSetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
// Writes into a matrix that the caller has already created and still has to delete; it doesn't
// allocate one.
Status WINAPI GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
Status WINAPI GdipResetWorldTransform(GpGraphics* graphics);
Status WINAPI GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, GpMatrixOrder order);
Status WINAPI GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, GpMatrixOrder order);
Status WINAPI GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, GpMatrixOrder order);
// The angle is in degrees, positive clockwise as seen on screen because y runs downward: 90 takes
// (1, 0) to (0, 1).
Status WINAPI GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, GpMatrixOrder order);
// The colour is 0xAARRGGBB, so opaque blue is 0xFF0000FF, while 0x000000FF is fully transparent.
// The clear replaces the pixels instead of blending, within the current clip.
Status WINAPI GdipGraphicsClear(GpGraphics* graphics, ARGB color);

// Drawing
Status WINAPI GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
Status WINAPI GdipDrawLineI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2);
// A chain through the points: n points give n - 1 segments, and the last isn't joined to the
// first. GdipDrawPolygon is the closing form.
Status WINAPI GdipDrawLines(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
Status WINAPI GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count);
Status WINAPI GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
Status WINAPI GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
Status WINAPI GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
Status WINAPI GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
Status WINAPI GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
Status WINAPI GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
Status WINAPI GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y);
// The drawn size follows the image's resolution and not just its pixels: 300 pixels at 300 dpi
// cover one inch, so 96 pixels on a 96 dpi target. Use GdipDrawImageRectI with explicit sizes for
// a fixed pixel size.
Status WINAPI GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y);
Status WINAPI GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height);
Status WINAPI GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height);
Status WINAPI GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                                    REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                                    GpUnit src_unit, const GpImageAttributes* attributes,
                                    DrawImageAbort callback, VOID* callback_data);
// The source rectangle is in src_unit and the destination in world coordinates. The attributes and
// the callback may be null; a callback that answers TRUE stops the drawing, which then ends with
// Aborted.
Status WINAPI GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth,
                                     INT dstheight, INT srcx, INT srcy, INT srcwidth, INT srcheight,
                                     GpUnit src_unit, const GpImageAttributes* attributes,
                                     DrawImageAbort callback, VOID* callback_data);
// Three points: the destination's upper-left, upper-right and lower-left corners.
Status WINAPI GdipDrawImagePoints(GpGraphics* graphics, GpImage* image, const GpPointF* points, INT count);
Status WINAPI GdipDrawImagePointsI(GpGraphics* graphics, GpImage* image, const GpPoint* points, INT count);
// The fourth corner follows from the other three as upper-right + lower-left - upper-left: (0, 0),
// (10, 0) and (2, 5) give (12, 5). The target is thus a parallelogram, enough for rotation and
// shear but not perspective.
Status WINAPI GdipDrawImagePointsRect(GpGraphics* graphics, GpImage* image, const GpPointF* points, INT count,
                                      REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, GpUnit src_unit,
                                      const GpImageAttributes* attributes, DrawImageAbort callback,
                                      VOID* callback_data);
Status WINAPI GdipDrawImagePointsRectI(GpGraphics* graphics, GpImage* image, const GpPoint* points, INT count,
                                       INT srcx, INT srcy, INT srcwidth, INT srcheight, GpUnit src_unit,
                                       const GpImageAttributes* attributes, DrawImageAbort callback,
                                       VOID* callback_data);

// Outlines and fills of shapes, curves and paths. Angles are degrees, clockwise from
// the x axis, measured on the ellipse itself.
Status WINAPI GdipDrawArc(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL start,
                          REAL sweep);
Status WINAPI GdipDrawArcI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height, REAL start,
                           REAL sweep);
Status WINAPI GdipDrawBezier(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3,
                             REAL x4, REAL y4);
Status WINAPI GdipDrawBezierI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2, INT x3, INT y3,
                              INT x4, INT y4);
// Consecutive curves share an end point, so the count must be 3n + 1: 4 points make one curve and
// 7 make two.
Status WINAPI GdipDrawBeziers(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
Status WINAPI GdipDrawBeziersI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count);
Status WINAPI GdipDrawRectangles(GpGraphics* graphics, GpPen* pen, const GpRectF* rects, INT count);
Status WINAPI GdipDrawRectanglesI(GpGraphics* graphics, GpPen* pen, const GpRect* rects, INT count);
Status WINAPI GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
Status WINAPI GdipDrawPie(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL start,
                          REAL sweep);
Status WINAPI GdipDrawPieI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height, REAL start,
                           REAL sweep);
Status WINAPI GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
Status WINAPI GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count);
Status WINAPI GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
// A cardinal spline passing through the points themselves, unlike a Bezier's control points, with
// GDI+'s default tension of 0.5.
Status WINAPI GdipDrawCurve(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
Status WINAPI GdipDrawCurveI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count);
// Tension sets how far the curve swings between points; 0 gives straight lines.
Status WINAPI GdipDrawCurve2(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count, REAL tension);
Status WINAPI GdipDrawCurve2I(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count, REAL tension);
// Draws part of the spline, from points[offset] over the given number of segments, while points
// outside that part still shape its ends. With 6 points, offset 1 and 3 segments, it runs from
// points[1] to points[4]. offset + segments must stay below count.
Status WINAPI GdipDrawCurve3(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count, INT offset,
                             INT segments, REAL tension);
Status WINAPI GdipDrawCurve3I(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count, INT offset,
                              INT segments, REAL tension);
Status WINAPI GdipDrawClosedCurve(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
Status WINAPI GdipDrawClosedCurveI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count);
Status WINAPI GdipDrawClosedCurve2(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count,
                                   REAL tension);
Status WINAPI GdipDrawClosedCurve2I(GpGraphics* graphics, GpPen* pen, const GpPoint* points, INT count,
                                    REAL tension);
Status WINAPI GdipFillRectangles(GpGraphics* graphics, GpBrush* brush, const GpRectF* rects, INT count);
Status WINAPI GdipFillRectanglesI(GpGraphics* graphics, GpBrush* brush, const GpRect* rects, INT count);
Status WINAPI GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count,
                              GpFillMode mode);
Status WINAPI GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count,
                               GpFillMode mode);
Status WINAPI GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
Status WINAPI GdipFillPie(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height, REAL start,
                          REAL sweep);
Status WINAPI GdipFillPieI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height, REAL start,
                           REAL sweep);
Status WINAPI GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
// Has no tension or mode parameter; GDI+ uses 0.5 and alternate filling. GdipFillClosedCurve2
// takes both.
Status WINAPI GdipFillClosedCurve(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count);
Status WINAPI GdipFillClosedCurveI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count);
Status WINAPI GdipFillClosedCurve2(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count,
                                   REAL tension, GpFillMode mode);
Status WINAPI GdipFillClosedCurve2I(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, INT count,
                                    REAL tension, GpFillMode mode);
Status WINAPI GdipFillRegion(GpGraphics* graphics, GpBrush* brush, GpRegion* region);
// Converts the array in place, so keep a copy if the original coordinates are still needed. Note
// the order: destination comes before source.
Status WINAPI GdipTransformPoints(GpGraphics* graphics, GpCoordinateSpace destination, GpCoordinateSpace source,
                                  GpPointF* points, INT count);
Status WINAPI GdipTransformPointsI(GpGraphics* graphics, GpCoordinateSpace destination, GpCoordinateSpace source,
                                   GpPoint* points, INT count);
// The colour is both input and output: the caller's value is replaced by the nearest one that the
// device can show.
Status WINAPI GdipGetNearestColor(GpGraphics* graphics, ARGB* color);

// Paths
Status WINAPI GdipCreatePath(GpFillMode mode, GpPath** path);
Status WINAPI GdipDeletePath(GpPath* path);
Status WINAPI GdipStartPathFigure(GpPath* path);
// Joins the current figure's last point to its first, so the corner gets a line join instead of
// two caps. GdipStartPathFigure begins a new figure but leaves the old one open.
Status WINAPI GdipClosePathFigure(GpPath* path);
// If the current figure is open and not empty, GDI+ first connects its last point to (x1, y1).
// Start a new figure beforehand to avoid the connecting line.
Status WINAPI GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
Status WINAPI GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4,
                                REAL y4);
Status WINAPI GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height);
Status WINAPI GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height);
Status WINAPI GdipGetPointCount(GpPath* path, INT* count);

// Regions. Shapes are held at whole-pixel precision; infinite is the square of side
// 8388608 centred on the origin, as GDI+ has it.
Status WINAPI GdipCreateRegion(GpRegion** region);
Status WINAPI GdipCreateRegionRect(const GpRectF* rect, GpRegion** region);
Status WINAPI GdipCreateRegionRectI(const GpRect* rect, GpRegion** region);
Status WINAPI GdipCreateRegionPath(GpPath* path, GpRegion** region);
// The GDI region's pixels (a region larger than 4M pixels is taken as its bounding box).
Status WINAPI GdipCreateRegionHrgn(HRGN hrgn, GpRegion** region);
// Reads back the bytes that GdipGetRegionData wrote, so the two functions must agree on the
// format.
Status WINAPI GdipCreateRegionRgnData(const BYTE* data, INT size, GpRegion** region);
Status WINAPI GdipCloneRegion(GpRegion* region, GpRegion** clone);
Status WINAPI GdipDeleteRegion(GpRegion* region);
// The edges then lie at -4194304 and 4194304, half of 8388608 on either side of the origin. An
// infinite region therefore has finite bounds; ask GdipIsInfiniteRegion rather than checking for
// huge numbers.
Status WINAPI GdipSetInfinite(GpRegion* region);
Status WINAPI GdipSetEmpty(GpRegion* region);
// The region is the left operand and also receives the result. A newly created region is infinite,
// so Union with it changes nothing; call GdipSetEmpty before building up an area by unions.
Status WINAPI GdipCombineRegionRect(GpRegion* region, const GpRectF* rect, CombineMode mode);
Status WINAPI GdipCombineRegionRectI(GpRegion* region, const GpRect* rect, CombineMode mode);
Status WINAPI GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode mode);
Status WINAPI GdipCombineRegionRegion(GpRegion* region, GpRegion* other, CombineMode mode);
Status WINAPI GdipTranslateRegion(GpRegion* region, REAL dx, REAL dy);
Status WINAPI GdipTranslateRegionI(GpRegion* region, INT dx, INT dy);
Status WINAPI GdipTransformRegion(GpRegion* region, GpMatrix* matrix);
Status WINAPI GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, GpRectF* rect);
Status WINAPI GdipGetRegionBoundsI(GpRegion* region, GpGraphics* graphics, GpRect* rect);
Status WINAPI GdipGetRegionDataSize(GpRegion* region, UINT* size);
// The size comes from GdipGetRegionDataSize, and filled receives the number of bytes written.
Status WINAPI GdipGetRegionData(GpRegion* region, BYTE* buffer, UINT size, UINT* filled);
// The HRGN belongs to the caller, who releases it with DeleteObject. For an infinite region GDI+
// returns a null handle, which GDI takes as no clipping.
Status WINAPI GdipGetRegionHRgn(GpRegion* region, GpGraphics* graphics, HRGN* hrgn);
Status WINAPI GdipIsEmptyRegion(GpRegion* region, GpGraphics* graphics, BOOL* result);
Status WINAPI GdipIsInfiniteRegion(GpRegion* region, GpGraphics* graphics, BOOL* result);
Status WINAPI GdipIsEqualRegion(GpRegion* region, GpRegion* other, GpGraphics* graphics, BOOL* result);
Status WINAPI GdipIsVisibleRegionPoint(GpRegion* region, REAL x, REAL y, GpGraphics* graphics, BOOL* result);
Status WINAPI GdipIsVisibleRegionPointI(GpRegion* region, INT x, INT y, GpGraphics* graphics, BOOL* result);
Status WINAPI GdipIsVisibleRegionRect(GpRegion* region, REAL x, REAL y, REAL width, REAL height,
                                      GpGraphics* graphics, BOOL* result);
Status WINAPI GdipIsVisibleRegionRectI(GpRegion* region, INT x, INT y, INT width, INT height, GpGraphics* graphics,
                                       BOOL* result);
Status WINAPI GdipGetRegionScansCount(GpRegion* region, UINT* count, GpMatrix* matrix);
// Returns rectangles that together cover the region once the matrix is applied. Use the same
// matrix as for GdipGetRegionScansCount, or the array may be too small; note that the count is
// signed here and unsigned there.
Status WINAPI GdipGetRegionScans(GpRegion* region, GpRectF* rects, INT* count, GpMatrix* matrix);
Status WINAPI GdipGetRegionScansI(GpRegion* region, GpRect* rects, INT* count, GpMatrix* matrix);

// Clipping, visibility, saved states and containers
Status WINAPI GdipSetClipGraphics(GpGraphics* graphics, GpGraphics* source, CombineMode mode);
Status WINAPI GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode);
Status WINAPI GdipSetClipRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, CombineMode mode);
Status WINAPI GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode);
Status WINAPI GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, CombineMode mode);
Status WINAPI GdipSetClipHrgn(GpGraphics* graphics, HRGN hrgn, CombineMode mode);
// Makes the clip infinite again, dropping earlier clip calls. To return to an outer clip instead,
// bracket the work with GdipSaveGraphics and GdipRestoreGraphics.
Status WINAPI GdipResetClip(GpGraphics* graphics);
Status WINAPI GdipTranslateClip(GpGraphics* graphics, REAL dx, REAL dy);
Status WINAPI GdipTranslateClipI(GpGraphics* graphics, INT dx, INT dy);
// Stores the clip in a region that the caller created beforehand and later deletes.
Status WINAPI GdipGetClip(GpGraphics* graphics, GpRegion* region);
Status WINAPI GdipGetClipBounds(GpGraphics* graphics, GpRectF* rect);
Status WINAPI GdipGetClipBoundsI(GpGraphics* graphics, GpRect* rect);
// Takes in the limits of the surface as well as the clip, so it stays finite where
// GdipGetClipBounds reports an infinite clip. It is the better choice for deciding what to redraw.
Status WINAPI GdipGetVisibleClipBounds(GpGraphics* graphics, GpRectF* rect);
Status WINAPI GdipGetVisibleClipBoundsI(GpGraphics* graphics, GpRect* rect);
Status WINAPI GdipIsClipEmpty(GpGraphics* graphics, BOOL* result);
Status WINAPI GdipIsVisibleClipEmpty(GpGraphics* graphics, BOOL* result);
Status WINAPI GdipIsVisiblePoint(GpGraphics* graphics, REAL x, REAL y, BOOL* result);
Status WINAPI GdipIsVisiblePointI(GpGraphics* graphics, INT x, INT y, BOOL* result);
Status WINAPI GdipIsVisibleRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, BOOL* result);
Status WINAPI GdipIsVisibleRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, BOOL* result);
Status WINAPI GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state);
// Takes the value from the matching GdipSaveGraphics. Saved states nest, and restoring an outer
// one also discards those saved after it, so restore in reverse order.
Status WINAPI GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state);
// Maps source onto destination for what follows: source (0, 0, 100, 100) onto (10, 10, 200, 200)
// takes (50, 50) to 10 + 50 * 2 = 110 on both axes. The state value goes to GdipEndContainer.
Status WINAPI GdipBeginContainer(GpGraphics* graphics, const GpRectF* destination, const GpRectF* source, GpUnit unit,
                                 GraphicsContainer* state);
Status WINAPI GdipBeginContainerI(GpGraphics* graphics, const GpRect* destination, const GpRect* source, GpUnit unit,
                                  GraphicsContainer* state);
Status WINAPI GdipBeginContainer2(GpGraphics* graphics, GraphicsContainer* state);
Status WINAPI GdipEndContainer(GpGraphics* graphics, GraphicsContainer state);
// Comments belong in metafiles; a graphics on pixels takes them and keeps nothing.
Status WINAPI GdipComment(GpGraphics* graphics, UINT size, const BYTE* data);

// A source rectangle drawn at its own size, and cached bitmaps.
Status WINAPI GdipDrawImagePointRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL srcx, REAL srcy,
                                     REAL srcwidth, REAL srcheight, GpUnit src_unit);
Status WINAPI GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT srcx, INT srcy,
                                      INT srcwidth, INT srcheight, GpUnit src_unit);
Status WINAPI GdipCreateCachedBitmap(GpBitmap* bitmap, GpGraphics* graphics, GpCachedBitmap** cached);
Status WINAPI GdipDeleteCachedBitmap(GpCachedBitmap* cached);
// Drawn at (x, y) from the origin, through no transform but the translation.
Status WINAPI GdipDrawCachedBitmap(GpGraphics* graphics, GpCachedBitmap* cached, INT x, INT y);

// Metafile enumeration: the record routine gets every record in order (the EMF+ records of a
// comment in place of the comment) until it answers FALSE.
#define TAVREL_ENUMERATE_METAFILE(name, ...)                                                              \
  Status WINAPI name(GpGraphics* graphics, const GpMetafile* metafile, __VA_ARGS__, EnumerateMetafileProc callback, \
                     VOID* callback_data, const GpImageAttributes* attributes)
// The macro puts the destination between the metafile and the callback, and the attributes last.
// Destinations and sources taken by reference can't be null, unlike the pointer arrays in the
// Points variants.
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileDestPoint, const PointF& destination);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileDestPointI, const Point& destination);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileDestRect, const RectF& destination);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileDestRectI, const Rect& destination);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileDestPoints, const PointF* destination, INT count);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileDestPointsI, const Point* destination, INT count);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileSrcRectDestPoint, const PointF& destination, const RectF& source,
                          Unit unit);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileSrcRectDestPointI, const Point& destination, const Rect& source,
                          Unit unit);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileSrcRectDestRect, const RectF& destination, const RectF& source,
                          Unit unit);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileSrcRectDestRectI, const Rect& destination, const Rect& source,
                          Unit unit);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileSrcRectDestPoints, const PointF* destination, INT count,
                          const RectF& source, Unit unit);
TAVREL_ENUMERATE_METAFILE(GdipEnumerateMetafileSrcRectDestPointsI, const Point* destination, INT count,
                          const Rect& source, Unit unit);
#undef TAVREL_ENUMERATE_METAFILE
// Plays one record handed to an enumeration's record routine, onto that enumeration's
// graphics; WrongState outside an enumeration of the metafile.
Status WINAPI GdipPlayMetafileRecord(const GpMetafile* metafile, EmfPlusRecordType type, UINT flags, UINT size,
                                     const BYTE* data);
Status WINAPI GdipGetMetafileHeaderFromMetafile(GpMetafile* metafile, MetafileHeader* header);
// Reads the header from a file without the caller having to load an image, so there is no object
// to dispose of.
Status WINAPI GdipGetMetafileHeaderFromFile(const WCHAR* filename, MetafileHeader* header);
Status WINAPI GdipGetMetafileHeaderFromStream(IStream* stream, MetafileHeader* header);

// Matrices
Status WINAPI GdipCreateMatrix(GpMatrix** matrix);
// A point maps as x' = x * m11 + y * m21 + dx and y' = x * m12 + y * m22 + dy. With m11 = m22 = 2,
// m12 = m21 = 0, dx = 10 and dy = 0, the point (3, 4) goes to (16, 8).
Status WINAPI GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
Status WINAPI GdipCloneMatrix(GpMatrix* matrix, GpMatrix** clone);
Status WINAPI GdipDeleteMatrix(GpMatrix* matrix);
// Writes six floats in the order m11, m12, m21, m22, dx, dy, so the array must have room for them.
Status WINAPI GdipGetMatrixElements(const GpMatrix* matrix, REAL* elements);
Status WINAPI GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);

// Pens
Status WINAPI GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
Status WINAPI GdipCreatePen2(GpBrush* brush, REAL width, GpUnit unit, GpPen** pen);
Status WINAPI GdipClonePen(GpPen* pen, GpPen** clone);
Status WINAPI GdipDeletePen(GpPen* pen);
Status WINAPI GdipSetPenWidth(GpPen* pen, REAL width);
Status WINAPI GdipGetPenWidth(GpPen* pen, REAL* width);
Status WINAPI GdipSetPenUnit(GpPen* pen, GpUnit unit);
Status WINAPI GdipGetPenUnit(GpPen* pen, GpUnit* unit);
// Sets start, end and dash caps in one call; to change one and keep the others, use the single-cap
// setters.
Status WINAPI GdipSetPenLineCap197819(GpPen* pen, GpLineCap start, GpLineCap end, GpDashCap dash);
Status WINAPI GdipSetPenStartCap(GpPen* pen, GpLineCap cap);
Status WINAPI GdipSetPenEndCap(GpPen* pen, GpLineCap cap);
Status WINAPI GdipSetPenDashCap197819(GpPen* pen, GpDashCap cap);
Status WINAPI GdipGetPenStartCap(GpPen* pen, GpLineCap* cap);
Status WINAPI GdipGetPenEndCap(GpPen* pen, GpLineCap* cap);
Status WINAPI GdipGetPenDashCap197819(GpPen* pen, GpDashCap* cap);
Status WINAPI GdipSetPenLineJoin(GpPen* pen, GpLineJoin join);
Status WINAPI GdipGetPenLineJoin(GpPen* pen, GpLineJoin* join);
Status WINAPI GdipSetPenCustomStartCap(GpPen* pen, GpCustomLineCap* cap);
Status WINAPI GdipGetPenCustomStartCap(GpPen* pen, GpCustomLineCap** cap);
Status WINAPI GdipSetPenCustomEndCap(GpPen* pen, GpCustomLineCap* cap);
Status WINAPI GdipGetPenCustomEndCap(GpPen* pen, GpCustomLineCap** cap);
// The limit is the ratio of miter length to pen width, so it scales with the pen: a limit of 10 on
// a pen 2 wide allows a miter 20 long.
Status WINAPI GdipSetPenMiterLimit(GpPen* pen, REAL limit);
Status WINAPI GdipGetPenMiterLimit(GpPen* pen, REAL* limit);
Status WINAPI GdipSetPenMode(GpPen* pen, GpPenAlignment mode);
Status WINAPI GdipGetPenMode(GpPen* pen, GpPenAlignment* mode);
Status WINAPI GdipSetPenTransform(GpPen* pen, GpMatrix* matrix);
Status WINAPI GdipGetPenTransform(GpPen* pen, GpMatrix* matrix);
Status WINAPI GdipResetPenTransform(GpPen* pen);
Status WINAPI GdipMultiplyPenTransform(GpPen* pen, const GpMatrix* matrix, GpMatrixOrder order);
Status WINAPI GdipTranslatePenTransform(GpPen* pen, REAL dx, REAL dy, GpMatrixOrder order);
Status WINAPI GdipScalePenTransform(GpPen* pen, REAL sx, REAL sy, GpMatrixOrder order);
Status WINAPI GdipRotatePenTransform(GpPen* pen, REAL angle, GpMatrixOrder order);
Status WINAPI GdipSetPenColor(GpPen* pen, ARGB color);
Status WINAPI GdipGetPenColor(GpPen* pen, ARGB* color);
Status WINAPI GdipSetPenBrushFill(GpPen* pen, GpBrush* brush);
// In GDI+ the brush handed out is a new object for the caller to delete; changing it doesn't
// affect the pen until it is set again.
Status WINAPI GdipGetPenBrushFill(GpPen* pen, GpBrush** brush);
Status WINAPI GdipGetPenFillType(GpPen* pen, GpPenType* type);
Status WINAPI GdipGetPenDashStyle(GpPen* pen, GpDashStyle* style);
Status WINAPI GdipSetPenDashStyle(GpPen* pen, GpDashStyle style);
Status WINAPI GdipGetPenDashOffset(GpPen* pen, REAL* offset);
Status WINAPI GdipSetPenDashOffset(GpPen* pen, REAL offset);
Status WINAPI GdipGetPenDashCount(GpPen* pen, INT* count);
Status WINAPI GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count);
// The count should be the one from GdipGetPenDashCount, and the array must have room for that many
// floats.
Status WINAPI GdipGetPenDashArray(GpPen* pen, REAL* dashes, INT count);
Status WINAPI GdipGetPenCompoundCount(GpPen* pen, INT* count);
// Values are fractions of the pen width in rising order from 0 to 1, in pairs that start and end a
// stripe, so the count is even. On a pen 10 wide, 0, 0.2, 0.8, 1 draws two stripes of 2 with a gap
// of 6.
Status WINAPI GdipSetPenCompoundArray(GpPen* pen, const REAL* values, INT count);
Status WINAPI GdipGetPenCompoundArray(GpPen* pen, REAL* values, INT count);

// Brushes
Status WINAPI GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
Status WINAPI GdipSetSolidFillColor(GpSolidFill* brush, ARGB color);
Status WINAPI GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color);
Status WINAPI GdipCloneBrush(GpBrush* brush, GpBrush** clone);
Status WINAPI GdipDeleteBrush(GpBrush* brush);
Status WINAPI GdipGetBrushType(GpBrush* brush, GpBrushType* type);

// Font families and collections
Status WINAPI GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection,
                                           GpFontFamily** family);
Status WINAPI GdipDeleteFontFamily(GpFontFamily* family);
Status WINAPI GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** clone);
Status WINAPI GdipGetGenericFontFamilySansSerif(GpFontFamily** family);
Status WINAPI GdipGetGenericFontFamilySerif(GpFontFamily** family);
Status WINAPI GdipGetGenericFontFamilyMonospace(GpFontFamily** family);
// `name` holds LF_FACESIZE (32) units.
Status WINAPI GdipGetFamilyName(const GpFontFamily* family, WCHAR name[LF_FACESIZE], LANGID language);
Status WINAPI GdipIsStyleAvailable(const GpFontFamily* family, INT style, BOOL* available);
// In font design units, the scale for ascent, descent and line spacing as well. A pixel value is
// size * value / em height: an ascent of 1536 with an em of 2048 at 16 pixels is 12 pixels.
Status WINAPI GdipGetEmHeight(const GpFontFamily* family, INT style, UINT16* height);
Status WINAPI GdipGetCellAscent(const GpFontFamily* family, INT style, UINT16* ascent);
Status WINAPI GdipGetCellDescent(const GpFontFamily* family, INT style, UINT16* descent);
Status WINAPI GdipGetLineSpacing(const GpFontFamily* family, INT style, UINT16* spacing);
Status WINAPI GdipNewInstalledFontCollection(GpFontCollection** collection);
Status WINAPI GdipNewPrivateFontCollection(GpFontCollection** collection);
// Takes the address of the handle, unlike most delete functions here. Families and fonts taken
// from the collection should be released before it.
Status WINAPI GdipDeletePrivateFontCollection(GpFontCollection** collection);
Status WINAPI GdipPrivateAddFontFile(GpFontCollection* collection, const WCHAR* filename);
Status WINAPI GdipGetFontCollectionFamilyCount(GpFontCollection* collection, INT* count);
// The array needs room for wanted pointers, normally the number from
// GdipGetFontCollectionFamilyCount; found says how many were stored, so loop up to found and not
// wanted.
Status WINAPI GdipGetFontCollectionFamilyList(GpFontCollection* collection, INT wanted, GpFontFamily** families,
                                              INT* found);

// Fonts
Status WINAPI GdipCreateFont(const GpFontFamily* family, REAL size, INT style, INT unit, GpFont** font);
Status WINAPI GdipCreateFontFromDC(HDC hdc, GpFont** font);
Status WINAPI GdipCreateFontFromLogfontA(HDC hdc, const LOGFONTA* logfont, GpFont** font);
Status WINAPI GdipCloneFont(GpFont* font, GpFont** clone);
Status WINAPI GdipDeleteFont(GpFont* font);
Status WINAPI GdipGetFamily(GpFont* font, GpFontFamily** family);
Status WINAPI GdipGetFontStyle(GpFont* font, INT* style);
// The size is in the font's own unit, so read GdipGetFontUnit with it: 12 may be points or pixels.
Status WINAPI GdipGetFontSize(GpFont* font, REAL* size);
Status WINAPI GdipGetFontUnit(GpFont* font, GpUnit* unit);
Status WINAPI GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height);
// The line height in pixels at the given resolution. A 12-point font at 96 dpi is 16 pixels; with
// line spacing 2304 and em height 2048 the result is 16 * 2304 / 2048 = 18.
Status WINAPI GdipGetFontHeightGivenDPI(const GpFont* font, REAL dpi, REAL* height);
Status WINAPI GdipGetLogFontA(GpFont* font, GpGraphics* graphics, LOGFONTA* logfont);

// String formats
Status WINAPI GdipCreateStringFormat(INT flags, LANGID language, GpStringFormat** format);
Status WINAPI GdipStringFormatGetGenericDefault(GpStringFormat** format);
// Differs from the generic default in leaving out the extra space GDI+ adds around text, so it
// suits exact measuring and placing runs side by side.
Status WINAPI GdipStringFormatGetGenericTypographic(GpStringFormat** format);
Status WINAPI GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone);
Status WINAPI GdipDeleteStringFormat(GpStringFormat* format);
Status WINAPI GdipSetStringFormatFlags(GpStringFormat* format, INT flags);
Status WINAPI GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags);
Status WINAPI GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align);
Status WINAPI GdipGetStringFormatAlign(const GpStringFormat* format, StringAlignment* align);
// Aligns across the lines, which is vertical for ordinary horizontal text;
// GdipSetStringFormatAlign works along the line. Centring text in a box needs both.
Status WINAPI GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align);
Status WINAPI GdipGetStringFormatLineAlign(const GpStringFormat* format, StringAlignment* align);
Status WINAPI GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming);
Status WINAPI GdipGetStringFormatTrimming(const GpStringFormat* format, StringTrimming* trimming);
Status WINAPI GdipSetStringFormatHotkeyPrefix(GpStringFormat* format, INT prefix);
Status WINAPI GdipGetStringFormatHotkeyPrefix(const GpStringFormat* format, INT* prefix);
// In GDI+ the stops are distances from one tab to the next, not positions: with a first offset of
// 0, stops of 50 and 30 put tabs at 50 and 80.
Status WINAPI GdipSetStringFormatTabStops(GpStringFormat* format, REAL first_offset, INT count, const REAL* stops);
Status WINAPI GdipGetStringFormatTabStopCount(const GpStringFormat* format, INT* count);
Status WINAPI GdipGetStringFormatTabStops(const GpStringFormat* format, INT count, REAL* first_offset, REAL* stops);
Status WINAPI GdipSetStringFormatDigitSubstitution(GpStringFormat* format, LANGID language,
                                                   StringDigitSubstitute method);
Status WINAPI GdipGetStringFormatDigitSubstitution(const GpStringFormat* format, LANGID* language,
                                                   StringDigitSubstitute* method);
// Sets the ranges that GdipMeasureCharacterRanges later measures, one region for each range, so
// its count has to match the number set here.
Status WINAPI GdipSetStringFormatMeasurableCharacterRanges(GpStringFormat* format, INT count,
                                                           const CharacterRange* ranges);
Status WINAPI GdipGetStringFormatMeasurableCharacterRangeCount(const GpStringFormat* format, INT* count);

// Text
Status WINAPI GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                             const RectF* layout, const GpStringFormat* format, const GpBrush* brush);
// A length of -1 means that the string ends at its null. A layout width or height of 0 leaves that
// direction unbounded. codepoints_fitted and lines_filled tell how much of the text fitted, which
// is how long text can be split over pages.
Status WINAPI GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                                const RectF* layout, const GpStringFormat* format, RectF* bounds,
                                INT* codepoints_fitted, INT* lines_filled);

// One region per measurable character range of the format, covering that range's text.
Status WINAPI GdipMeasureCharacterRanges(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                                         const RectF& layout, const GpStringFormat* format, INT count,
                                         GpRegion** regions);
// Characters (or glyph indices without CmapLookup) at given baseline positions: one per
// unit, or only the first with RealizedAdvance.
Status WINAPI GdipDrawDriverString(GpGraphics* graphics, const UINT16* text, INT length, const GpFont* font,
                                   const GpBrush* brush, const PointF* positions, INT flags,
                                   const GpMatrix* matrix);

// Image attributes
Status WINAPI GdipCreateImageAttributes(GpImageAttributes** attributes);
Status WINAPI GdipCloneImageAttributes(const GpImageAttributes* attributes, GpImageAttributes** clone);
Status WINAPI GdipDisposeImageAttributes(GpImageAttributes* attributes);
// Sets the category to leave colours unchanged, which also shields it from the Default category's
// settings; GdipResetImageAttributes clears the category so that those apply again.
Status WINAPI GdipSetImageAttributesToIdentity(GpImageAttributes* attributes, ColorAdjustType type);
Status WINAPI GdipResetImageAttributes(GpImageAttributes* attributes, ColorAdjustType type);
// With enable FALSE the adjustment is switched off for the category and the matrices aren't
// needed. gray_matrix matters for ColorMatrixFlagsAltGray and may otherwise be null.
Status WINAPI GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                                const ColorMatrix* color_matrix, const ColorMatrix* gray_matrix,
                                                ColorMatrixFlags flags);
// The threshold runs from 0 to 1: components above it become full and the rest zero, so 0.5 turns
// 200 into 255 and 100 into 0.
Status WINAPI GdipSetImageAttributesThreshold(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                              REAL threshold);
Status WINAPI GdipSetImageAttributesGamma(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                          REAL gamma);
// Suspends the category's adjustments without discarding them; calling again with FALSE brings
// them back.
Status WINAPI GdipSetImageAttributesNoOp(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable);
// Pixels whose red, green and blue each lie between those of low and high become transparent. The
// test works by component, so low must not exceed high in one of them even if it is the smaller
// number as a whole.
Status WINAPI GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                              ARGB low, ARGB high);
Status WINAPI GdipSetImageAttributesOutputChannel(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                                  ColorChannelFlags flags);
Status WINAPI GdipSetImageAttributesOutputChannelColorProfile(GpImageAttributes* attributes, ColorAdjustType type,
                                                              BOOL enable, const WCHAR* profile);
// The array holds count pairs. It acts on exact colours, whereas GdipSetImageAttributesColorKeys
// takes a range.
Status WINAPI GdipSetImageAttributesRemapTable(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                               UINT count, const ColorMap* map);
// Decides what is sampled beyond the image's edge; color is used there with WrapModeClamp.
// TileFlipXY is a common choice when scaling, as it keeps edge pixels from blending with
// transparent surroundings.
Status WINAPI GdipSetImageAttributesWrapMode(GpImageAttributes* attributes, WrapMode wrap, ARGB color, BOOL clamp);
// Adjusts the palette in place by the given category's settings, so pass a copy if the original
// colours must be kept.
Status WINAPI GdipGetImageAttributesAdjustedPalette(GpImageAttributes* attributes, ColorPalette* palette,
                                                    ColorAdjustType type);

}  // namespace DllExports
}  // namespace Gdiplus

namespace gdiplus {
// Objects handed out and not yet deleted or disposed (images, graphics, pens, brushes,
// fonts, families, formats, attributes, matrices, private collections).
int LiveGdiplusObjectCount();
// True between a successful GdiplusStartup and the matching GdiplusShutdown.
bool IsStarted();
// The version that the last successful GdiplusStartup asked for; 0 before any.
UINT32 LastStartedVersion();
}  // namespace gdiplus

// One GDI+ graphics, optionally with an off-screen buffer: a memory DC compatible with
// a target DC, a compatible bitmap in it, and a graphics drawing into that bitmap.
#pragma once

#include <cstdint>

#include "gdiplus/gdip_object.h"
#include "gdiplus/image.h"
#include "gdiplus/pen.h"
#include "gdiplus/region.h"
#include "gdiplus/string_format.h"

// Wraps the GDI+ graphics calls behind one owning object that starts empty and is filled by one of
// the Create methods, or by SetTypedHandle with a handle made elsewhere. Drawing, state and
// clipping methods then act on the held graphics. With CreateBuffered, drawing lands in the
// off-screen bitmap and reaches the target DC only through a separate step: BlitTo, BlitAll or
// AlphaBlendTo. Transform, clip and rendering settings persist between calls, so their order
// matters. Save and Restore, or a container, bracket temporary changes.
class Graphics : public GdipObject {
 public:
  // Leaves the handles null through the field initializers, so a Create method or SetTypedHandle
  // must come before drawing.
  Graphics() = default;
  // A copy has the same fields but holds nothing: the handles have one owner.
  Graphics(const Graphics& other) : GdipObject(other), WindowRect(other.WindowRect), Width(other.Width),
                                    Height(other.Height) {}
  // Assignment is barred because a memberwise one would overwrite the handles held on the left and
  // leave two objects releasing those on the right.
  Graphics& operator=(const Graphics&) = delete;
  // Runs the same release as an explicit Delete(). Its result is dropped, since holding nothing is
  // a normal state at destruction.
  ~Graphics() override { Delete(); }

  // Stores the pointer without releasing an earlier graphics, so call Delete() first if one is
  // held. The cast is unchecked: the handle must really be a GpGraphics*.
  void SetTypedHandle(void* handle) override { TypedHandle = static_cast<Gdiplus::GpGraphics*>(handle); }

  // Releases the graphics and the buffer, never the target DC. False when no graphics was held.
  bool Delete();
  bool CreateFromHWND(HWND window, OptionalArg<bool> use_icm = {});
  // The copies to the target DC start at (SourceX, SourceY) of the buffer.
  bool BlitTo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              OptionalArg<std::int32_t> rop = {});
  // Takes no position or size, unlike BlitTo, so the caller can vary only the raster operation.
  bool BlitAll(OptionalArg<std::int32_t> rop = {});
  // The alpha parameter is a 32-bit integer, while GDI's constant alpha is one byte, from 0 for
  // transparent to 255 for opaque. A value of 128 is about half.
  bool AlphaBlendTo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t alpha);
  bool CreateFromHDC(HDC dc, OptionalArg<HANDLE> device = {});
  // Deletes what is held, then builds a width x height buffer on `target`.
  bool CreateBuffered(HDC target, std::int32_t width, std::int32_t height);
  // Lends the buffer's DC for plain GDI drawing and gives null when there is no buffer. The object
  // keeps ownership: don't delete the DC, and don't use it after Delete() or another
  // CreateBuffered.
  HDC GetMemoryDC() const { return MemoryDc; }

  // Affects the edges of lines, curves and filled shapes. GDI+ controls text separately, through
  // SetTextRenderingHint.
  bool SetSmoothingMode(std::int32_t mode);
  bool DrawLine(const Pen& pen, float x1, float y1, float x2, float y2);
  // GDI+ outlines cover one pixel more than fills: with a one-pixel pen, width 10 at x 0 touches
  // columns 0 to 10, while FillRectangle covers 0 to 9.
  bool DrawRectangle(const Pen& pen, float x, float y, float width, float height);
  // The brush is typed only as GdipObject, so the compiler also accepts a pen or a matrix here.
  // The caller must pass a real brush.
  bool FillRectangle(const GdipObject& brush, float x, float y, float width, float height);
  bool DrawString(const Text& text, const Font& font, const GdipObject& brush, const Gdiplus::RectF& layout,
                  const StringFormat* format = nullptr);
  // Takes the image by non-const reference, unlike DrawImageRectRect, so a const Image or a
  // temporary can't be passed.
  bool DrawImage(Image& image, float x, float y, float width, float height, OptionalArg<std::int32_t> unit = {});
  // Scales the source rectangle into the destination one: a 100 x 50 source drawn into 200 x 100
  // is doubled both ways. Null attributes mean no colour adjustment.
  bool DrawImageRectRect(const Image& image, float x, float y, float width, float height, float source_x,
                         float source_y, float source_width, float source_height,
                         OptionalArg<std::int32_t> unit = {}, const ImageAttributes* attributes = nullptr);

  // The drawing surface: creation on an image and the graphics' DC.
  bool CreateFromImage(const Image& image);
  // Must be paired with ReleaseHdc. Until then GDI+ treats the graphics as busy and refuses other
  // calls on it.
  HDC GetHdc();
  // Pass the DC that GetHdc returned from this same graphics.
  bool ReleaseHdc(HDC dc);

  // Rendering settings, world transform, page and coordinate spaces.
  std::int32_t GetCompositingMode();
  bool SetCompositingMode(std::int32_t mode);
  bool GetRenderingOrigin(std::int32_t& x, std::int32_t& y);
  // Moves the origin that GDI+ uses for hatch patterns and dithering; shapes stay where they are.
  bool SetRenderingOrigin(std::int32_t x, std::int32_t y);
  std::int32_t GetCompositingQuality();
  bool SetCompositingQuality(std::int32_t quality);
  std::int32_t GetSmoothingMode();
  bool SetTextRenderingHint(std::int32_t hint);
  std::int32_t GetTextRenderingHint();
  bool SetInterpolationMode(std::int32_t mode);
  std::int32_t GetInterpolationMode();
  bool SetPixelOffsetMode(std::int32_t mode);
  std::int32_t GetPixelOffsetMode();

  bool SetTransform(const GdipObject& matrix);
  // The matrix is the output even though it is const: GDI+ writes into the existing native matrix,
  // so it must have been created beforehand.
  bool GetTransform(const GdipObject& matrix);
  bool ResetTransform();
  // Order decides which operation reaches the points first. Translating by 10 and then scaling by
  // 2 sends x = 5 to 20 when both are prepended (5 * 2 + 10), but to 30 when both are appended ((5
  // + 10) * 2).
  bool MultiplyTransform(const GdipObject& matrix, OptionalArg<std::int32_t> order = {});
  bool TranslateTransform(float dx, float dy, OptionalArg<std::int32_t> order = {});
  bool ScaleTransform(float sx, float sy, OptionalArg<std::int32_t> order = {});
  // The angle is in degrees, and positive values turn clockwise on a surface whose y axis points
  // down.
  bool RotateTransform(float angle, OptionalArg<std::int32_t> order = {});

  // GDI+ refuses the world unit as a page unit.
  bool SetPageUnit(std::int32_t unit);
  std::int32_t GetPageUnit();
  bool SetPageScale(float scale);
  float GetPageScale();
  float GetDpiX();
  float GetDpiY();
  // The destination space comes before the source space, so swapping them inverts the mapping.
  // GDI+ transforms the points in place.
  bool TransformPoints(std::int32_t destination, std::int32_t source, List<PointF>& points);
  bool TransformPointsI(std::int32_t destination, std::int32_t source, List<Gdiplus::Point>& points);
  ARGB GetNearestColor(ARGB color);

  bool DrawLineI(const Pen& pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  // Joins consecutive points without closing the figure, so four points give three segments.
  bool DrawLines(const Pen& pen, List<PointF>& list);
  bool DrawLinesI(const Pen& pen, List<Gdiplus::Point>& list);
  // Angles are in degrees, clockwise from the x axis. The last one is a sweep, not an end angle:
  // start 90 with sweep 45 ends at 135.
  bool DrawArc(const Pen& pen, float x, float y, float width, float height, float start, float sweep);
  bool DrawArcI(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, float start, float sweep);
  bool DrawBezier(const Pen& pen, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
  bool DrawBezierI(const Pen& pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4);
  // Each curve after the first reuses the previous end point, so the list needs 3n + 1 points: 4,
  // 7, 10 and so on.
  bool DrawBeziers(const Pen& pen, List<PointF>& list);
  bool DrawBeziersI(const Pen& pen, List<Gdiplus::Point>& list);
  bool DrawRectangleI(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  bool DrawRectangles(const Pen& pen, List<RectF>& list);
  bool DrawRectanglesI(const Pen& pen, List<Gdiplus::Rect>& list);
  bool DrawEllipse(const Pen& pen, float x, float y, float width, float height);
  bool DrawEllipseI(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  bool DrawPie(const Pen& pen, float x, float y, float width, float height, float start, float sweep);
  bool DrawPieI(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, float start, float sweep);
  // GDI+ joins the last point to the first, so the start need not be repeated.
  bool DrawPolygon(const Pen& pen, List<PointF>& list);
  bool DrawPolygonI(const Pen& pen, List<Gdiplus::Point>& list);
  bool DrawPath(const Pen& pen, const GdipObject& path);
  bool DrawCurve(const Pen& pen, List<PointF>& list);
  bool DrawCurveI(const Pen& pen, List<Gdiplus::Point>& list);
  // A tension of 0 gives straight segments, and larger values bend the curve more.
  bool DrawCurve2(const Pen& pen, List<PointF>& list, float tension);
  bool DrawCurve2I(const Pen& pen, List<Gdiplus::Point>& list, float tension);
  // The offset is the index of the starting point, and offset + segments must stay below the point
  // count. With five points, offset 1 and 3 segments run from point 1 to point 4.
  bool DrawCurve3(const Pen& pen, List<PointF>& list, std::int32_t offset, std::int32_t segments, float tension);
  bool DrawCurve3I(const Pen& pen, List<Gdiplus::Point>& list, std::int32_t offset, std::int32_t segments, float tension);
  bool DrawClosedCurve(const Pen& pen, List<PointF>& list);
  bool DrawClosedCurveI(const Pen& pen, List<Gdiplus::Point>& list);
  bool DrawClosedCurve2(const Pen& pen, List<PointF>& list, float tension);
  bool DrawClosedCurve2I(const Pen& pen, List<Gdiplus::Point>& list, float tension);

  // Replaces the pixels inside the current clip, alpha included, instead of blending over them.
  bool Clear(OptionalArg<ARGB> color = {});
  bool FillRectangleRectF(const GdipObject& brush, const RectF& rect);
  bool FillRectangleI(const GdipObject& brush, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  bool FillRectangles(const GdipObject& brush, List<RectF>& list);
  bool FillRectanglesI(const GdipObject& brush, List<Gdiplus::Rect>& list);
  // The fill mode matters where the outline crosses itself: alternate leaves some enclosed areas
  // empty that winding fills.
  bool FillPolygon(const GdipObject& brush, List<PointF>& list, OptionalArg<std::int32_t> mode = {});
  bool FillPolygonI(const GdipObject& brush, List<Gdiplus::Point>& list, OptionalArg<std::int32_t> mode = {});
  bool FillEllipse(const GdipObject& brush, float x, float y, float width, float height);
  bool FillEllipseI(const GdipObject& brush, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  bool FillPie(const GdipObject& brush, float x, float y, float width, float height, float start, float sweep);
  bool FillPieI(const GdipObject& brush, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, float start, float sweep);
  // Brush and path have the same static type, so swapped arguments still compile. The brush comes
  // first, as in FillRegion.
  bool FillPath(const GdipObject& brush, const GdipObject& path);
  bool FillClosedCurve(const GdipObject& brush, List<PointF>& list);
  bool FillClosedCurve2(const GdipObject& brush, List<PointF>& list, float tension, OptionalArg<std::int32_t> mode = {});
  bool FillClosedCurveI(const GdipObject& brush, List<Gdiplus::Point>& list);
  bool FillClosedCurve2I(const GdipObject& brush, List<Gdiplus::Point>& list, float tension, OptionalArg<std::int32_t> mode = {});
  bool FillRegion(const GdipObject& brush, const GdipObject& region);

  // Text, images, metafiles, clipping, saved states and containers.
  bool MeasureString(const Text& text, const Font& font, const RectF& layout, const StringFormat* format,
                     RectF& box);
  // GDI+ reads the character ranges from the format, so they must be set there beforehand, and
  // count must match their number. Each range yields one region.
  bool MeasureCharacterRanges(const Text& text, const Font& font, const RectF& layout, const StringFormat* format,
                              std::int32_t count, List<Region>& regions);
  // Needs a position for every UTF-16 unit of the text (one with RealizedAdvance); fewer are refused.
  bool DrawDriverString(const Text& text, const Font& font, const GdipObject& brush, List<PointF>& positions,
                        OptionalArg<std::int32_t> flags = {}, const GdipObject* matrix = nullptr);
  bool SetTextContrast(std::uint32_t contrast);
  std::uint32_t GetTextContrast();

  // With no size given, GDI+ uses the image's physical size: 192 pixels at 192 dpi cover 96 pixels
  // on a 96 dpi surface.
  bool DrawImageAt(const Image& image, float x, float y);
  bool DrawImageAtI(const Image& image, std::int32_t x, std::int32_t y);
  // GDI+ draws a cached bitmap only under an identity or translating transform, and its format
  // must still suit the device.
  bool DrawCachedBitmap(const GdipObject& cached, float x, float y);
  bool DrawImageI(Image& image, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  OptionalArg<std::int32_t> unit = {});
  // The points are the upper-left, upper-right and lower-left corners, and GDI+ derives the
  // fourth. From (0, 0), (100, 0) and (20, 50) it is (120, 50).
  bool DrawImagePoints(const Image& image, float x1, float y1, float x2, float y2, float x3, float y3);
  bool DrawImagePointsI(const Image& image, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                        std::int32_t x3, std::int32_t y3);
  bool DrawImagePointRect(const Image& image, float x, float y, float source_x, float source_y, float source_width,
                          float source_height, OptionalArg<std::int32_t> unit = {});
  bool DrawImagePointRectI(const Image& image, std::int32_t x, std::int32_t y, std::int32_t source_x, std::int32_t source_y,
                           std::int32_t source_width, std::int32_t source_height, OptionalArg<std::int32_t> unit = {});
  bool DrawImageRectRectI(const Image& image, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::int32_t source_x, std::int32_t source_y, std::int32_t source_width,
                          std::int32_t source_height, OptionalArg<std::int32_t> unit = {}, const ImageAttributes* attributes = nullptr);
  bool DrawImagePointsRect(const Image& image, float x1, float y1, float x2, float y2, float x3, float y3,
                           float source_x, float source_y, float source_width, float source_height,
                           OptionalArg<std::int32_t> unit = {}, const ImageAttributes* attributes = nullptr);
  bool DrawImagePointsRectI(const Image& image, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                            std::int32_t x3, std::int32_t y3, std::int32_t source_x, std::int32_t source_y,
                            std::int32_t source_width, std::int32_t source_height, OptionalArg<std::int32_t> unit = {},
                            const ImageAttributes* attributes = nullptr);

  // GDI+ hands the metafile's records to the routine, which must play those it wants drawn and can
  // return FALSE to stop. The call is synchronous, so data needs to live only until it returns.
  bool EnumerateMetafileDestPoint(const Image& metafile, const PointF& destination,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  bool EnumerateMetafileDestPointI(const Image& metafile, const Gdiplus::Point& destination,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  // The destinations are three corners of a parallelogram, in the same order as for
  // DrawImagePoints.
  bool EnumerateMetafileDestPoints(const Image& metafile, List<PointF>& destinations,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  bool EnumerateMetafileDestPointsI(const Image& metafile, List<Gdiplus::Point>& destinations,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  bool EnumerateMetafileDestRect(const Image& metafile, const RectF& destination,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  bool EnumerateMetafileDestRectI(const Image& metafile, const Gdiplus::Rect& destination,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  // The source rectangle selects part of the metafile, and unit says how that rectangle is
  // measured; here it has no default.
  bool EnumerateMetafileSrcRectDestPoint(const Image& metafile, const PointF& destination, const RectF& source, std::int32_t unit,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestPointI(const Image& metafile, const Gdiplus::Point& destination, const Gdiplus::Rect& source, std::int32_t unit,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestPoints(const Image& metafile, List<PointF>& destinations, const RectF& source, std::int32_t unit,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestPointsI(const Image& metafile, List<Gdiplus::Point>& destinations, const Gdiplus::Rect& source, std::int32_t unit,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestRect(const Image& metafile, const RectF& destination, const RectF& source, std::int32_t unit,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestRectI(const Image& metafile, const Gdiplus::Rect& destination, const Gdiplus::Rect& source, std::int32_t unit,
                 Gdiplus::EnumerateMetafileProc routine, OptionalArg<void*> data = {},
                 const ImageAttributes* attributes = nullptr);

  // The mode says how the new area combines with the current clip, such as replacing or
  // intersecting it.
  bool SetClipGraphics(const Graphics& other, OptionalArg<std::int32_t> mode = {});
  bool SetClipPath(const GdipObject& path, OptionalArg<std::int32_t> mode = {});
  bool SetClipRect(float x, float y, float width, float height, OptionalArg<std::int32_t> mode = {});
  bool SetClipRectI(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, OptionalArg<std::int32_t> mode = {});
  bool SetClipRegion(const Region& region, OptionalArg<std::int32_t> mode = {});
  bool SetClipHrgn(HRGN region, OptionalArg<std::int32_t> mode = {});
  bool ResetClip();
  // Shifts the clip area alone; the world transform and later drawing coordinates are unchanged.
  bool TranslateClip(float dx, float dy);
  bool TranslateClipI(std::int32_t dx, std::int32_t dy);
  // Like GetTransform, fills an object that must already exist, despite the const reference.
  bool GetClip(const Region& region);
  RectF GetClipBounds();
  Gdiplus::Rect GetClipBoundsI();
  // Unlike GetClipBounds, this also takes in the limits of the surface itself, so an unlimited
  // clip still gives a finite box.
  RectF GetVisibleClipBounds();
  Gdiplus::Rect GetVisibleClipBoundsI();
  bool IsClipEmpty();
  bool IsVisibleClipEmpty();
  bool IsVisiblePoint(float x, float y);
  bool IsVisiblePointI(std::int32_t x, std::int32_t y);
  bool IsVisibleRect(float x, float y, float width, float height);
  bool IsVisibleRectI(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

  // Returns the token that Restore needs. Going back to an earlier state discards later ones:
  // after saving A and then B, restoring A makes B unusable.
  std::uint32_t Save();
  bool Restore(std::uint32_t state);
  // Maps source onto destination for what is drawn inside: a 100 x 100 source on a 200 x 200
  // destination doubles sizes. Keep the returned token for EndContainer.
  std::uint32_t BeginContainer(const RectF& destination, const RectF& source, OptionalArg<std::int32_t> unit = {});
  std::uint32_t BeginContainerI(const Gdiplus::Rect& destination, const Gdiplus::Rect& source,
                                OptionalArg<std::int32_t> unit = {});
  // Opens a container without a mapping of its own, so it only isolates state changes until
  // EndContainer.
  std::uint32_t BeginContainer2();
  bool EndContainer(std::uint32_t state);
  // Embeds the bytes as a comment record, which matters only while a metafile is being recorded.
  bool Comment(const ByteSet& data);

  Gdiplus::GpGraphics* TypedHandle = nullptr;
  // Borrowed, so the caller must keep this DC valid for as long as the buffer is copied to it.
  HDC TargetDc = nullptr;
  HDC MemoryDc = nullptr;
  // GDI can't delete a bitmap while it is selected into a DC, so PreviousBitmap has to go back
  // into MemoryDc before this one is destroyed.
  HBITMAP Bitmap = nullptr;
  // The object that MemoryDc held before Bitmap was selected. It is kept only to be put back, not
  // as something to delete.
  HGDIOBJ PreviousBitmap = nullptr;
  HWND Window = nullptr;
  RECT WindowRect{0, 0, 0, 0};
  // Width and Height survive copying while the buffer does not, so a non-zero size is no proof of
  // a buffer; check MemoryDc for that.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // With SourceX 10 and SourceY 20, a 100 x 50 BlitTo reads the buffer from (10, 20) up to (110,
  // 70). A copied Graphics starts again at 0, 0.
  std::int32_t SourceX = 0;
  std::int32_t SourceY = 0;
};

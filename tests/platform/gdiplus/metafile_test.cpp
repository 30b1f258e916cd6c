/*
 * Exercises metafiles through the flat GDI+ API: loading, header reading, drawing, enumeration and
 * refusal of damaged input. Bytes built in memory go through StreamOf and LoadStream to become an
 * image, which is drawn onto the bitmap made by Canvas and checked pixel by pixel with At.
 * Enumerating tests pass the Record callback a Routine, which logs the records and can play them
 * back. The Metafiles fixture starts GDI+ for each test, owns the current canvas and compares live
 * object counts at the end, so a test has to dispose of the images it loads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/win32/codepage.h"
#include "tests/platform/gdiplus/encoder_lookup.h"
#include "tests/platform/gdiplus/metafile_fixtures.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;
using metafile_fixtures::Bytes;

namespace {

// Copies the bytes into a global memory block and wraps it in a stream that the caller releases.
// An empty input still gets a one-byte block, since a movable block of size zero has no memory to
// lock.
IStream* StreamOf(const Bytes& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  IStream* stream = nullptr;
  // TRUE hands the block to the stream, so releasing the stream frees it and no GlobalFree appears
  // here.
  CreateStreamOnHGlobal(block, TRUE, &stream);
  ULARGE_INTEGER size{};
  size.QuadPart = bytes.size();
  // GlobalAlloc may round a block up, and an empty input was given one byte. Setting the size
  // makes the stream end exactly where the data does, which the tests of truncated files depend
  // on.
  stream->SetSize(size);
  return stream;
}

// Drops this function's stream reference straight after the load. The tests go on to draw the
// image, so it must manage without the caller's reference.
Status LoadStream(const Bytes& bytes, GpImage** image) {
  IStream* stream = StreamOf(bytes);
  Status status = GdipLoadImageFromStream(stream, image);
  stream->Release();
  return status;
}

// Holds at most one canvas at a time in bitmap_ and graphics_. Loaded images are not tracked, so
// one that a test forgets shows up as a leak in TearDown.
class Metafiles : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    // Counted after startup, so objects that startup itself may create are not blamed on the test.
    before_ = gdiplus::LiveGdiplusObjectCount();
  }
  // The order matters: the graphics goes before the bitmap it draws on, the count is taken once
  // the canvas is gone, and shutdown comes last because the calls above need GDI+ running.
  void TearDown() override {
    if (graphics_) GdipDeleteGraphics(graphics_);
    if (bitmap_) GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap_));
    EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), before_) << "a GDI+ object leaked";
    GdiplusShutdown(token_);
  }
  GpImage* Load(const Bytes& bytes) {
    GpImage* image = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. A failed load therefore carries on, and the caller may receive null.
    EXPECT_EQ(LoadStream(bytes, &image), Ok);
    return image;
  }
  // Makes a white canvas, so an untouched pixel reads 0xffffffff. It overwrites both fields
  // without freeing what they held, so a test that needs a second canvas must first release the
  // old pair.
  GpGraphics* Canvas(int width, int height) {
    EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap_), Ok);
    EXPECT_EQ(GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(bitmap_), &graphics_), Ok);
    GdipGraphicsClear(graphics_, 0xffffffff);
    return graphics_;
  }
  // Reads the fixture's own canvas, so a canvas has to exist first. Other images are read with
  // PixelOf.
  ARGB At(int x, int y) {
    ARGB colour = 0;
    EXPECT_EQ(GdipBitmapGetPixel(bitmap_, x, y, &colour), Ok);
    return colour;
  }
  // The lengths of the runs of pixels of `colour` and of other colours along row y, left to right.
  std::vector<int> RunsAlong(int y, int left, int right, ARGB colour) {
    // The result holds lengths only and doesn't say whether the first run is inked; the caller
    // checks the first pixel for that. Four inked pixels and two others, repeated, give 4, 2, 4,
    // 2. The range excludes right.
    std::vector<int> runs;
    bool inked = false;
    for (int x = left; x < right; ++x) {
      bool here = At(x, y) == colour;
      // The empty test opens the first run whatever its colour, so runs.back() below has an
      // element to count in.
      if (runs.empty() || here != inked) runs.push_back(0), inked = here;
      ++runs.back();
    }
    return runs;
  }
  // Counts pixels whose blue channel is below 128, with right and bottom excluded. Black text on
  // white counts, half-toned edges count when dark enough, and pure blue does not count at all.
  int InkIn(int left, int top, int right, int bottom) {
    int dark = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) dark += (At(x, y) & 0xff) < 128;
    return dark;
  }

  ULONG_PTR token_ = 0;
  int before_ = 0;
  // Owned by the fixture. A test that frees these early must set them back to null, or TearDown
  // frees them a second time.
  GpBitmap* bitmap_ = nullptr;
  GpGraphics* graphics_ = nullptr;
};

// What a loaded picture should report about itself. Width and height are in pixels for the
// enhanced metafiles and in the file's own units for the WMF, matching dpi in each case.
struct Fixture {
  const char* name;
  Bytes (*make)();
  MetafileType type;
  const GUID* format;
  UINT width, height;
  REAL dpi;
};

// Shared by the header test and the byte-by-byte damage test. An entry added here is covered by
// both, and lengthens the second by five loads for each of its bytes.
const Fixture kFixtures[] = {
    {"GDI records", metafile_fixtures::ShapesEmf, MetafileTypeEmf, &ImageFormatEMF, 100, 50, 96},
    {"GDI pictures and text", metafile_fixtures::PicturesEmf, MetafileTypeEmf, &ImageFormatEMF, 100, 50, 96},
    {"GDI paths and mapping", metafile_fixtures::PathsEmf, MetafileTypeEmf, &ImageFormatEMF, 100, 50, 96},
    {"EMF+ dual", metafile_fixtures::PlusDualEmf, MetafileTypeEmfPlusDual, &ImageFormatEMF, 100, 50, 96},
    {"EMF+ only", metafile_fixtures::PlusOnlyEmf, MetafileTypeEmfPlusOnly, &ImageFormatEMF, 100, 50, 96},
    {"placeable WMF", metafile_fixtures::ShapesWmf, MetafileTypeWmfPlaceable, &ImageFormatWMF, 1000, 500, 1000},
};

TEST_F(Metafiles, LoadAsMetafileImagesSizedFromTheirHeaders) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    GpImage* image = Load(f.make());
    ASSERT_NE(image, nullptr);
    ImageType type = ImageTypeUnknown;
    GUID format{};
    UINT width = 0, height = 0;
    REAL dpi = 0, physical_width = 0, physical_height = 0;
    GdipGetImageType(image, &type);
    GdipGetImageRawFormat(image, &format);
    GdipGetImageWidth(image, &width);
    GdipGetImageHeight(image, &height);
    GdipGetImageHorizontalResolution(image, &dpi);
    GdipGetImageDimension(image, &physical_width, &physical_height);
    EXPECT_EQ(type, ImageTypeMetafile);
    EXPECT_TRUE(std::memcmp(&format, f.format, sizeof format) == 0);
    EXPECT_EQ(width, f.width);
    EXPECT_EQ(height, f.height);
    EXPECT_FLOAT_EQ(dpi, f.dpi);
    // Metafiles measure themselves in hundredths of a millimetre: 100 px at 96 dpi is 26.46 mm.
    EXPECT_NEAR(physical_width, f.width * 2540.0 / f.dpi, 0.5);
    // The half-unit tolerance absorbs the rounding of the frame: 50 * 2540 / 96 is 1322.92, while
    // the fixture stores 1323. The WMF gives 500 * 2540 / 1000 = 1270.
    EXPECT_NEAR(physical_height, f.height * 2540.0 / f.dpi, 0.5);

    MetafileHeader header{};
    ASSERT_EQ(GdipGetMetafileHeaderFromMetafile(reinterpret_cast<GpMetafile*>(image), &header), Ok);
    EXPECT_EQ(header.Type, f.type);
    EXPECT_EQ(header.Width, static_cast<INT>(f.width));
    EXPECT_EQ(header.Height, static_cast<INT>(f.height));
    EXPECT_EQ(header.X, 0);
    EXPECT_FLOAT_EQ(header.DpiX, f.dpi);
    bool plus = f.type == MetafileTypeEmfPlusDual || f.type == MetafileTypeEmfPlusOnly;
    // The EMF+ header record is 12 bytes of record header plus 16 bytes of data, 28 in all. Files
    // without EMF+ records report 0.
    EXPECT_EQ(header.EmfPlusHeaderSize, plus ? 28 : 0);
    EXPECT_EQ(header.LogicalDpiX, plus ? 96 : static_cast<INT>(f.dpi));
    // This WMF field counts 16-bit words, so 9 means 18 bytes.
    if (f.type == MetafileTypeWmfPlaceable) EXPECT_EQ(header.WmfHeader.mtHeaderSize, 9);
    else EXPECT_EQ(header.EmfHeader.dSignature, 0x464D4520u);

    GpImage* clone = nullptr;
    ASSERT_EQ(GdipCloneImage(image, &clone), Ok);
    GdipGetImageType(clone, &type);
    EXPECT_EQ(type, ImageTypeMetafile);
    // Both the clone and the original have to be disposed of, as each is an object of its own in
    // the live count.
    GdipDisposeImage(clone);
    GdipDisposeImage(image);
  }
}

TEST_F(Metafiles, LoadFromFileAndReadHeaderFromFileAndStream) {
  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  std::string path = testing::TempDir() + "metafile_test_" + std::to_string(getpid()) + ".emf";
  Bytes bytes = metafile_fixtures::PlusDualEmf();
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  std::u16string wide = codepage::Utf8ToUtf16(path);
  // Points into wide, which must stay alive and unchanged while name is used. The cast relies on
  // WCHAR being 16 bits like char16_t.
  const WCHAR* name = reinterpret_cast<const WCHAR*>(wide.c_str());

  GpImage* image = nullptr;
  ASSERT_EQ(GdipLoadImageFromFile(name, &image), Ok);
  ImageType type = ImageTypeUnknown;
  GdipGetImageType(image, &type);
  EXPECT_EQ(type, ImageTypeMetafile);
  GdipDisposeImage(image);

  MetafileHeader from_file{}, from_stream{};
  ASSERT_EQ(GdipGetMetafileHeaderFromFile(name, &from_file), Ok);
  IStream* stream = StreamOf(bytes);
  ASSERT_EQ(GdipGetMetafileHeaderFromStream(stream, &from_stream), Ok);
  stream->Release();
  EXPECT_EQ(from_file.Type, MetafileTypeEmfPlusDual);
  EXPECT_EQ(from_stream.Type, MetafileTypeEmfPlusDual);
  // Size covers the whole file, headers included, so it equals the number of bytes written.
  EXPECT_EQ(from_file.Size, bytes.size());
  EXPECT_EQ(from_stream.Width, 100);
  std::remove(path.c_str());
}

// One callback as it arrived. The size is that of the data alone, without the record's own header:
// the 88-byte EMF header record is seen as 80.
struct Seen {
  EmfPlusRecordType type;
  UINT flags;
  UINT size;
};

// State shared between a test and the Record callback, passed as the closure pointer. With the
// defaults it logs everything, plays nothing and never stops the enumeration.
struct Routine {
  std::vector<Seen> seen;
  std::size_t stop_after = SIZE_MAX;
  GpMetafile* play = nullptr;                // play every record but these types
  std::vector<EmfPlusRecordType> skip;
  // Keeps the latest failure; a later success does not reset it to Ok.
  Status play_status = Ok;
};

// Logs the record first, then plays it if asked, then decides whether to go on. Skipped records
// are therefore still in seen.
BOOL Record(EmfPlusRecordType type, UINT flags, UINT size, const BYTE* data, VOID* closure) {
  auto* routine = static_cast<Routine*>(closure);
  routine->seen.push_back({type, flags, size});
  if (routine->play != nullptr &&
      std::find(routine->skip.begin(), routine->skip.end(), type) == routine->skip.end()) {
    Status status = GdipPlayMetafileRecord(routine->play, type, flags, size, data);
    if (status != Ok) routine->play_status = status;
  }
  // Compared after the push, so stop_after is the number of records seen: with 3, the calls answer
  // TRUE, TRUE, FALSE.
  return routine->seen.size() < routine->stop_after;
}

TEST_F(Metafiles, RecordRoutineSeesEveryRecordInOrder) {
  // WMF function numbers are reported combined with this base, which keeps them apart from EMF
  // record numbers. The closing record has function 0 and so appears as the base alone.
  const EmfPlusRecordType wmf = GDIP_WMF_RECORD_BASE;
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<Seen> expected;  // a flags or size of ~0u is not checked
  } cases[] = {
      {"GDI records", metafile_fixtures::ShapesEmf(),
       {{1, 0, 80}, {33, 0, 0}, {35, 0, 24}, {34, 0, 4}, {39, 0, 16}, {37, 0, 4}, {37, 0, 4}, {43, 0, 16},
        {38, 0, 20}, {37, 0, 4}, {27, 0, 8}, {54, 0, 8}, {14, 0, 12}}},
      // The EMF+ records take the place of the comments that carry them.
      {"EMF+ dual", metafile_fixtures::PlusDualEmf(),
       {{1, 0, 80}, {0x4001, 1, 16}, {0x4008, 0x0100, 12}, {0x4008, 0x0201, 32}, {0x400A, 0, 24},
        {0x400D, 1, 20}, {0x4025, 0, 4}, {0x4032, 0, 16}, {0x400A, 0x8000, 24}, {0x4026, 0, 4},
        {0x400A, 0x8000, 24}, {0x4008, 0x0402, 52}, {0x4013, 0x8002, 4}, {39, 0, 16}, {37, 0, 4}, {43, 0, 16}, {0x4004, 0, 0},
        {39, 0, 16}, {37, 0, 4}, {43, 0, 16}, {0x4002, 0, 0}, {14, 0, 12}}},
      {"placeable WMF", metafile_fixtures::ShapesWmf(),
       {{wmf | 0x020B, 0, 4}, {wmf | 0x020C, 0, 4}, {wmf | 0x02FC, 0, 8}, {wmf | 0x02FA, 0, 10},
        {wmf | 0x012D, 0, 2}, {wmf | 0x012D, 0, 2}, {wmf | 0x041B, 0, 8}, {wmf | 0x02FC, 0, 8},
        {wmf | 0x012D, 0, 2}, {wmf | 0x0324, 0, 14}, {wmf | 0x02FB, 0, 30}, {wmf | 0x012D, 0, 2},
        {wmf | 0x0102, 0, 2}, {wmf | 0x0521, 0, 8}, {wmf | 0x0000, 0, 0}}},
  };
  // One canvas serves all cases, because these routines have no play target and leave it
  // unpainted.
  GpGraphics* g = Canvas(100, 50);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpImage* image = Load(c.bytes);
    Routine routine;
    ASSERT_EQ(GdipEnumerateMetafileDestPoint(g, reinterpret_cast<GpMetafile*>(image), PointF{0, 0}, Record, &routine,
                                             nullptr),
              Ok);
    // Fatal, because the loop below indexes seen by the expected count and would read past its end
    // if fewer records had arrived.
    ASSERT_EQ(routine.seen.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(routine.seen[i].type, c.expected[i].type) << "record " << i;
      EXPECT_EQ(routine.seen[i].flags, c.expected[i].flags) << "record " << i;
      EXPECT_EQ(routine.seen[i].size, c.expected[i].size) << "record " << i;
    }
    // Answering FALSE stops the enumeration at once.
    Routine stopping;
    stopping.stop_after = 3;
    // Stopping early is not an error, so the call is still expected to return Ok. It also covers
    // the variant that takes an integer rectangle.
    ASSERT_EQ(GdipEnumerateMetafileDestRectI(g, reinterpret_cast<GpMetafile*>(image), Rect{0, 0, 100, 50}, Record,
                                             &stopping, nullptr),
              Ok);
    EXPECT_EQ(stopping.seen.size(), 3u);
    GdipDisposeImage(image);
  }
}

TEST_F(Metafiles, EnumerationRefusesWhatIsNotAMetafile) {
  GpGraphics* g = Canvas(10, 10);
  GpImage* metafile = Load(metafile_fixtures::ShapesEmf());
  Routine routine;
  const PointF three[3] = {{0, 0}, {10, 0}, {0, 10}};
  const Point four[4] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
  // A real bitmap cast to the metafile type: the call has to check what the object is at run time,
  // since the pointer type says nothing.
  EXPECT_EQ(GdipEnumerateMetafileDestPoint(g, reinterpret_cast<GpMetafile*>(bitmap_), PointF{0, 0}, Record, &routine,
                                           nullptr),
            InvalidParameter);
  EXPECT_EQ(GdipEnumerateMetafileDestPoints(g, reinterpret_cast<GpMetafile*>(metafile), three, 3, nullptr, &routine,
                                            nullptr),
            InvalidParameter);
  // Three points define the destination parallelogram, so four are refused just as the missing
  // callback above is.
  EXPECT_EQ(GdipEnumerateMetafileDestPointsI(g, reinterpret_cast<GpMetafile*>(metafile), four, 4, Record, &routine,
                                             nullptr),
            InvalidParameter);
  EXPECT_EQ(GdipEnumerateMetafileDestPoint(nullptr, reinterpret_cast<GpMetafile*>(metafile), PointF{0, 0}, Record,
                                           &routine, nullptr),
            InvalidParameter);
  // None of the refused calls may have reached the callback before failing.
  EXPECT_TRUE(routine.seen.empty());
  // Playing a record needs an enumeration of that metafile in progress.
  const BYTE select[4] = {1, 0, 0, 0};
  EXPECT_EQ(GdipPlayMetafileRecord(reinterpret_cast<GpMetafile*>(metafile), 37, 0, 4, select), WrongState);
  // This call has two faults, null data and no enumeration in progress. The expected status shows
  // that the argument check comes before the state check.
  EXPECT_EQ(GdipPlayMetafileRecord(reinterpret_cast<GpMetafile*>(metafile), 37, 0, 4, nullptr), InvalidParameter);
  GdipDisposeImage(metafile);
}

// A canvas pixel and the exact colour expected there. Probes sit well inside shapes or clearly
// outside them, away from edges that smoothing might blend.
struct Probe {
  int x, y;
  ARGB colour;
};

TEST_F(Metafiles, DrawImagePlaysTheRecords) {
  struct Case {
    const char* name;
    Bytes bytes;
    // The picture's 100 x 50 frame is stretched to this rectangle, and the probes are in canvas
    // pixels. At 200 x 100 the line's point (70, 25) is checked at (140, 50).
    Rect destination;
    std::vector<Probe> probes;
  } cases[] = {
      {"GDI records", metafile_fixtures::ShapesEmf(), {0, 0, 100, 50},
       {{25, 25, 0xffff0000}, {70, 25, 0xff0000ff}, {70, 35, 0xffffffff}, {5, 5, 0xffffffff}, {45, 25, 0xffffffff}}},
      {"GDI records at twice the size", metafile_fixtures::ShapesEmf(), {0, 0, 200, 100},
       {{50, 50, 0xffff0000}, {78, 78, 0xffff0000}, {140, 50, 0xff0000ff}, {140, 70, 0xffffffff}}},
      {"GDI records moved", metafile_fixtures::ShapesEmf(), {100, 50, 100, 50},
       {{125, 75, 0xffff0000}, {25, 25, 0xffffffff}}},
      // The picture, the clip and the band under it.
      {"bitmaps and clipping", metafile_fixtures::PicturesEmf(), {0, 0, 100, 50},
       {{10, 10, 0xffff0000}, {30, 10, 0xff00ff00}, {10, 30, 0xff0000ff}, {30, 30, 0xffffffff},
        {10, 47, 0xff000000}, {50, 47, 0xffffffff}}},
      {"paths and mapping", metafile_fixtures::PathsEmf(), {0, 0, 100, 50},
       {{35, 15, 0xff0000ff}, {15, 35, 0xffffffff}, {70, 25, 0xff00ff00}, {52, 12, 0xffffffff},
        {15, 45, 0xffff0000}, {25, 45, 0xffffffff}, {35, 45, 0xffff0000}, {70, 45, 0xff000000},
        {70, 48, 0xffffffff}, {95, 15, 0xffff0000}, {95, 27, 0xffff0000}, {95, 22, 0xffffffff}}},
      // Green from the EMF+ records, not red from the GDI fallback after them.
      {"EMF+ dual", metafile_fixtures::PlusDualEmf(), {0, 0, 100, 50},
       {{20, 20, 0xff00ff00}, {70, 25, 0xff0000ff}, {70, 45, 0xffff00ff}, {30, 45, 0xffffffff},
        {90, 45, 0xffffffff}, {2, 47, 0xff000000}, {45, 10, 0xff00ffff}, {80, 10, 0xff00ffff},
        {65, 10, 0xffffffff}, {45, 19, 0xffffffff}, {95, 33, 0xffffff00}}},
      {"EMF+ only", metafile_fixtures::PlusOnlyEmf(), {0, 0, 100, 50},
       {{12, 12, 0xff000000}, {28, 28, 0xff000000}, {32, 32, 0xffffffff}, {4, 36, 0xffff0000},
        {12, 36, 0xff00ff00}, {4, 44, 0xff0000ff}, {12, 44, 0xffffffff}, {20, 40, 0xffffffff}}},
      {"placeable WMF at 96 dpi", metafile_fixtures::ShapesWmf(), {0, 0, 100, 50},
       {{25, 25, 0xffff0000}, {70, 20, 0xff0000ff}, {95, 45, 0xffffffff}, {5, 5, 0xffffffff}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new canvas for each case, so that nothing drawn by the case before can satisfy a probe.
    GpGraphics* g = Canvas(200, 100);
    GpImage* image = Load(c.bytes);
    ASSERT_EQ(GdipDrawImageRectI(g, image, c.destination.X, c.destination.Y, c.destination.Width,
                                 c.destination.Height),
              Ok);
    for (const Probe& p : c.probes) EXPECT_EQ(At(p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
    GdipDisposeImage(image);
    GdipDeleteGraphics(graphics_);
    GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap_));
    // Nulling the pair keeps TearDown from freeing it again after the last case and leaves the
    // fields ready for the next Canvas call.
    graphics_ = nullptr, bitmap_ = nullptr;
  }
}

TEST_F(Metafiles, UserStyledPensDrawTheirDashes) {
  struct Case {
    const char* name;
    int y;
    ARGB colour;
    // Lengths in canvas pixels. The picture is drawn at its natural size and ten logical units
    // make a pixel, so the geometric pens' 120 on and 80 off become 12 and 8.
    int dash, gap;
  } cases[] = {
      {"cosmetic, in device pixels", 10, 0xff0000ff, 4, 2},
      {"geometric, in logical units", 30, 0xffff0000, 12, 8},
      {"geometric, thinner than a pixel", 45, 0xff00ff00, 10, 10},
  };
  Canvas(100, 50);
  GpImage* image = Load(metafile_fixtures::DashedEmf());
  // Drawn at exactly 100 x 50, so no scaling blurs the dash lengths.
  ASSERT_EQ(GdipDrawImageRectI(graphics_, image, 0, 0, 100, 50), Ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From the line's start: whole dashes and gaps alternate, inked first.
    std::vector<int> runs = RunsAlong(c.y, 10, 10 + 3 * (c.dash + c.gap), c.colour);
    // Three periods fit inside the line, which ends at x = 90: for 12 and 8 the range runs from 10
    // to 10 + 3 * 20 = 70. The colour match is exact, so a half-covered pixel would count as gap
    // and change the runs.
    std::vector<int> expected;
    for (int i = 0; i < 3; ++i) expected.push_back(c.dash), expected.push_back(c.gap);
    EXPECT_EQ(runs, expected);
    // The run lengths alone would also fit a pattern that began with a gap, so the first pixel is
    // checked separately.
    EXPECT_EQ(At(10, c.y), c.colour);
  }
  GdipDisposeImage(image);
}

TEST_F(Metafiles, DrawnUnderATurnedWorldTransform) {
  // A quarter turn and a move: the picture's (x, y) lands on (75 - y, x).
  GpGraphics* g = Canvas(100, 100);
  GpImage* image = Load(metafile_fixtures::ShapesEmf());
  // Both calls append, so the turn is applied before the move: (x, y) becomes (-y, x), then (75 -
  // y, x). Prepending would move first and put the picture at negative x, off the canvas.
  GdipRotateWorldTransform(g, 90, MatrixOrderAppend);
  GdipTranslateWorldTransform(g, 75, 0, MatrixOrderAppend);
  ASSERT_EQ(GdipDrawImageRectI(g, image, 0, 0, 100, 50), Ok);
  EXPECT_EQ(At(50, 25), 0xffff0000u);  // the square's centre
  EXPECT_EQ(At(50, 70), 0xff0000ffu);  // along the line
  // Maps back to picture point (50, -10), just above the frame.
  EXPECT_EQ(At(85, 50), 0xffffffffu);  // beyond the picture's frame
  GdipDisposeImage(image);
}

TEST_F(Metafiles, TextRecordsInk) {
  struct Case {
    const char* name;
    Bytes bytes;
    Rect box;
    // Rows are checked from here up to 50, within the box's columns. With 50 the range is empty
    // and the check holds without reading a pixel, as for the WMF text, whose box reaches the
    // bottom edge.
    int clear_from;  // rows from here to the bottom stay clear below the text
  } cases[] = {
      {"EMF text out", metafile_fixtures::PicturesEmf(), {50, 5, 50, 25}, 46},
      {"EMF+ string", metafile_fixtures::PlusOnlyEmf(), {40, 5, 60, 40}, 46},
      {"WMF text out", metafile_fixtures::ShapesWmf(), {10, 41, 20, 9}, 50},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpGraphics* g = Canvas(100, 50);
    GpImage* image = Load(c.bytes);
    ASSERT_EQ(GdipDrawImageRectI(g, image, 0, 0, 100, 50), Ok);
    // A loose threshold, because the exact number of dark pixels depends on how the font is
    // rasterised.
    EXPECT_GT(InkIn(c.box.X, c.box.Y, c.box.X + c.box.Width, c.box.Y + c.box.Height), 10);
    EXPECT_EQ(InkIn(c.box.X, c.clear_from, c.box.X + c.box.Width, 50), 0);
    GdipDisposeImage(image);
    GdipDeleteGraphics(graphics_);
    GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap_));
    graphics_ = nullptr, bitmap_ = nullptr;
  }
}

TEST_F(Metafiles, RecordRoutinePlaysTheRecordsItChooses) {
  GpGraphics* g = Canvas(100, 50);
  GpImage* image = Load(metafile_fixtures::ShapesEmf());
  Routine routine;
  routine.play = reinterpret_cast<GpMetafile*>(image);
  routine.skip = {54};  // every record but the line
  // The same image is both the one enumerated and the one the callback plays into, which
  // GdipPlayMetafileRecord requires.
  ASSERT_EQ(GdipEnumerateMetafileDestRect(g, routine.play, RectF{0, 0, 100, 50}, Record, &routine, nullptr), Ok);
  EXPECT_EQ(routine.play_status, Ok);
  EXPECT_EQ(At(25, 25), 0xffff0000u);
  // Shows that drawing comes from the callback alone: the line record was seen but not played, so
  // its place stays white.
  EXPECT_EQ(At(70, 25), 0xffffffffu);
  // After the enumeration its records play no more.
  const BYTE rect[16] = {0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 50, 0, 0, 0};
  // The data is a well-formed rectangle of 16 bytes, so the refusal can only come from the
  // enumeration having ended.
  EXPECT_EQ(GdipPlayMetafileRecord(routine.play, 43, 0, 16, rect), WrongState);
  // A source rectangle picks out part of the picture: its right half fills the destination.
  GdipGraphicsClear(g, 0xffffffff);
  // A fresh routine with an empty skip list, so this time the line is played too.
  Routine whole;
  whole.play = routine.play;
  ASSERT_EQ(GdipEnumerateMetafileSrcRectDestRect(g, routine.play, RectF{0, 0, 100, 50}, RectF{50, 0, 50, 50},
                                                 UnitPixel, Record, &whole, nullptr),
            Ok);
  EXPECT_EQ(At(50, 25), 0xff0000ffu);  // the line from x 50 to 90 now runs 0 to 80
  // Source x lands on (x - 50) * 2, so this pixel shows source x = 95, beyond the line's end at
  // 90.
  EXPECT_EQ(At(90, 25), 0xffffffffu);
  EXPECT_EQ(At(25, 40), 0xffffffffu);  // the square is left of the source
  GdipDisposeImage(image);
}

// Bytes changed from a good fixture, each meant to be refused at load.
Bytes Changed(Bytes bytes, std::size_t at, std::uint32_t value) {
  // Overwrites up to four bytes, lowest first, and stops at the end of the data. The parameter is
  // a copy, so the good fixture can be reused for the next case.
  for (int i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

TEST_F(Metafiles, DamagedMetafilesFailCleanly) {
  Bytes emf = metafile_fixtures::ShapesEmf(), plus = metafile_fixtures::PlusDualEmf(),
        wmf = metafile_fixtures::ShapesWmf();
  // The cuts match whole closing records: the EMF's last record is 8 + 12 = 20 bytes and the WMF's
  // is three words, 6 bytes. Sixty bytes end inside the 88-byte EMF header.
  Bytes cut_emf(emf.begin(), emf.end() - 20), cut_wmf(wmf.begin(), wmf.end() - 6), header_only(emf.begin(), emf.begin() + 60);
  // Offsets in the cases follow the fixtures' layout. The EMF header takes 88 bytes, so 88 + 4 is
  // the first record's size field. Adding 16 skips the comment's type, size, data length and
  // signature to reach the EMF+ record, whose size is at + 4 and data size at + 8. In the WMF, 22
  // + 18 = 40 is the first record.
  struct Case {
    const char* name;
    Bytes bytes;
    // A file recognised as a metafile but broken is expected to give OutOfMemory; bytes that match
    // no known format give UnknownImageFormat.
    Status status;
  } cases[] = {
      {"header cut short", header_only, OutOfMemory},
      {"no end record", cut_emf, OutOfMemory},
      {"record of size 0", Changed(emf, 88 + 4, 0), OutOfMemory},
      {"record past the end", Changed(emf, 88 + 4, 0x10000), OutOfMemory},
      {"header size past the end", Changed(emf, 4, 0x100000), OutOfMemory},
      {"empty frame", Changed(emf, 32, 0), OutOfMemory},
      {"EMF+ record past its comment", Changed(plus, 88 + 16 + 4, 0x1000), OutOfMemory},
      {"EMF+ data larger than its record", Changed(plus, 88 + 16 + 8, 64), OutOfMemory},
      {"WMF without its end", cut_wmf, OutOfMemory},
      {"WMF record of no words", Changed(wmf, 40, 0), OutOfMemory},
      {"WMF of zero units per inch", Changed(wmf, 14, 0x00000000), OutOfMemory},
      {"not a picture", Bytes{'E', 'M', 'F', '!'}, UnknownImageFormat},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpImage* image = nullptr;
    EXPECT_EQ(LoadStream(c.bytes, &image), c.status);
    // A failed load must leave the caller's pointer null, so there is nothing to dispose of.
    EXPECT_EQ(image, nullptr);
  }
}

// Whatever the bytes say, loading, drawing and enumerating end without a fault: every
// byte of each fixture set to a few telling values in turn.
TEST_F(Metafiles, NoByteSequenceFaults) {
  GpGraphics* g = Canvas(60, 30);
  const std::uint8_t values[] = {0x00, 0x01, 0x7f, 0x80, 0xff};
  for (const Fixture& f : kFixtures) {
    Bytes good = f.make();
    for (std::size_t at = 0; at < good.size(); ++at) {
      for (std::uint8_t v : values) {
        // Starts again from the good bytes, so exactly one position is altered at a time.
        Bytes bytes = good;
        bytes[at] = v;
        GpImage* image = nullptr;
        // Refusal is an acceptable outcome here, and a refused load leaves no image to free.
        if (LoadStream(bytes, &image) != Ok) continue;
        // The statuses of drawing and enumerating are ignored on purpose: damaged records may
        // fail. What counts is that the calls return and that TearDown finds no leaked object.
        GdipDrawImageRectI(g, image, 0, 0, 60, 30);
        Routine routine;
        // Playing from the callback sends the damaged records through GdipPlayMetafileRecord as
        // well as through plain drawing.
        routine.play = reinterpret_cast<GpMetafile*>(image);
        GdipEnumerateMetafileDestRectI(g, routine.play, Rect{0, 0, 60, 30}, Record, &routine, nullptr);
        GdipDisposeImage(image);
      }
    }
  }
}

ARGB PixelOf(GpImage* image, int x, int y) {
  // Starts at 1 rather than 0, so a read that fails can't be mistaken for a transparent pixel.
  ARGB colour = 1;
  EXPECT_EQ(GdipBitmapGetPixel(reinterpret_cast<GpBitmap*>(image), x, y, &colour), Ok);
  return colour;
}

// 3000 x 1500 pixels, more than the picture a metafile keeps: red squares in two far corners.
Bytes LargeEmf() {
  using metafile_fixtures::Data;
  // Thirty times the default frame: 2646 * 30 = 79380 hundredths of a millimetre, which at 96 dpi
  // is 3000 pixels after rounding. The bounds written by Finish stay at 99 x 49, so the size has
  // to come from the frame.
  metafile_fixtures::EmfWriter w(2646 * 30, 1323 * 30);
  w.Record(39, Data().u32(1).u32(0).u32(metafile_fixtures::kRed).u32(0));
  w.Record(37, Data().u32(1));
  w.Record(37, Data().u32(metafile_fixtures::kStock | metafile_fixtures::kNullPen));
  w.Record(43, Data().rect(10, 10, 40, 40));
  w.Record(43, Data().rect(2900, 1400, 2990, 1490));
  return w.Finish();
}

// Where a metafile draws nothing it is transparent, in every picture made of it; it reports
// the pixel format GDI+ reports for metafiles, and the calls made for bitmaps refuse it.
TEST_F(Metafiles, PicturesOfAMetafileAreTransparentWhereItDrawsNothing) {
  GpImage* image = Load(metafile_fixtures::ShapesEmf());
  PixelFormat format = 0;
  EXPECT_EQ(GdipGetImagePixelFormat(image, &format), Ok);
  EXPECT_EQ(format, PixelFormat32bppRGB);
  // The cast compiles for any image, so the three calls below test the run-time check that turns a
  // metafile away.
  auto* as_bitmap = reinterpret_cast<GpBitmap*>(image);
  ARGB colour = 0;
  EXPECT_EQ(GdipBitmapGetPixel(as_bitmap, 5, 5, &colour), InvalidParameter);
  EXPECT_EQ(GdipBitmapSetPixel(as_bitmap, 5, 5, 0xff00ff00), InvalidParameter);
  BitmapData locked{};
  Rect area{0, 0, 10, 10};
  EXPECT_EQ(GdipBitmapLockBits(as_bitmap, &area, ImageLockModeRead, PixelFormat32bppRGB, &locked), InvalidParameter);

  struct Probe {
    const char* name;
    int x, y;
    ARGB colour;
  };
  GpImage* thumbnail = nullptr;
  // The thumbnail has the picture's own size, so the probes use the picture's coordinates
  // unchanged.
  ASSERT_EQ(GdipGetImageThumbnail(image, 100, 50, &thumbnail, nullptr, nullptr), Ok);
  for (const Probe& p : {Probe{"nothing drawn", 5, 5, 0}, Probe{"the red square", 25, 25, 0xffff0000}}) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(PixelOf(thumbnail, p.x, p.y), p.colour);
  }
  GdipDisposeImage(thumbnail);

  IStream* stream = nullptr;
  // A null handle makes the stream allocate its own growing block, which TRUE lets it free on
  // release.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  const CLSID png = fixtures::EncoderFor(u"image/png");
  ASSERT_EQ(GdipSaveImageToStream(image, stream, &png, nullptr), Ok);
  // Saving leaves the position behind the written data; without the rewind the load would start at
  // the end and find nothing.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  GpImage* saved = nullptr;
  ASSERT_EQ(GdipLoadImageFromStream(stream, &saved), Ok);
  stream->Release();
  EXPECT_EQ(GdipGetImagePixelFormat(saved, &format), Ok);
  // The saved copy is an ordinary bitmap with alpha, so PixelOf works on it although the metafile
  // itself refuses pixel reads.
  EXPECT_EQ(format, PixelFormat32bppARGB);
  EXPECT_EQ(PixelOf(saved, 5, 5), 0u);
  EXPECT_EQ(PixelOf(saved, 25, 25), 0xffff0000);
  GdipDisposeImage(saved);

  // Drawn onto a transparent bitmap, it leaves the empty part transparent.
  GdipCreateBitmapFromScan0(100, 50, 0, PixelFormat32bppARGB, nullptr, &bitmap_);
  // Canvas is avoided because it clears to opaque white, which would hide the transparency under
  // test. Storing the pair in the fixture's fields still lets At read it and TearDown free it.
  GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(bitmap_), &graphics_);
  ASSERT_EQ(GdipDrawImageRectI(graphics_, image, 0, 0, 100, 50), Ok);
  EXPECT_EQ(At(5, 5), 0u);
  EXPECT_EQ(At(25, 25), 0xffff0000);
  GdipDisposeImage(image);
}

// A metafile larger than the picture it keeps: its thumbnail and cached bitmap show all of it.
TEST_F(Metafiles, ThumbnailAndCachedBitmapOfALargeMetafileShowAllOfIt) {
  GpImage* image = Load(LargeEmf());
  UINT width = 0, height = 0;
  GdipGetImageWidth(image, &width);
  GdipGetImageHeight(image, &height);
  // The later probes assume this exact size, so a mismatch ends the test here.
  ASSERT_EQ(width, 3000u);
  ASSERT_EQ(height, 1500u);

  GpImage* thumbnail = nullptr;
  // A tenth of the full size, so the squares shrink to 1..4 and to 290..299 x 140..149. The probes
  // at 2 and at (294, 144) fall inside them.
  ASSERT_EQ(GdipGetImageThumbnail(image, 300, 150, &thumbnail, nullptr, nullptr), Ok);
  EXPECT_EQ(PixelOf(thumbnail, 2, 2), 0xffff0000);
  EXPECT_EQ(PixelOf(thumbnail, 100, 75), 0u);
  EXPECT_EQ(PixelOf(thumbnail, 294, 144), 0xffff0000);
  GdipDisposeImage(thumbnail);

  GdipCreateBitmapFromScan0(3000, 1500, 0, PixelFormat32bppARGB, nullptr, &bitmap_);
  GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(bitmap_), &graphics_);
  GpCachedBitmap* cached = nullptr;
  // Unlike the pixel calls, this one is expected to accept a metafile passed as a bitmap. The
  // canvas is as large as the picture, so both far corners can be checked at full scale.
  ASSERT_EQ(GdipCreateCachedBitmap(reinterpret_cast<GpBitmap*>(image), graphics_, &cached), Ok);
  ASSERT_EQ(GdipDrawCachedBitmap(graphics_, cached, 0, 0), Ok);
  GdipDeleteCachedBitmap(cached);
  EXPECT_EQ(At(20, 20), 0xffff0000);
  // The middle lies between the two squares and must stay transparent, so the cached bitmap may
  // not carry a background of its own.
  EXPECT_EQ(At(1500, 750), 0u);
  EXPECT_EQ(At(2940, 1440), 0xffff0000);
  GdipDisposeImage(image);
}

}  // namespace

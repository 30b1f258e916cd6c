/*
 * Checks the ownership and error rules of the GDI+ wrappers: what an empty wrapper answers, who
 * releases a handle, and what copies and moves carry over. Calls report failure through their
 * result and through the shared LastStatus, which some tests preset so that a stale value cannot
 * pass. Most tests run on the leak-checking fixture, so a handle that nobody releases fails the
 * test even when its own expectations hold. Lists are indexed from 1 throughout.
 */
#include <gtest/gtest.h>

#include <functional>

#include "gdiplus/graphics.h"
#include "platform/runtime/gbk.h"
#include "tests/gdiplus/wrapper_fixture.h"
#include "tests/platform/gdiplus/image_fixtures.h"

namespace {

using WrapperTest = Wrappers;
using Gdiplus::InvalidParameter;
using Gdiplus::Ok;

// An empty wrapper returns false from its release and leaves LastStatus as it was, which shows
// that no status was recorded for it.
TEST_F(WrapperTest, DeleteOnEmptyWrappersMakesNoCall) {
  Pen pen;
  SolidBrush brush;
  Font font;
  FontFamily family;
  StringFormat format;
  Image image;
  struct Case {
    const char* name;
    std::function<bool()> release;
  } cases[] = {
      {"pen", [&] { return pen.Delete(); }},       {"brush", [&] { return brush.Delete(); }},
      {"font", [&] { return font.Delete(); }},     {"family", [&] { return family.Delete(); }},
      {"format", [&] { return format.Delete(); }}, {"image", [&] { return image.Dispose(); }},
  };
  for (const Case& c : cases) {
    LastStatus = Gdiplus::Win32Error;  // a marker no release would write
    EXPECT_FALSE(c.release()) << c.name;
    EXPECT_EQ(LastStatus, Gdiplus::Win32Error) << c.name;
  }
  ASSERT_TRUE(pen.Create(0xff000000, 1.0f));
  EXPECT_TRUE(pen.Delete());
  // The first Delete cleared the handle, so a second one finds nothing to release.
  EXPECT_FALSE(pen.Delete());
}

TEST_F(WrapperTest, GettersOnEmptyWrappersGiveZeroAndInvalidParameter) {
  Pen pen;
  SolidBrush brush;
  Font font;
  FontFamily family;
  StringFormat format;
  FontCollection collection;
  struct Case {
    const char* name;
    std::function<double()> get;
  } cases[] = {
      {"pen width", [&] { return pen.GetWidth(); }},
      {"brush colour", [&] { return brush.GetColor(); }},
      {"font size", [&] { return font.GetSize(); }},
      {"em height", [&] { return family.GetEmHeight(0); }},
      {"alignment", [&] { return format.GetAlignment(); }},
      {"family count", [&] { return collection.GetFamilyCount(); }},
  };
  for (const Case& c : cases) {
    // Reset for each getter, so the error seen below comes from this call and not from the one
    // before.
    LastStatus = Ok;
    EXPECT_EQ(c.get(), 0) << c.name;
    EXPECT_EQ(LastStatus, InvalidParameter) << c.name;
  }
  EXPECT_EQ(family.GetFamilyName(), "");
}

// The brush exposes one native object through three handle fields. They must be set and cleared
// together, or a call through one of them would use a different or deleted brush.
TEST_F(WrapperTest, SolidBrushKeepsItsThreeHandlesTogether) {
  SolidBrush brush;
  ASSERT_TRUE(brush.Create(0xff000000));
  EXPECT_NE(brush.GetNativeHandle(), nullptr);
  EXPECT_EQ(brush.GetNativeHandle(), static_cast<void*>(brush.TypedHandle));
  EXPECT_EQ(brush.GetNativeHandle(), static_cast<void*>(brush.SolidFillHandle));
  EXPECT_EQ(brush.GetColor(), 0xff000000u);
  ASSERT_TRUE(brush.SetColor(0x80ffffff));
  EXPECT_EQ(brush.GetColor(), 0x80ffffffu);
  EXPECT_EQ(brush.GetType(), 0);
  SolidBrush adopted;
  adopted.SetNativeHandle(brush.GetNativeHandle());
  EXPECT_EQ(adopted.GetColor(), 0x80ffffffu);
  // Both wrappers hold the same handle here. Letting go of it before the scope ends leaves brush
  // as the single owner, and the Delete below must still succeed.
  adopted.SetNativeHandle(nullptr);
  EXPECT_TRUE(brush.Delete());
  EXPECT_EQ(brush.SolidFillHandle, nullptr);
  EXPECT_EQ(brush.TypedHandle, nullptr);
}

TEST_F(WrapperTest, PenDefaultsUnitsAndDashes) {
  Pen pen;
  ASSERT_TRUE(pen.Create(0xff123456, 1.0f));
  EXPECT_EQ(pen.GetUnit(), 0);
  EXPECT_EQ(pen.GetWidth(), 1.0f);
  // A fractional unit is cut, not rounded: 2.9 becomes 2.
  ASSERT_TRUE(pen.SetUnit(2.9));
  EXPECT_EQ(pen.GetUnit(), 2);
  List<float> dashes;
  dashes.Append(5);
  // A solid pen has no dashes. The stale 5 in the list must be gone afterwards, so the getter
  // empties the list even when it has nothing to add.
  EXPECT_EQ(pen.GetDashArray(dashes), 0);
  EXPECT_TRUE(dashes.IsEmpty());
  List<float> pattern;
  pattern.Append(2), pattern.Append(3);
  ASSERT_TRUE(pen.SetDashArray(pattern));
  EXPECT_EQ(pen.GetDashArray(dashes), 2);
  // The second element of the pattern 2, 3, as the index starts at 1.
  EXPECT_EQ(dashes[2], 3.0f);
  Pen copy;
  ASSERT_TRUE(pen.Clone(copy));
  EXPECT_EQ(copy.GetColor(), 0xff123456u);
}

TEST_F(WrapperTest, FontsAndFamilies) {
  FontFamily family;
  ASSERT_TRUE(family.CreateFromName(GBK("宋体")));
  EXPECT_EQ(family.GetFamilyName(), GBK("宋体"));
  Font font;
  // The arguments after the family are size, style and unit, read back one by one below.
  ASSERT_TRUE(font.Create(family, 13.0f, 1, 2));
  EXPECT_EQ(font.GetStyle(), 1);
  EXPECT_EQ(font.GetSize(), 13.0f);
  EXPECT_EQ(font.GetUnit(), 2);
  EXPECT_GT(font.GetHeight(), 13.0f);
  FontFamily of_font;
  ASSERT_TRUE(font.GetFamily(of_font));
  // Families are deleted by hand because the destructor of FontFamily does not release the handle.
  // Without this call and the next, the fixture would report leaks.
  EXPECT_TRUE(of_font.Delete());
  EXPECT_TRUE(family.Delete());
  FontFamily missing;
  // A failed lookup must leave the wrapper empty, with the reason in LastStatus.
  EXPECT_FALSE(missing.CreateFromName("Nope Nope"));
  EXPECT_EQ(LastStatus, Gdiplus::FontFamilyNotFound);
  EXPECT_EQ(missing.GetNativeHandle(), nullptr);
}

// FontFamily differs from the other wrappers: going out of scope does not delete the native
// family, so code that creates one has to call Delete.
TEST_F(WrapperTest, DestroyingAFamilyLeavesItAlive) {
  int before = gdiplus::LiveGdiplusObjectCount();
  void* handle = nullptr;
  {
    FontFamily family;
    ASSERT_TRUE(family.GenericSerif());
    handle = family.GetNativeHandle();
  }
  EXPECT_EQ(gdiplus::LiveGdiplusObjectCount(), before + 1);
  FontFamily again;
  // Takes the surviving handle back into a wrapper so that it can be deleted and the leak check
  // passes.
  again.SetNativeHandle(handle);
  EXPECT_TRUE(again.Delete());
}

TEST_F(WrapperTest, StringFormatSettings) {
  StringFormat format;
  ASSERT_TRUE(format.Create());
  EXPECT_EQ(format.GetFormatFlags(), 0);
  ASSERT_TRUE(format.SetAlignment(1));
  EXPECT_EQ(format.GetAlignment(), 1);
  float first = -1;
  List<float> stops;
  // A new format has no tab stops, so the count is 0.
  EXPECT_EQ(format.GetTabStops(first, stops), 0);
  List<float> set;
  set.Append(10), set.Append(20);
  ASSERT_TRUE(format.SetTabStops(0.0f, set));
  // Three stale entries against two real stops: the getter has to replace the contents, giving a
  // count of 2 and not 5.
  stops.Append(99), stops.Append(98), stops.Append(97);
  EXPECT_EQ(format.GetTabStops(first, stops), 2);
  ASSERT_EQ(stops.Count(), 2);
  EXPECT_EQ(stops[2], 20.0f);
  EXPECT_EQ(first, 0.0f);
  List<CharacterRange> ranges;
  ranges.Append(CharacterRange{0, 2});
  ASSERT_TRUE(format.SetMeasurableCharacterRanges(ranges));
  EXPECT_EQ(format.GetMeasurableCharacterRangeCount(), 1);
}

TEST_F(WrapperTest, ImageAttributesDisposeAndPalette) {
  ImageAttributes empty;
  EXPECT_FALSE(empty.Dispose());
  // Unlike the releases tested above, Dispose on empty attributes does record an error.
  EXPECT_NE(LastStatus, Ok);
  ImageAttributes attributes;
  ASSERT_TRUE(attributes.Create());
  List<ColorMap> none;
  EXPECT_FALSE(attributes.SetRemapTable(none));  // an empty table is refused, not read
  List<ColorMap> remap;
  remap.Append(ColorMap{0xffff0000, 0xff00ff00});
  // Maps red to green for adjust type 1. The palette below is adjusted with the same type, so the
  // mapping applies to it.
  ASSERT_TRUE(attributes.SetRemapTable(remap, 1));
  ColorPalette palette;
  palette.Count = 4;
  for (Gdiplus::ARGB c : {0xffff0000u, 0xff000000u, 0xffffffffu, 0xff0000ffu}) palette.Entries.Append(c);
  ASSERT_TRUE(attributes.GetAdjustedPalette(palette, 1));
  ASSERT_EQ(palette.Entries.Count(), 4);
  // Entry 1 was red and turns green, while entry 4 is blue, has no mapping and stays as it was.
  EXPECT_EQ(palette.Entries[1], 0xff00ff00u);
  EXPECT_EQ(palette.Entries[4], 0xff0000ffu);
  EXPECT_TRUE(attributes.Dispose());
  EXPECT_EQ(attributes.GetNativeHandle(), nullptr);
}

TEST_F(WrapperTest, FontCollectionFamilies) {
  FontCollection collection;
  List<FontFamily> families;
  // One element is put in beforehand to show that the failed call leaves the caller's list alone.
  families.Append(FontFamily());
  EXPECT_EQ(collection.GetFamilies(0, families), 0);
  EXPECT_EQ(LastStatus, InvalidParameter);
  EXPECT_EQ(families.Count(), 1);
  Gdiplus::GpFontCollection* installed = nullptr;
  ASSERT_EQ(Gdiplus::DllExports::GdipNewInstalledFontCollection(&installed), Ok);
  collection.SetNativeHandle(installed);
  ASSERT_GT(collection.GetFamilyCount(), 0);
  // Asks for two families and gets two, replacing the single empty element from before.
  EXPECT_EQ(collection.GetFamilies(2, families), 2);
  EXPECT_NE(families[2].GetFamilyName(), "");
}

// Copying a wrapper gives an empty one, so two wrappers never release the same handle by accident.
// Moving transfers the handle and empties the source.
TEST_F(WrapperTest, CopiesAreEmptyAndMovesHandOver) {
  Pen pen;
  ASSERT_TRUE(pen.Create(0xff000000, 2.0f));
  Pen copy(pen);
  EXPECT_EQ(copy.GetNativeHandle(), nullptr);
  Pen moved(std::move(pen));
  EXPECT_EQ(pen.GetNativeHandle(), nullptr);
  EXPECT_EQ(moved.GetWidth(), 2.0f);
  Image empty;
  Image image_copy(empty);
  EXPECT_EQ(image_copy.GetNativeHandle(), nullptr);
}

// Whatever the original holds, a copy holds nothing, so no stream is released twice.
TEST_F(WrapperTest, ImageCopiesAreEmptyWhateverTheOriginalHolds) {
  const Text junk = "not a picture";
  const fixtures::Bytes png = fixtures::Png(5, 3);
  struct Case {
    const char* name;
    ByteSet bytes;
  } cases[] = {
      {"never loaded", {}},
      {"failed load keeps its stream", ByteSet(junk.begin(), junk.end())},
      {"loaded picture", ByteSet(png.begin(), png.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List<Image> originals;
    originals.Append(Image());
    // The first case skips loading. The junk text goes through the loader and fails there, which
    // leaves a stream without a picture.
    if (!c.bytes.empty()) originals[1].LoadFromBytes(c.bytes);
    // True just for the PNG case, where the width read at the end must be 5. The other two cases
    // have no picture and give 0.
    bool held_picture = originals[1].GetNativeHandle() != nullptr;
    {
      Image copy(originals[1]);
      EXPECT_EQ(copy.GetNativeHandle(), nullptr);
      EXPECT_EQ(copy.ByteStream.GetStream(), nullptr);
      EXPECT_EQ(copy.ByteStream.GetHGlobal(), nullptr);
      // Copying a list copies its elements, so images inside it must come out empty as well.
      List<Image> copied_list(originals);
      EXPECT_EQ(copied_list[1].GetNativeHandle(), nullptr);
      EXPECT_EQ(copied_list[1].ByteStream.GetStream(), nullptr);
    }
    // The original is untouched by its copies going away.
    EXPECT_EQ(originals[1].GetWidth(), held_picture ? 5u : 0u);
  }
}

TEST_F(WrapperTest, MemoryStreamCopyIsEmptyAndTheOriginalKeepsItsBlock) {
  MemoryStream original;
  original.Create(ByteSet{1, 2, 3});
  {
    // The copy lives in its own block so that its destructor runs before the original is read
    // again.
    MemoryStream copy(original);
    EXPECT_EQ(copy.GetStream(), nullptr);
    EXPECT_EQ(copy.GetSize(), 0u);
  }
  EXPECT_EQ(original.ToBytes(), (ByteSet{1, 2, 3}));
}

}  // namespace

namespace {

TEST_F(WrapperTest, DefaultGuiFontIsMade) {
  Font font;
  ASSERT_TRUE(font.CreateDefaultGui());
  EXPECT_GT(font.GetSize(), 0.0f);
  FontFamily family;
  ASSERT_TRUE(font.GetFamily(family));
  EXPECT_NE(family.GetFamilyName(), "");
  // The family obtained from the font is the caller's to delete, as its destructor leaves it
  // alive.
  family.Delete();
}

}  // namespace

namespace {

// A plain TEST without the fixture, as it calls the start-up function itself and compares no
// object counts.
TEST(StartGdiplus, VersionOmittedIsOneAndOthersAreAsked) {
  EXPECT_NE(StartGdiplus(), 0u);
  EXPECT_NE(StartGdiplus(2u), 0u);
  EXPECT_EQ(StartGdiplus(7u), 0u);  // a version the library refuses leaves no token
  // A refused version must not spoil a later start with the default one.
  EXPECT_NE(StartGdiplus(), 0u);
}

}  // namespace

namespace {

TEST_F(WrapperTest, FontsFromDcsAndGdiFonts) {
  HDC dc = CreateCompatibleDC(nullptr);
  Font from_dc;
  ASSERT_TRUE(from_dc.CreateFromDC(dc));
  EXPECT_GT(from_dc.GetSize(), 0.0f);
  LOGFONTA wanted{};
  // A negative lfHeight asks for a character height without internal leading, so -20 gives a font
  // size of exactly 20.
  wanted.lfHeight = -20;
  wanted.lfItalic = 1;
  HFONT gdi_font = CreateFontIndirectA(&wanted);
  Font from_hfont, fallback;
  ASSERT_TRUE(from_hfont.CreateFromHFont(dc, gdi_font));
  EXPECT_EQ(from_hfont.GetSize(), 20.0f);
  // Style 2 is italic, carried over from lfItalic.
  EXPECT_EQ(from_hfont.GetStyle(), 2);
  EXPECT_TRUE(fallback.CreateFromHFont(dc, nullptr));  // no font: the DC's own
  // The GDI font stays the caller's after the conversion, and left alive it would show up in the
  // fixture's GDI count.
  DeleteObject(gdi_font);
  DeleteDC(dc);
}

}  // namespace

#include "platform/runtime/byte_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runtime::kNoMatch;
using runtime::MarkerSearch;
using runtime::PieceBounds;
using runtime::PieceWalk;
using runtime::ScanKind;

// Every test runs with each kind of scan this processor has, the widest last.
class EachScan : public testing::TestWithParam<ScanKind> {
 protected:
  void SetUp() override { runtime::UseScans(GetParam()); }
  void TearDown() override { runtime::UseScans(ScanKind::widest); }
};
INSTANTIATE_TEST_SUITE_P(Scans, EachScan, testing::Values(ScanKind::portable, ScanKind::avx2, ScanKind::widest));

char Fold(char c, bool fold) { return fold && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::size_t NaiveFind(const std::string& text, const std::string& marker, std::size_t from, bool fold) {
  for (std::size_t at = from; at + marker.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < marker.size() && Fold(text[at + i], fold) == Fold(marker[i], fold)) ++i;
    if (i == marker.size()) return at;
  }
  return kNoMatch;
}

// Texts long enough for the wide scans (several vectors), with the marker, or a near miss of
// it, at every place around the vector edges and at the very end, in GBK filler whose second
// bytes are letters and markup.
std::vector<std::string> LongTexts(const std::string& marker) {
  const std::string filler = "\xB1\xA6<td \x81\x61x\xC7\xF8>\"";
  std::string base;
  while (base.size() < 300) base += filler;
  std::string near_miss = marker;
  near_miss.back() = near_miss.back() == '#' ? '%' : '#';
  std::string upper = marker;
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  std::vector<std::string> texts = {base};
  for (std::size_t at = 0; at + marker.size() <= base.size(); at += at < 200 ? 13 : 1) {
    for (const std::string& piece : {marker, near_miss, upper}) {
      std::string text = base;
      text.replace(at, piece.size(), piece);
      texts.push_back(text);
    }
  }
  return texts;
}

TEST_P(EachScan, FindAgreesWithANaiveScanOnLongTexts) {
  // Markers of letters only, of no letter, GBK pairs, one byte, repeats of one byte, and
  // the markers the pages cut by, up to longer than a vector.
  const std::string markers[] = {
      "<TR class=evens train=\"", "\" ", "</li>", "\xB1\xBE\xD5\xBE\xD6\xF7\xCA\xFD\xBE\xDD\xA3\xBA", "a",
      "<",   "aaa", "\x81\x61", "AX", "simtype:", std::string(70, 'x') + "y", "\r\n",
  };
  for (bool fold : {false, true}) {
    for (const std::string& marker : markers) {
      const MarkerSearch search(marker, fold);
      for (const std::string& text : LongTexts(marker)) {
        // Searches that begin off a vector edge too.
        for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{37}, std::size_t{64}, std::size_t{101},
                                 text.size() - marker.size(), text.size()}) {
          ASSERT_EQ(search.FindIn(text, from), NaiveFind(text, marker, from, fold))
              << marker << " from " << from << (fold ? " folded" : "") << " in " << text;
        }
      }
    }
  }
}

TEST_P(EachScan, BatchesGiveEveryOccurrenceAtTheirStep) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += i % 3 ? "aaaa<BR>" : "AAAA<br>";
  struct Case {
    std::string marker;
    bool fold;
    std::size_t step;
  } cases[] = {{"aa", false, 1}, {"aa", false, 2}, {"aa", true, 2}, {"<br>", true, 4}, {"a<", false, 1}, {"zz", true, 1}};
  for (const Case& c : cases) {
    std::vector<std::size_t> expected;
    for (std::size_t at = NaiveFind(text, c.marker, 0, c.fold); at != kNoMatch;
         at = NaiveFind(text, c.marker, at + c.step, c.fold))
      expected.push_back(at);
    // Batches smaller than the whole list, so the search resumes between them.
    const MarkerSearch search(c.marker, c.fold);
    std::vector<std::size_t> found;
    std::size_t from = 0;
    for (;;) {
      std::size_t batch[7];
      const std::size_t count = search.FindBatch(text, from, c.step, batch, 7);
      found.insert(found.end(), batch, batch + count);
      if (count < 7) break;
    }
    EXPECT_EQ(found, expected) << c.marker << " step " << c.step;
    EXPECT_GT(from, text.size()) << c.marker;
  }
}

TEST_P(EachScan, PiecesAreWhatStartByStartSearchesGive) {
  // Starts inside earlier pieces, starts without an end, ends that close several pieces, a
  // start marker that overlaps its end marker, and letters in either case.
  std::string text;
  for (int i = 0; i < 150; ++i) text += i % 7 ? "<Td>x<td>yy</TD>" : "<td><td></td></td>z";
  text += "<td>no end";
  struct Case {
    std::string start, end;
  } cases[] = {{"<td>", "</td>"}, {"<td>", "d>"}, {"<TD>", "<td>"}, {"x", "zz"}};
  for (const Case& c : cases) {
    std::vector<PieceBounds> expected;
    for (std::size_t at = NaiveFind(text, c.start, 0, true); at != kNoMatch;
         at = NaiveFind(text, c.start, at + c.start.size(), true)) {
      const std::size_t end = NaiveFind(text, c.end, at + c.start.size(), true);
      if (end == kNoMatch) break;
      expected.push_back(PieceBounds{at + c.start.size(), end});
    }
    // Batches smaller than the whole list, so the walk resumes between them.
    const MarkerSearch starts(c.start, true), ends(c.end, true);
    PieceWalk walk;
    std::vector<PieceBounds> found;
    for (;;) {
      PieceBounds batch[5];
      const std::size_t count = starts.FindPieces(ends, text, walk, batch, 5);
      found.insert(found.end(), batch, batch + count);
      if (count < 5) break;
    }
    ASSERT_EQ(found.size(), expected.size()) << c.start << " " << c.end;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].begin, expected[i].begin) << c.start << " piece " << i;
      EXPECT_EQ(found[i].end, expected[i].end) << c.start << " piece " << i;
    }
  }
}

// Pieces as the start-by-start searches give them, with naive searches.
std::vector<PieceBounds> NaivePieces(const std::string& text, const std::string& start, const std::string& end) {
  std::vector<PieceBounds> pieces;
  for (std::size_t at = NaiveFind(text, start, 0, true); at != kNoMatch;
       at = NaiveFind(text, start, at + start.size(), true)) {
    const std::size_t found = NaiveFind(text, end, at + start.size(), true);
    if (found == kNoMatch) break;
    pieces.push_back(PieceBounds{at + start.size(), found});
  }
  return pieces;
}

TEST_P(EachScan, PiecesInLongTextsAgreeWithNaiveSearches) {
  // Texts of several thousand bytes made of markup pieces in a random order: starts close
  // together and far apart, ends right after their start, beyond 64 bytes and not at all, near
  // the end of the text, in either case, and markers longer than a vector; and "d" before the
  // byte 0x20 below ">", which a folded look at both bytes at once also finds.
  const std::string long_start = std::string(70, 'q') + "<td>";
  const std::string parts[] = {"<td>", "</td>", "<TD>", "</TD>", "x", "yy\xB1\xA6", std::string(90, 'z'),
                               "<t", "d>", long_start, "<br>", "\r\n", "d\x1E"};
  struct Case {
    std::string start, end;
  } cases[] = {{"<td>", "</td>"}, {"<td>", "<td>"}, {"d>", "<"}, {long_start, "</td>"}, {"<td>", long_start},
               {"x", "\r\n"}, {"<br>", "zz"}, {"zzz", "<"}, {"zz", "zz"}};
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const std::size_t length = 200 + next() % 6000;
    while (text.size() < length) text += parts[next() % (sizeof parts / sizeof parts[0])];
    for (const Case& c : cases) {
      const std::vector<PieceBounds> expected = NaivePieces(text, c.start, c.end);
      const MarkerSearch starts(c.start, true), ends(c.end, true);
      // Batches of different sizes, so the walk resumes at every kind of place.
      for (std::size_t batch_size : {std::size_t{1}, std::size_t{3}, std::size_t{256}}) {
        PieceWalk walk;
        std::vector<PieceBounds> found;
        std::vector<PieceBounds> batch(batch_size);
        for (;;) {
          const std::size_t count = starts.FindPieces(ends, text, walk, batch.data(), batch_size);
          found.insert(found.end(), batch.begin(), batch.begin() + static_cast<long>(count));
          if (count < batch_size) break;
        }
        ASSERT_EQ(found.size(), expected.size()) << c.start << " / " << c.end << " round " << round;
        for (std::size_t i = 0; i < found.size(); ++i) {
          ASSERT_EQ(found[i].begin, expected[i].begin) << c.start << " piece " << i << " round " << round;
          ASSERT_EQ(found[i].end, expected[i].end) << c.start << " piece " << i << " round " << round;
        }
      }
    }
  }
}

// Left to right, each occurrence taken out whole.
std::string NaiveRemove(const std::string& text, const std::string& removed) {
  std::string kept;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, removed.size(), removed) == 0) {
      i += removed.size();
      continue;
    }
    kept += text[i++];
  }
  return kept;
}

TEST_P(EachScan, CopyWithoutAgreesWithANaiveCopyAtEveryPlaceInSeveralVectors) {
  // The sequence at each place of texts up to eleven vectors long, across word and vector
  // edges, beside lone halves of a pair, pairs run together and bytes differing only in the
  // high bit.
  for (const std::string removed : {"\"", "\r\n"}) {
    for (std::size_t length : {0, 1, 2, 7, 8, 9, 63, 64, 65, 127, 128, 129, 200, 320, 321, 384, 385, 700}) {
      for (std::size_t at = 0; at <= length; at += length > 70 ? 5 : 1) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
          const char* fill[] = {"x", "\xA2", "\r", "\n", "\"", "\r\n"};
          text += i == at ? removed : fill[(i * 7 + at) % 6];
        }
        std::string out(text.size(), '\0');
        out.resize(runtime::CopyWithout(text, removed, out.data()));
        ASSERT_EQ(out, NaiveRemove(text, removed)) << length << " " << at;
      }
    }
  }
}

}  // namespace

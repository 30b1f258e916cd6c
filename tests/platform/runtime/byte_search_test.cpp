#include "platform/runtime/byte_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runtime::kNoMatch;
using runtime::MarkerSearch;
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
        for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{64}, text.size() - marker.size(),
                                 text.size()}) {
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
  // The sequence at each place of texts up to a few vectors long, across word and vector
  // edges, beside lone halves of a pair, pairs run together and bytes differing only in the
  // high bit.
  for (const std::string removed : {"\"", "\r\n"}) {
    for (std::size_t length : {0, 1, 2, 7, 8, 9, 63, 64, 65, 127, 128, 129, 200}) {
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

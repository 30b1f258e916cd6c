// The parser's pool: strings measured from their blocks, and blocks done with given back without
// touching the ones still held.
#include "platform/browser/parse_pool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace browser {
namespace {

char* NewString(ParsePool& pool, std::size_t length, char fill = 'x') {
  auto* text = static_cast<char*>(ParsePool::Allocate(&pool, length + 1));
  std::memset(text, fill, length);
  text[length] = '\0';
  return text;
}

// Resident bytes of this process.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(ParsePool, StringsOfEverySizeClassAreMeasuredToTheirZero) {
  ParsePool pool;
  // Both sides of each class edge, among the small, the quartered and the large blocks.
  for (std::size_t length : {0, 1, 7, 8, 9, 15, 16, 100, 511, 512, 513, 639, 640, 641, 1023, 1024, 1025, 1279, 4095,
                             4096, 12287, 16383, 16384, 16385, 65536, 200000}) {
    SCOPED_TRACE(length);
    // A block used before and given back holds what it held: the length must not come from that.
    ParsePool::Free(&pool, NewString(pool, length, 'y'));
    const char* text = NewString(pool, length);
    EXPECT_EQ(pool.StringLength(text), length);
    if (length > 1) {
      EXPECT_EQ(pool.StringLength(text + 1), length - 1);  // not a block's start
    }
  }
  const std::string outside = "not from the pool";
  EXPECT_EQ(pool.StringLength(outside.c_str()), outside.size());
}

TEST(ParsePool, AStringWithAZeroOfItsOwnReachesAtLeastToIt) {
  ParsePool pool;
  for (std::size_t zero_at : {0, 3, 520, 600, 700}) {
    SCOPED_TRACE(zero_at);
    char* text = NewString(pool, 700);
    text[zero_at] = '\0';
    const std::size_t length = pool.StringLength(text);
    EXPECT_GE(length, zero_at);
    EXPECT_LE(length, 700u);
  }
}

TEST(ParsePool, BlocksDoneWithGoBackAndTheOthersKeepTheirBytes) {
  ParsePool pool;
  constexpr std::size_t kBlocks = 400000;  // some 50 MB of node-sized blocks
  std::vector<char*> blocks;
  for (std::size_t i = 0; i < kBlocks; ++i) {
    blocks.push_back(static_cast<char*>(ParsePool::Allocate(&pool, 128)));
    std::memset(blocks.back(), static_cast<int>(i % 251), 128);
  }
  const long full = ResidentBytes();
  // The first half done with, and a few blocks of the second half: only the first half's units go.
  for (std::size_t i = 0; i < kBlocks / 2; ++i) pool.Done(blocks[i]);
  for (std::size_t i = kBlocks / 2; i < kBlocks; i += 1000) pool.Done(blocks[i]);
  pool.Done(nullptr);
  pool.Done(&full);  // not the pool's
  EXPECT_LT(ResidentBytes(), full - static_cast<long>(kBlocks / 2 * 128 * 3 / 4));
  for (std::size_t i = kBlocks / 2; i < kBlocks; ++i) {
    if (i % 1000 == 0) continue;
    ASSERT_EQ(blocks[i][0], static_cast<char>(i % 251)) << i;
    ASSERT_EQ(blocks[i][127], static_cast<char>(i % 251)) << i;
  }
}

TEST(ParsePool, ALargeBlockGivenBackServesTheNextOfItsSize) {
  ParsePool pool;
  char* first = NewString(pool, 100000, 'a');
  ParsePool::Free(&pool, first);
  char* second = NewString(pool, 100000, 'b');
  char* third = NewString(pool, 100000, 'c');
  EXPECT_EQ(pool.StringLength(second), 100000u);
  EXPECT_EQ(second[99999], 'b');
  EXPECT_EQ(third[0], 'c');
  pool.Done(second);
  EXPECT_EQ(third[99999], 'c');
}

TEST(ParsePool, AParseOverTheBudgetGivesNothingAndThePoolServesTheNext) {
  std::string page = "<table>";
  for (int i = 0; i < 20000; ++i) page += "<tr><td class=c>cell</td></tr>";
  ParsePool pool(1u << 20);
  GumboOptions options = kGumboDefaultOptions;
  EXPECT_EQ(pool.Parse(options, page.data(), page.size()), nullptr);
  const std::string small = "<p>a paragraph</p>";
  GumboOutput* output = pool.Parse(options, small.data(), small.size());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->root->type, GUMBO_NODE_ELEMENT);
}

}  // namespace
}  // namespace browser

// The byte loops under the text operations: finding a marker and dropping one byte, at close
// to the speed of one pass over memory. Wide vector compares are used where the processor has
// them (chosen once, at first use); elsewhere memchr and word-at-a-time loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runtime {

constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

struct ScanFound;

// A piece of a text between two markers: the bytes [begin, end).
struct PieceBounds {
  std::size_t begin, end;
};

// Where a walk over the pieces of one text stands between batches.
struct PieceWalk {
  std::size_t from = 0;  // where the next start is searched from
  std::size_t end = 0;   // the end marker found last, when end_found
  bool end_found = false;
};

// A marker prepared once for many searches. Two of its bytes, picked as the rarest in pages,
// are looked for together at their distance; only where both stand is the whole marker
// compared, so a search costs about one pass over the text whatever the marker.
class MarkerSearch {
 public:
  // `fold`: A-Z and a-z compare as one; every other byte compares exactly. The marker's
  // bytes must outlive the search.
  MarkerSearch(std::string_view marker, bool fold);

  // Offset of the first occurrence at or after `from`; kNoMatch when there is none (and
  // always for an empty marker).
  std::size_t FindIn(std::string_view text, std::size_t from) const;

  // Up to `capacity` offsets of occurrences from `from` on, each at least `step` bytes after
  // the one before (1 lets them overlap); gives their count and leaves in `from` where the
  // next batch begins (beyond the text when there is none). One pass finds them all.
  std::size_t FindBatch(std::string_view text, std::size_t& from, std::size_t step, std::size_t* starts,
                        std::size_t capacity) const;

  // The pieces that follow occurrences of this marker (the starts), each start searched from
  // right after the one before, each piece reaching to the first `end_marker` at or after it.
  // Up to `capacity` from where `walk` stands; gives their count, fewer than `capacity` once
  // there are no more. An end marker is searched for once however many pieces it ends.
  std::size_t FindPieces(const MarkerSearch& end_marker, std::string_view text, PieceWalk& walk, PieceBounds* pieces,
                         std::size_t capacity) const;

  struct Plan {
    const char* marker = nullptr;
    std::size_t size = 0;
    bool fold = false;
    std::size_t near = 0, far = 0;  // offsets of the two bytes looked for: near <= far < near + 64
    unsigned char near_byte = 0, far_byte = 0;  // lower case where they fold
    bool near_folds = false, far_folds = false;
    // The marker's first 64 bytes lower-cased, and 0x20 where a letter folds: a byte x matches
    // when (x | case_bits) == folded.
    alignas(64) unsigned char folded[64] = {};
    alignas(64) unsigned char case_bits[64] = {};
    // One bit for each of the marker's first 64 bytes.
    std::uint64_t length_mask = 0;
  };

 private:
  std::size_t Run(std::string_view text, std::size_t from, struct ScanFound* found) const;
  std::size_t FindPiecesOneByOne(const MarkerSearch& end_marker, std::string_view text, PieceWalk& walk,
                                 PieceBounds* pieces, std::size_t capacity) const;

  Plan plan_;
};

// Copies `text` to `out`, which has room for the whole text, without any occurrence of
// `removed`: one byte, or two different bytes (so occurrences cannot overlap). Gives the count
// of bytes written.
std::size_t CopyWithout(std::string_view text, std::string_view removed, char* out);

// For tests of the narrower scans: use at most this kind from now on (as far as the
// processor has it).
enum class ScanKind { widest, avx2, portable };
void UseScans(ScanKind widest);

}  // namespace runtime

#include "platform/runtime/byte_search.h"

#include <string.h>  // memchr, memcmp, memcpy

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace runtime {

// Where a scan puts what it finds: the first occurrence alone (no list), or every occurrence,
// each at least `step` bytes after the one before, until the list is full.
struct ScanFound {
  std::size_t* starts = nullptr;
  std::size_t capacity = 0;
  std::size_t step = 1;
  std::size_t count = 0;
  std::size_t next = 0;  // the first start the list may take
};

namespace {

using Found = ScanFound;

using Plan = MarkerSearch::Plan;

constexpr bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr unsigned char FoldAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// How common a byte is in pages, higher for more common: the markup's punctuation and blanks,
// then letters by their frequency in tags and words (either case: the browser writes upper-case
// tags), then Chinese text, digits and the rest.
constexpr int CommonnessOf(unsigned char c) {
  constexpr char kLettersByFrequency[] = "etaoinsrhldcumfpgwybvkxjqz";
  if (c == ' ') return 255;
  if (c == '<' || c == '>' || c == '/' || c == '"' || c == '=') return 240;
  if (IsAsciiLetter(c)) {
    int rank = 0;
    while (kLettersByFrequency[rank] != static_cast<char>(FoldAscii(c))) ++rank;
    return 230 - 4 * rank;
  }
  if (c == '\r' || c == '\n' || c == '\t' || c == '\'') return 200;
  if (c >= '0' && c <= '9') return 150;
  if (c >= 0x80) return 140;
  if (c < 0x20 || c == 0x7F) return 20;
  return 120;
}

// Looked up once per byte of every marker made, so made once.
constexpr auto kCommonness = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(CommonnessOf(static_cast<unsigned char>(c)));
  return table;
}();

int Commonness(unsigned char c) { return kCommonness[c]; }

bool AnchorHolds(const char* at, unsigned char byte, bool folds) {
  return (static_cast<unsigned char>(*at) | (folds ? 0x20 : 0)) == byte;
}

bool MarkerAt(const char* at, const Plan& plan) {
  if (!plan.fold) return memcmp(at, plan.marker, plan.size) == 0;
  for (std::size_t i = 0; i < plan.size; ++i)
    if (FoldAscii(static_cast<unsigned char>(at[i])) != FoldAscii(static_cast<unsigned char>(plan.marker[i])))
      return false;
  return true;
}

bool CandidateHolds(const char* text, std::size_t size, std::size_t start, const Plan& plan) {
  return start + plan.size <= size && AnchorHolds(text + start + plan.near, plan.near_byte, plan.near_folds) &&
         AnchorHolds(text + start + plan.far, plan.far_byte, plan.far_folds) && MarkerAt(text + start, plan);
}

// A marker of at most 64 bytes at `at`, with 16-byte compares where they stay within the
// text's `room` bytes.
inline bool ShortMarkerAt(const char* at, std::size_t room, const Plan& plan) {
  std::size_t i = 0;
#if defined(__x86_64__)
  for (; i < plan.size && i + 16 <= room; i += 16) {
    const __m128i bytes = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i)),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(plan.case_bits + i)));
    const auto same = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(plan.folded + i)))));
    const auto wanted = static_cast<unsigned>(plan.length_mask >> i) & 0xFFFFu;
    if ((same & wanted) != wanted) return false;
  }
#else
  (void)room;
#endif
  for (; i < plan.size; ++i)
    if ((static_cast<unsigned char>(at[i]) | plan.case_bits[i]) != plan.folded[i]) return false;
  return true;
}

// Whether an occurrence at `start` is taken; true when the scan is to stop there.
inline bool Take(std::size_t start, Found* found) {
  if (found == nullptr) return true;
  found->starts[found->count++] = start;
  found->next = start + found->step;
  return found->count == found->capacity;
}

inline bool Skipped(std::size_t start, const Found* found) { return found != nullptr && start < found->next; }

// A scan looks at candidate starts from `from` on, as far as its loads can reach. It returns
// the start it stopped at, or kNoMatch with `from` left at the first start not looked at.
using Scan = std::size_t (*)(const char* text, std::size_t size, std::size_t& from, const Plan& plan, Found* found);

// Without vector compares: memchr finds the near byte where it does not fold.
std::size_t ScanPortable(const char* text, std::size_t size, std::size_t& from, const Plan& plan, Found* found) {
  if (plan.near_folds) return kNoMatch;
  const std::size_t last = size - plan.size;  // the last start a marker fits at
  while (from <= last) {
    const void* hit = memchr(text + from + plan.near, plan.near_byte, last - from + 1);
    if (hit == nullptr) {
      from = last + 1;
      return kNoMatch;
    }
    const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(hit) - text) - plan.near;
    from = start + 1;
    if (!Skipped(start, found) && CandidateHolds(text, size, start, plan) && Take(start, found)) return start;
  }
  return kNoMatch;
}

#if defined(__x86_64__)

// A marker of at most 64 bytes compared in one step, given its length's mask and its plan's
// case bits and folded bytes: the masked load reads nothing beyond it.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline bool Avx512MarkerMatches(const char* at,
                                                                                          __mmask64 length,
                                                                                          __m512i case_bits,
                                                                                          __m512i folded) {
  const __m512i bytes = _mm512_or_si512(_mm512_maskz_loadu_epi8(length, at), case_bits);
  return _mm512_mask_cmpneq_epi8_mask(length, bytes, folded) == 0;
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline bool Avx512ShortMarkerAt(const char* at,
                                                                                          const Plan& plan) {
  return Avx512MarkerMatches(at, plan.length_mask, _mm512_load_si512(plan.case_bits),
                             _mm512_load_si512(plan.folded));
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline bool MarkerHolds(const char* text, std::size_t size,
                                                                                  std::size_t start, const Plan& plan) {
  if (start + plan.size > size) return false;
  return plan.size > 64 ? MarkerAt(text + start, plan) : Avx512ShortMarkerAt(text + start, plan);
}

// The two bytes looked for, as vectors, and where they stand in the marker.
struct Avx512Anchors {
  __m512i near_byte, far_byte, near_case, far_case;
  std::size_t near, far;
};

__attribute__((target("avx512f,avx512bw"))) inline Avx512Anchors Avx512AnchorsOf(const Plan& plan) {
  return {_mm512_set1_epi8(static_cast<char>(plan.near_byte)), _mm512_set1_epi8(static_cast<char>(plan.far_byte)),
          _mm512_set1_epi8(plan.near_folds ? 0x20 : 0), _mm512_set1_epi8(plan.far_folds ? 0x20 : 0), plan.near,
          plan.far};
}

// The starts among the 64 from `at` where both bytes stand.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline std::uint64_t Avx512Hits(const char* at,
                                                                                          const Avx512Anchors& a) {
  const __m512i near_bytes = _mm512_or_si512(_mm512_loadu_si512(at + a.near), a.near_case);
  const __m512i far_bytes = _mm512_or_si512(_mm512_loadu_si512(at + a.far), a.far_case);
  return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(near_bytes, a.near_byte), far_bytes, a.far_byte);
}

// 0 to 63, for the permutes that shift one vector's bytes across the next.
alignas(64) constexpr unsigned char kIota[64] = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
      44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

// 128 starts per step with two loads: the far byte's vectors are the near byte's shifted by
// their distance, taken across neighbouring loads.
template <bool kFold>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t ScanVbmiWith(const char* text, std::size_t size,
                                                                                std::size_t& from, const Plan& plan,
                                                                                Found* found) {
  const Avx512Anchors anchors = Avx512AnchorsOf(plan);
  const __m512i shift =
      _mm512_add_epi8(_mm512_load_si512(kIota), _mm512_set1_epi8(static_cast<char>(plan.far - plan.near)));
  const std::size_t near_offset = plan.near;
  const char* base = text + near_offset;
  std::size_t p = from;
  // Starts below this were looked at already.
  std::size_t looked_below = p;
  // The first 64 starts with two loads wherever they lie: a search that ends close to where it
  // began (the end of a short piece) stops here. The rest go in whole cache lines.
  if (p + plan.far + 64 <= size) {
    __m512i near_bytes = _mm512_loadu_si512(base + p);
    __m512i far_bytes = _mm512_loadu_si512(text + plan.far + p);
    if constexpr (kFold) {
      near_bytes = _mm512_or_si512(near_bytes, anchors.near_case);
      far_bytes = _mm512_or_si512(far_bytes, anchors.far_case);
    }
    const __mmask64 hits = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(near_bytes, anchors.near_byte),
                                                       far_bytes, anchors.far_byte);
    for (std::uint64_t starts = hits; starts != 0; starts &= starts - 1) {
      const std::size_t start = p + static_cast<std::size_t>(__builtin_ctzll(starts));
      if (Skipped(start, found) || !MarkerHolds(text, size, start, plan))
        continue;
      if (Take(start, found)) return start;
    }
    looked_below = p + 64;
    const auto misaligned = reinterpret_cast<std::uintptr_t>(base + p) & 63;
    p += 64 - misaligned;
  }
  if (p + near_offset + 192 > size) {
    from = looked_below;
    return kNoMatch;
  }
  __m512i here = _mm512_loadu_si512(base + p);
  for (; p + near_offset + 192 <= size; p += 128) {
    const __m512i middle = _mm512_loadu_si512(base + p + 64);
    const __m512i next = _mm512_loadu_si512(base + p + 128);
    __m512i near_low = here, near_high = middle;
    __m512i far_low = _mm512_permutex2var_epi8(here, shift, middle);
    __m512i far_high = _mm512_permutex2var_epi8(middle, shift, next);
    if constexpr (kFold) {
      near_low = _mm512_or_si512(near_low, anchors.near_case);
      near_high = _mm512_or_si512(near_high, anchors.near_case);
      far_low = _mm512_or_si512(far_low, anchors.far_case);
      far_high = _mm512_or_si512(far_high, anchors.far_case);
    }
    const __mmask64 low = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(near_low, anchors.near_byte), far_low,
                                                      anchors.far_byte);
    const __mmask64 high = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(near_high, anchors.near_byte),
                                                       far_high, anchors.far_byte);
    here = next;
    if ((low | high) == 0) continue;
    for (int half = 0; half < 2; ++half) {
      for (std::uint64_t starts = half == 0 ? low : high; starts != 0; starts &= starts - 1) {
        const std::size_t start = p + 64 * half + static_cast<std::size_t>(__builtin_ctzll(starts));
        if (start < looked_below || Skipped(start, found) || !MarkerHolds(text, size, start, plan))
          continue;
        if (Take(start, found)) return start;
      }
    }
  }
  from = p;
  return kNoMatch;
}

// The first occurrence among the 64 starts from `from`, whose far bytes must lie in the text;
// kNoMatch when none of them holds the marker. Two loads: a search that ends close to where it
// began (the end of a short piece) costs about as much as comparing the marker once.
__attribute__((target("avx512f,avx512bw"))) std::size_t WindowAvx512(const char* text, std::size_t size,
                                                                    std::size_t from, const Plan& plan) {
  for (std::uint64_t starts = Avx512Hits(text + from, Avx512AnchorsOf(plan)); starts != 0; starts &= starts - 1) {
    const std::size_t start = from + static_cast<std::size_t>(__builtin_ctzll(starts));
    if (MarkerHolds(text, size, start, plan)) return start;
  }
  return kNoMatch;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t ScanVbmi(const char* text, std::size_t size,
                                                                           std::size_t& from, const Plan& plan,
                                                                           Found* found) {
  return plan.fold ? ScanVbmiWith<true>(text, size, from, plan, found)
                   : ScanVbmiWith<false>(text, size, from, plan, found);
}

template <bool kFold>
__attribute__((target("avx2"), always_inline)) inline __m256i Avx2Matches(const char* at, __m256i byte,
                                                                         __m256i letter_case) {
  __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  if constexpr (kFold) bytes = _mm256_or_si256(bytes, letter_case);
  return _mm256_cmpeq_epi8(bytes, byte);
}

// 64 starts per step with two loads of 32 bytes for each of the two bytes.
template <bool kFold>
__attribute__((target("avx2"))) std::size_t ScanAvx2With(const char* text, std::size_t size, std::size_t& from,
                                                         const Plan& plan, Found* found) {
  const __m256i near_byte = _mm256_set1_epi8(static_cast<char>(plan.near_byte));
  const __m256i far_byte = _mm256_set1_epi8(static_cast<char>(plan.far_byte));
  const __m256i near_case = _mm256_set1_epi8(plan.near_folds ? 0x20 : 0);
  const __m256i far_case = _mm256_set1_epi8(plan.far_folds ? 0x20 : 0);
  std::size_t p = from;
  for (; p + plan.far + 64 <= size; p += 64) {
    const char* near = text + p + plan.near;
    const char* far = text + p + plan.far;
    const __m256i low = _mm256_and_si256(Avx2Matches<kFold>(near, near_byte, near_case), Avx2Matches<kFold>(far, far_byte, far_case));
    const __m256i high =
        _mm256_and_si256(Avx2Matches<kFold>(near + 32, near_byte, near_case), Avx2Matches<kFold>(far + 32, far_byte, far_case));
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any)) continue;
    std::uint64_t starts = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    for (; starts != 0; starts &= starts - 1) {
      const std::size_t start = p + static_cast<std::size_t>(__builtin_ctzll(starts));
      if (Skipped(start, found) || start + plan.size > size || !MarkerAt(text + start, plan)) continue;
      if (Take(start, found)) return start;
    }
  }
  from = p;
  return kNoMatch;
}

__attribute__((target("avx2"))) std::size_t ScanAvx2(const char* text, std::size_t size, std::size_t& from,
                                                     const Plan& plan, Found* found) {
  return plan.fold ? ScanAvx2With<true>(text, size, from, plan, found)
                   : ScanAvx2With<false>(text, size, from, plan, found);
}

// Copies the bytes from `from` on that are not part of a removed pair (a first byte followed
// by the second), one at a time; `inside_pair` says the byte at `from` ends a pair.
std::size_t CopyTailWithout(const char* in, std::size_t size, std::size_t from, std::string_view removed,
                            bool inside_pair, char* out) {
  char* const start = out;
  for (std::size_t i = from; i < size; ++i) {
    if (inside_pair) {
      inside_pair = false;
      continue;
    }
    if (in[i] == removed[0] && (removed.size() == 1 || (i + 1 < size && in[i + 1] == removed[1]))) {
      inside_pair = removed.size() == 2;
      continue;
    }
    *out++ = in[i];
  }
  return static_cast<std::size_t>(out - start);
}

// 64 bytes per step: the kept ones are compressed into place in one instruction. A pair is
// found where its first byte stands before its second, across steps too.
__attribute__((target("avx512f,avx512bw,avx512vbmi2"))) std::size_t CompressVbmi2(const char* in, std::size_t size,
                                                                                 std::string_view removed,
                                                                                 char* out) {
  const bool pair = removed.size() == 2;
  const __m512i first = _mm512_set1_epi8(removed[0]);
  const __m512i second = _mm512_set1_epi8(pair ? removed[1] : removed[0]);
  char* const start = out;
  std::uint64_t carried = 0;  // bit 0 set: this step's first byte ends a pair begun before it
  std::size_t i = 0;
  // The step at `i` for its bytes, and the first byte after them, for a pair that straddles it.
  const auto step = [&](__m512i bytes, char after) __attribute__((target("avx512f,avx512bw,avx512vbmi2"))) {
    std::uint64_t removed_bits = _mm512_cmpeq_epi8_mask(bytes, first);
    if (pair) {
      const std::uint64_t seconds =
          _mm512_cmpeq_epi8_mask(bytes, second) >> 1 | static_cast<std::uint64_t>(after == removed[1]) << 63;
      const std::uint64_t pairs = removed_bits & seconds;
      removed_bits = pairs | pairs << 1 | carried;
      carried = pairs >> 63;
    }
    const __mmask64 kept = ~removed_bits;
    // Never past the text's own room: at most i bytes are written before this step.
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, bytes));
    out += __builtin_popcountll(kept);
  };
  // Each block is read four blocks before it is written out: read right after the writes
  // before it, a block whose addresses agree with theirs in the low bits would wait for them.
  constexpr std::size_t kAhead = 4;
  if (size > 64 * (kAhead + 1)) {
    __m512i blocks[kAhead];
    for (std::size_t b = 0; b < kAhead; ++b) blocks[b] = _mm512_loadu_si512(in + 64 * b);
    for (; i + 64 * (kAhead + 1) <= size; i += 64) {
      const __m512i ahead = _mm512_loadu_si512(in + i + 64 * kAhead);
      step(blocks[0], static_cast<char>(_mm512_cvtsi512_si32(blocks[1])));
      for (std::size_t b = 0; b + 1 < kAhead; ++b) blocks[b] = blocks[b + 1];
      blocks[kAhead - 1] = ahead;
    }
  }
  for (; i + 64 < size; i += 64) step(_mm512_loadu_si512(in + i), in[i + 64]);
  out += CopyTailWithout(in, size, i, removed, carried != 0, out);
  return static_cast<std::size_t>(out - start);
}

#endif

bool HasVbmi() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#else
  return false;
#endif
}

bool HasAvx2() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// Of a routine's kinds, the widest that both the processor and `widest` allow.
template <class Routine>
Routine PickKind(ScanKind widest, Routine vbmi, Routine avx2, Routine portable) {
#if defined(__x86_64__)
  if (widest == ScanKind::widest && HasVbmi()) return vbmi;
  if (widest != ScanKind::portable && HasAvx2()) return avx2;
#endif
  (void)widest, (void)vbmi, (void)avx2;
  return portable;
}

Scan PickScan(ScanKind widest) {
#if defined(__x86_64__)
  return PickKind<Scan>(widest, ScanVbmi, ScanAvx2, ScanPortable);
#else
  (void)widest;
  return ScanPortable;
#endif
}

// Eight bytes at a time: a word without the (first) byte is copied whole.
std::size_t CompressWords(const char* in, std::size_t size, std::string_view removed, char* out) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t pattern = kOnes * static_cast<unsigned char>(removed[0]);
  char* const start = out;
  std::size_t i = 0;
  for (; i + 8 < size; i += 8) {
    std::uint64_t word;
    memcpy(&word, in + i, 8);
    const std::uint64_t x = word ^ pattern;
    if (((x - kOnes) & ~x & kHighs) == 0) {  // no byte of the word begins a removed sequence
      memcpy(out, &word, 8);
      out += 8;
      continue;
    }
    // A pair may run into the next word: copy from here one at a time up to where none can.
    std::size_t k = i;
    for (; k < i + 8; ++k) {
      if (in[k] == removed[0] && (removed.size() == 1 || in[k + 1] == removed[1])) {
        k += removed.size() - 1;
        continue;
      }
      *out++ = in[k];
    }
    i = k - 8;  // k is i + 8, or i + 9 after a pair that ended in the next word
  }
  out += CopyTailWithout(in, size, i, removed, false, out);
  return static_cast<std::size_t>(out - start);
}

using Compress = std::size_t (*)(const char* in, std::size_t size, std::string_view removed, char* out);

Compress PickCompress(ScanKind widest) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (widest == ScanKind::widest && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2"))
    return CompressVbmi2;
#endif
  (void)widest;
  return CompressWords;
}

using Window = std::size_t (*)(const char* text, std::size_t size, std::size_t from, const Plan& plan);

Window PickWindow(ScanKind widest) {
#if defined(__x86_64__)
  if (widest == ScanKind::widest && HasVbmi()) return WindowAvx512;
#endif
  (void)widest;
  return nullptr;
}

// Picked at first use, not at start-up: texts are searched during other units' start-up too.
Window& ChosenWindow() {
  static Window window = PickWindow(ScanKind::widest);
  return window;
}

Scan& ChosenScan() {
  static Scan scan = PickScan(ScanKind::widest);
  return scan;
}

Compress& ChosenCompress() {
  static Compress compress = PickCompress(ScanKind::widest);
  return compress;
}

// Why a piece walk stopped.
enum class WalkStop {
  done,       // the list is full, or there are no more pieces
  far_end,    // a piece's end lies beyond the 64 places after its begin: `begin` says where
  wide_tail,  // the starts left lie beyond the reach of the wide loads
};

// The pieces of a text in one walk. Isa gives the places among 64 starts where both bytes of a
// plan stand; each start found is taken at once, its end looked for among the 64 places after
// it. Nothing is called from the walk, so the vectors it compares with stay in registers.
template <class Isa>
inline WalkStop WalkPieces(const char* data, std::size_t size, const Plan& starts, const Plan& ends,
                           PieceWalk& walk, PieceBounds* pieces, std::size_t capacity, std::size_t& count,
                           std::size_t& begin_out) {
  const typename Isa::Anchors start_anchors = Isa::Load(starts), end_anchors = Isa::Load(ends);
  // The markers' bytes held apart from the plans, which the compiler cannot tell from the
  // pieces written and would read again after each.
  const typename Isa::Marker start_marker(starts), end_marker(ends);
  const std::size_t start_size = starts.size, end_size = ends.size, end_reach = ends.far + 64;
  std::size_t from = walk.from;  // the first start that may be taken
  std::size_t taken = count;
  std::size_t last_end = walk.end;
  bool end_found = walk.end_found;
  const auto leave = [&](std::size_t next_from, WalkStop why) {
    walk.from = next_from;
    walk.end = last_end;
    walk.end_found = end_found;
    count = taken;
    return why;
  };
  // Blocks whose loads are whole cache lines; the starts before `from` in the first are passed
  // over.
  std::size_t p = from;
  if (from >= 64) p -= reinterpret_cast<std::uintptr_t>(data + from + starts.near) & 63;
  typename Isa::Starts scan(data, p, size, start_anchors);
  for (; scan.Fits(p, size); p += 64) {
    std::uint64_t hits = scan.Next(data, p, start_anchors);
    if (hits == 0) continue;
    for (; hits != 0; hits &= hits - 1) {
      const std::size_t start = p + static_cast<std::size_t>(__builtin_ctzll(hits));
      if (start < from || start + start_size > size || !start_marker.At(data + start, size - start)) continue;
      const std::size_t begin = start + start_size;
      from = begin;
      // The end found last is also the first end for every later piece that begins at or
      // before it.
      if (!end_found || begin > last_end) {
        if (begin + end_reach > size) {
          begin_out = begin;
          return leave(from, WalkStop::far_end);
        }
        std::uint64_t near_ends;
        if (p + 128 + end_reach <= size) {
          // The end's places in the three blocks from this one, at addresses that do not wait
          // for where the start was found; then those from `begin` on. One byte is looked at:
          // a second would cost more than the few extra places it turns down.
          const std::uint64_t here = Isa::NearHits(data + p, end_anchors);
          const std::uint64_t next = Isa::NearHits(data + p + 64, end_anchors);
          const std::uint64_t after = Isa::NearHits(data + p + 128, end_anchors);
          const std::size_t shift = begin - p;  // 1 to 127
          if (shift < 64) near_ends = here >> shift | next << (64 - shift);
          else if (shift == 64) near_ends = next;
          else near_ends = next >> (shift - 64) | after << (128 - shift);
        } else {
          near_ends = Isa::Hits(data + begin, end_anchors);
        }
        for (; near_ends != 0; near_ends &= near_ends - 1) {
          const std::size_t at = begin + static_cast<std::size_t>(__builtin_ctzll(near_ends));
          if (at + end_size <= size && end_marker.At(data + at, size - at)) break;
        }
        if (near_ends == 0) {
          begin_out = begin;
          return leave(from, WalkStop::far_end);
        }
        last_end = begin + static_cast<std::size_t>(__builtin_ctzll(near_ends));
        end_found = true;
      }
      pieces[taken++] = PieceBounds{begin, last_end};
      if (taken == capacity) return leave(from, WalkStop::done);
    }
  }
  return leave(from > p ? from : p, WalkStop::wide_tail);
}

using Pieces = WalkStop (*)(const char* data, std::size_t size, const Plan& starts, const Plan& ends,
                            PieceWalk& walk, PieceBounds* pieces, std::size_t capacity, std::size_t& count,
                            std::size_t& begin);

#if defined(__x86_64__)

struct Avx512Isa {
  using Anchors = Avx512Anchors;
  __attribute__((target("avx512f,avx512bw"))) static Anchors Load(const Plan& plan) { return Avx512AnchorsOf(plan); }
  // The starts among the 64 from `at` where both bytes stand.
  __attribute__((target("avx512f,avx512bw"))) static std::uint64_t Hits(const char* at, const Anchors& a) {
    return Avx512Hits(at, a);
  }
  // The starts among the 64 from `at` where the near byte stands, for a first look.
  __attribute__((target("avx512f,avx512bw"))) static std::uint64_t NearHits(const char* at, const Anchors& a) {
    return _mm512_cmpeq_epi8_mask(_mm512_or_si512(_mm512_loadu_si512(at + a.near), a.near_case), a.near_byte);
  }
  // The starts of 64 blocks in a row, one load a block: the far bytes are the near bytes of
  // this block and the next shifted by their distance. Each load is folded once for both bytes
  // (where only one of them folds, the other also stands for its twin 0x20 away, which the whole
  // marker's compare then turns down) and made zero where the near byte stands; the far bytes
  // are then zero where they differ from the near byte as the far byte does. One test of the
  // two together gives the starts.
  class Starts {
   public:
    __attribute__((target("avx512f,avx512bw,avx512vbmi"))) Starts(const char* data, std::size_t from,
                                                                  std::size_t size, const Anchors& a)
        : shift_(_mm512_add_epi8(_mm512_load_si512(kIota), _mm512_set1_epi8(static_cast<char>(a.far - a.near)))),
          fold_(_mm512_or_si512(a.near_case, a.far_case)),
          near_byte_(_mm512_or_si512(a.near_byte, fold_)),
          apart_(_mm512_xor_si512(near_byte_, _mm512_or_si512(a.far_byte, fold_))),
          here_(Fits(from, size, a.near) ? Differences(data + from + a.near) : _mm512_setzero_si512()),
          near_(a.near) {}
    static bool Fits(std::size_t p, std::size_t size, std::size_t near) { return p + near + 128 <= size; }
    bool Fits(std::size_t p, std::size_t size) const { return Fits(p, size, near_); }
    // The block at `p`, called for one block after another.
    __attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::uint64_t Next(const char* data, std::size_t p,
                                                                              const Anchors&) {
      const __m512i next = Differences(data + p + near_ + 64);
      const __m512i far = _mm512_permutex2var_epi8(here_, shift_, next);
      const __m512i both = _mm512_ternarylogic_epi32(here_, far, apart_, 0xF6);  // here | (far ^ apart)
      here_ = next;
      return _cvtmask64_u64(_mm512_testn_epi8_mask(both, both));
    }

   private:
    __attribute__((target("avx512f,avx512bw"))) __m512i Differences(const char* at) const {
      return _mm512_ternarylogic_epi32(_mm512_loadu_si512(at), fold_, near_byte_, 0x56);  // (bytes | fold) ^ near
    }
    __m512i shift_, fold_, near_byte_, apart_, here_;
    std::size_t near_;
  };
  // A whole marker of at most 64 bytes.
  struct Marker {
    __attribute__((target("avx512f,avx512bw"))) explicit Marker(const Plan& plan)
        : length(plan.length_mask),
          case_bits(_mm512_load_si512(plan.case_bits)),
          folded(_mm512_load_si512(plan.folded)) {}
    // The marker at `at`, where the text holds it whole.
    __attribute__((target("avx512f,avx512bw"))) bool At(const char* at, std::size_t) const {
      return Avx512MarkerMatches(at, length, case_bits, folded);
    }
    __mmask64 length;
    __m512i case_bits, folded;
  };
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"), flatten)) WalkStop PiecesAvx512(
    const char* data, std::size_t size, const Plan& starts, const Plan& ends, PieceWalk& walk, PieceBounds* pieces,
    std::size_t capacity, std::size_t& count, std::size_t& begin) {
  return WalkPieces<Avx512Isa>(data, size, starts, ends, walk, pieces, capacity, count, begin);
}

struct Avx2Isa {
  __attribute__((target("avx2"))) static __m256i At(const unsigned char* bytes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
  }
  struct Anchors {
    __m256i near_byte, far_byte, near_case, far_case;
    std::size_t near, far;
  };
  __attribute__((target("avx2"))) static Anchors Load(const Plan& plan) {
    return {_mm256_set1_epi8(static_cast<char>(plan.near_byte)), _mm256_set1_epi8(static_cast<char>(plan.far_byte)),
            _mm256_set1_epi8(plan.near_folds ? 0x20 : 0), _mm256_set1_epi8(plan.far_folds ? 0x20 : 0), plan.near,
            plan.far};
  }
  __attribute__((target("avx2"))) static std::uint64_t Hits(const char* at, const Anchors& a) {
    const char* near = at + a.near;
    const char* far = at + a.far;
    const __m256i low = _mm256_and_si256(Avx2Matches<true>(near, a.near_byte, a.near_case),
                                         Avx2Matches<true>(far, a.far_byte, a.far_case));
    const __m256i high = _mm256_and_si256(Avx2Matches<true>(near + 32, a.near_byte, a.near_case),
                                          Avx2Matches<true>(far + 32, a.far_byte, a.far_case));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
  }
  // The starts among the 64 from `at` where the near byte stands, for a first look.
  __attribute__((target("avx2"))) static std::uint64_t NearHits(const char* at, const Anchors& a) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(Avx2Matches<true>(at + a.near, a.near_byte, a.near_case))) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(
               _mm256_movemask_epi8(Avx2Matches<true>(at + a.near + 32, a.near_byte, a.near_case)))) << 32;
  }
  // The starts of 64 blocks in a row.
  struct Starts {
    Starts(const char*, std::size_t, std::size_t, const Anchors& a) : far(a.far) {}
    bool Fits(std::size_t p, std::size_t size) const { return p + far + 64 <= size; }
    __attribute__((target("avx2"))) std::uint64_t Next(const char* data, std::size_t p, const Anchors& a) const {
      return Hits(data + p, a);
    }
    std::size_t far;
  };
  struct Marker {
    explicit Marker(const Plan& p) : plan(p) {}
    // The marker at `at`, where the text holds it whole (`room` bytes from `at` on).
    __attribute__((target("avx2"))) bool At(const char* at, std::size_t room) const {
      if (plan.size > 32 || room < 32) return ShortMarkerAt(at, room, plan);
      const __m256i bytes =
          _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), Avx2Isa::At(plan.case_bits));
      const auto same =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, Avx2Isa::At(plan.folded))));
      const auto wanted = static_cast<std::uint32_t>(plan.length_mask);
      return (same & wanted) == wanted;
    }
    const Plan& plan;
  };
};

__attribute__((target("avx2"), flatten)) WalkStop PiecesAvx2(const char* data, std::size_t size,
                                                             const Plan& starts, const Plan& ends, PieceWalk& walk,
                                                             PieceBounds* pieces, std::size_t capacity,
                                                             std::size_t& count, std::size_t& begin) {
  return WalkPieces<Avx2Isa>(data, size, starts, ends, walk, pieces, capacity, count, begin);
}

#endif

Pieces PickPieces(ScanKind widest) {
#if defined(__x86_64__)
  return PickKind<Pieces>(widest, PiecesAvx512, PiecesAvx2, nullptr);
#else
  (void)widest;
  return nullptr;
#endif
}

Pieces& ChosenPieces() {
  static Pieces pieces = PickPieces(ScanKind::widest);
  return pieces;
}

}  // namespace

MarkerSearch::MarkerSearch(std::string_view marker, bool fold) {
  plan_.marker = marker.data();
  plan_.size = marker.size();
  plan_.fold = fold;
  if (marker.empty()) return;
  auto rank = [&](std::size_t i) { return Commonness(static_cast<unsigned char>(marker[i])); };
  std::size_t first = 0;
  for (std::size_t i = 1; i < marker.size(); ++i)
    if (rank(i) < rank(first)) first = i;
  // The second byte within reach of one vector from the first; a byte equal to the first
  // says less, since it stands wherever the first stands.
  std::size_t second = first;
  int second_rank = 1 << 20;
  for (std::size_t i = 0; i < marker.size(); ++i) {
    if (i == first || (i > first ? i - first : first - i) > 63) continue;
    const int r = rank(i) + (marker[i] == marker[first] ? 100 : 0);
    if (r < second_rank) second = i, second_rank = r;
  }
  plan_.near = first < second ? first : second;
  plan_.far = first < second ? second : first;
  const auto near = static_cast<unsigned char>(marker[plan_.near]);
  const auto far = static_cast<unsigned char>(marker[plan_.far]);
  plan_.near_folds = fold && IsAsciiLetter(near);
  plan_.far_folds = fold && IsAsciiLetter(far);
  plan_.near_byte = plan_.near_folds ? FoldAscii(near) : near;
  plan_.far_byte = plan_.far_folds ? FoldAscii(far) : far;
  plan_.length_mask = marker.size() >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << marker.size()) - 1;
  for (std::size_t i = 0; i < marker.size() && i < 64; ++i) {
    const auto c = static_cast<unsigned char>(marker[i]);
    const bool folds = fold && IsAsciiLetter(c);
    plan_.folded[i] = folds ? FoldAscii(c) : c;
    plan_.case_bits[i] = folds ? 0x20 : 0;
  }
}

std::size_t MarkerSearch::Run(std::string_view text, std::size_t from, ScanFound* found) const {
  if (plan_.size == 0 || plan_.size > text.size()) return kNoMatch;
  std::size_t at = from;
  if (at <= text.size() - plan_.size) {
    const std::size_t stop = ChosenScan()(text.data(), text.size(), at, plan_, found);
    if (stop != kNoMatch) return stop;
  }
  // The last starts, beyond the reach of the scan's loads.
  for (; at + plan_.size <= text.size(); ++at)
    if (!Skipped(at, found) && CandidateHolds(text.data(), text.size(), at, plan_) && Take(at, found)) return at;
  return kNoMatch;
}

std::size_t MarkerSearch::FindIn(std::string_view text, std::size_t from) const {
  const Window window = ChosenWindow();
  if (window != nullptr && plan_.size != 0 && from + plan_.far + 64 <= text.size()) {
    const std::size_t hit = window(text.data(), text.size(), from, plan_);
    if (hit != kNoMatch) return hit;
    from += 64;
  }
  return Run(text, from, nullptr);
}

std::size_t MarkerSearch::FindBatch(std::string_view text, std::size_t& from, std::size_t step, std::size_t* starts,
                                    std::size_t capacity) const {
  ScanFound found{starts, capacity, step < 1 ? 1 : step, 0, from};
  const std::size_t stop = Run(text, from, &found);
  from = stop == kNoMatch ? text.size() + 1 : found.next;
  return found.count;
}

std::size_t MarkerSearch::FindPiecesOneByOne(const MarkerSearch& end_marker, std::string_view text,
                                             PieceWalk& walk, PieceBounds* pieces, std::size_t capacity) const {
  constexpr std::size_t kStarts = 64;
  std::size_t starts[kStarts];
  std::size_t count = 0;
  while (count < capacity) {
    const std::size_t wanted = capacity - count < kStarts ? capacity - count : kStarts;
    const std::size_t found = FindBatch(text, walk.from, plan_.size, starts, wanted);
    for (std::size_t i = 0; i < found; ++i) {
      const std::size_t begin = starts[i] + plan_.size;
      // The end found last is also the first end for every later piece that begins at or
      // before it.
      if (!walk.end_found || begin > walk.end) {
        const std::size_t end = end_marker.FindIn(text, begin);
        if (end == kNoMatch) {
          // No end marker after this start means none after any later start either.
          walk.from = text.size() + 1;
          return count;
        }
        walk.end = end;
        walk.end_found = true;
      }
      pieces[count++] = PieceBounds{begin, walk.end};
    }
    if (found < wanted) break;
  }
  return count;
}

std::size_t MarkerSearch::FindPieces(const MarkerSearch& end_marker, std::string_view text, PieceWalk& walk,
                                     PieceBounds* pieces, std::size_t capacity) const {
  std::size_t count = 0;
  const Pieces walk_pieces = ChosenPieces();
  // The walk compares markers of up to one vector.
  if (walk_pieces != nullptr && plan_.size != 0 && plan_.size <= 64 && end_marker.plan_.size != 0 &&
      end_marker.plan_.size <= 64) {
    while (count < capacity && walk.from <= text.size()) {
      std::size_t begin = 0;
      const WalkStop stop = walk_pieces(text.data(), text.size(), plan_, end_marker.plan_, walk, pieces, capacity,
                                        count, begin);
      if (stop == WalkStop::done) return count;
      if (stop == WalkStop::wide_tail) break;
      const std::size_t end = end_marker.FindIn(text, begin);
      if (end == kNoMatch) {
        // No end marker after this start means none after any later start either.
        walk.from = text.size() + 1;
        return count;
      }
      walk.end = end;
      walk.end_found = true;
      pieces[count++] = PieceBounds{begin, end};
    }
  }
  return count + FindPiecesOneByOne(end_marker, text, walk, pieces + count, capacity - count);
}

void UseScans(ScanKind widest) {
  ChosenScan() = PickScan(widest);
  ChosenWindow() = PickWindow(widest);
  ChosenCompress() = PickCompress(widest);
  ChosenPieces() = PickPieces(widest);
}

std::size_t CopyWithout(std::string_view text, std::string_view removed, char* out) {
  return ChosenCompress()(text.data(), text.size(), removed, out);
}

}  // namespace runtime

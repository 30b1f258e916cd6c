#include "platform/runtime/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <string>
#include <string_view>

#include "platform/win32/codepage.h"

namespace {

// PCRE2's own limits count per start position; they stay as a backstop behind the budget.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kHeapLimitKib = 64 * 1024;

// One work budget for a whole Test or FindAll, counted in steps of the matcher (one per
// pattern item it visits). The program's patterns take well under one step per subject
// byte; a pattern that backtracks without end on a 1 MB text runs out in about a second.
constexpr uint64_t kBudgetSteps = 10'000'000;
constexpr uint64_t kBudgetStepsPerByte = 24;

constexpr std::size_t kJitThreshold = 16 * 1024;

constexpr char32_t kReplacement = 0xFFFD;

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Bytes of the GBK character (or stray byte) that starts at `at`: 2 for a lead byte with a
// trail byte after it, otherwise 1. The decoder and the offset walker both use this, so
// every unit becomes exactly one code point.
std::size_t GbkUnitLength(std::string_view gbk, std::size_t at) {
  const auto lead = static_cast<unsigned char>(gbk[at]);
  if (!IsGbkLead(lead) || at + 1 >= gbk.size()) return 1;
  return IsGbkTrail(static_cast<unsigned char>(gbk[at + 1])) ? 2 : 1;
}

std::size_t Utf8UnitLength(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Code points of every double-byte GBK character, from one conversion of all of them,
// each pair followed by a newline so that an unmapped pair cannot disturb the next.
struct GbkTable {
  std::array<char32_t, 0x10000> pairs{};
  char32_t byte_80 = kReplacement;  // the one single byte above ASCII that is a character

  GbkTable() {
    pairs.fill(kReplacement);
    std::string all;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (!IsGbkTrail(static_cast<unsigned char>(trail))) continue;
        all += static_cast<char>(lead);
        all += static_cast<char>(trail);
        all += '\n';
      }
    const std::u16string wide = codepage::GbkToUtf16(all);
    std::size_t pair_index = 0;
    std::size_t piece_start = 0;
    for (std::size_t i = 0; i < wide.size(); ++i) {
      if (wide[i] != u'\n') continue;
      const std::size_t at = pair_index * 3;
      if (i - piece_start == 1 && at + 1 < all.size()) {
        const char16_t unit = wide[piece_start];
        if (unit < 0xD800 || unit > 0xDFFF)
          pairs[static_cast<unsigned char>(all[at]) << 8 | static_cast<unsigned char>(all[at + 1])] = unit;
      }
      ++pair_index;
      piece_start = i + 1;
    }
    const std::u16string single = codepage::GbkToUtf16("\x80");
    if (single.size() == 1 && (single[0] < 0xD800 || single[0] > 0xDFFF)) byte_80 = single[0];
  }
};

const GbkTable& Table() {
  static const GbkTable table;
  return table;
}

// Writes cp at `out` and gives the position after it; at most three bytes, as every
// code point here lies in the Basic Multilingual Plane.
char* PutUtf8(char* out, char32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// GBK to UTF-8, one code point per GBK unit; bytes that are no character become U+FFFD,
// so the result is always valid UTF-8. A lone byte 0x80 becomes `single_80`.
std::string GbkToUtf8Units(std::string_view gbk, char32_t single_80) {
  const GbkTable& table = Table();
  std::string out(gbk.size() + gbk.size() / 2 + 8, '\0');
  std::size_t used = 0;
  for (std::size_t at = 0; at < gbk.size();) {
    if (out.size() - used < 3) out.resize(out.size() * 2);
    const auto lead = static_cast<unsigned char>(gbk[at]);
    if (lead < 0x80) {  // the common case, kept short
      out[used++] = static_cast<char>(lead);
      ++at;
      continue;
    }
    const std::size_t length = GbkUnitLength(gbk, at);
    char32_t cp = kReplacement;
    if (length == 2)
      cp = table.pairs[lead << 8 | static_cast<unsigned char>(gbk[at + 1])];
    else if (lead == 0x80)
      cp = single_80;
    used = static_cast<std::size_t>(PutUtf8(out.data() + used, cp) - out.data());
    at += length;
  }
  out.resize(used);
  return out;
}

// Turns offsets into the UTF-8 form back into offsets into the GBK text, walking both
// forward from a checkpoint; matches arrive in order, so the walk stays linear.
class OffsetMap {
 public:
  OffsetMap(std::string_view gbk, std::string_view utf8) : gbk_(gbk), utf8_(utf8) {}

  void MoveTo(std::size_t utf8_offset) { Walk(utf8_offset, checkpoint_utf8_, checkpoint_gbk_); }

  std::size_t Locate(std::size_t utf8_offset) const {
    std::size_t u = checkpoint_utf8_;
    std::size_t g = checkpoint_gbk_;
    Walk(utf8_offset, u, g);
    return g;
  }

 private:
  void Walk(std::size_t target, std::size_t& u, std::size_t& g) const {
    if (target < u) u = g = 0;  // only a look-behind group reaches back before the match
    while (u < target && g < gbk_.size()) {
      const auto byte = static_cast<unsigned char>(gbk_[g]);
      if (byte < 0x80) {  // ASCII is one byte on both sides
        ++u;
        ++g;
        continue;
      }
      u += Utf8UnitLength(static_cast<unsigned char>(utf8_[u]));
      g += GbkUnitLength(gbk_, g);
    }
  }

  std::string_view gbk_;
  std::string_view utf8_;
  std::size_t checkpoint_utf8_ = 0;
  std::size_t checkpoint_gbk_ = 0;
};

}  // namespace

struct RegexObject::Compiled {
  pcre2_code* code = nullptr;
  uint32_t group_count = 0;
  mutable bool jit_tried = false;

  // Machine code pays off only on long texts: building it costs more than a short match.
  void PrepareFor(std::size_t subject_size) const {
    if (jit_tried || subject_size < kJitThreshold) return;
    jit_tried = true;
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // on failure the interpreter runs
  }

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() { pcre2_code_free(code); }
};

namespace {

int SpendStep(pcre2_callout_block*, void* data) {
  auto* steps_left = static_cast<uint64_t*>(data);
  if (*steps_left == 0) return PCRE2_ERROR_CALLOUT;  // aborts the match, whatever start position it is at
  --*steps_left;
  return 0;
}

// The match data and the budget of one Test or FindAll call. Every attempt of the call
// draws on the same budget, so the number of start positions cannot multiply it.
class MatchRun {
 public:
  MatchRun(const pcre2_code* code, const std::string& subject)
      : code_(code),
        subject_(subject),
        data_(pcre2_match_data_create_from_pattern(code, nullptr)),
        context_(pcre2_match_context_create(nullptr)),
        steps_left_(kBudgetSteps + kBudgetStepsPerByte * subject.size()) {
    if (context_ == nullptr) return;
    pcre2_set_match_limit(context_, kMatchLimit);
    pcre2_set_heap_limit(context_, kHeapLimitKib);
    pcre2_set_callout(context_, SpendStep, &steps_left_);
  }
  ~MatchRun() {
    pcre2_match_context_free(context_);
    pcre2_match_data_free(data_);
  }
  MatchRun(const MatchRun&) = delete;
  MatchRun& operator=(const MatchRun&) = delete;

  bool Ready() const { return data_ != nullptr && context_ != nullptr; }
  const PCRE2_SIZE* Offsets() const { return pcre2_get_ovector_pointer(data_); }

  // One search from `offset`; when the compiled form runs out of its own stack the
  // interpreter, which has a heap limit instead, tries again on what is left of the budget.
  int MatchFrom(PCRE2_SIZE offset) {
    const auto* start = reinterpret_cast<PCRE2_SPTR>(subject_.data());
    int rc = pcre2_match(code_, start, subject_.size(), offset, PCRE2_NO_UTF_CHECK, data_, context_);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
      rc = pcre2_match(code_, start, subject_.size(), offset, PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, data_, context_);
    return rc;
  }

 private:
  const pcre2_code* code_;
  const std::string& subject_;
  pcre2_match_data* data_;
  pcre2_match_context* context_;
  uint64_t steps_left_;
};

}  // namespace

Text RegexMatch::Group(int n) const {
  if (n == 0) return whole_;
  if (n < 1 || n > GroupCount()) return Text();
  return groups_[static_cast<std::size_t>(n - 1)];
}

RegexObject::RegexObject() = default;
RegexObject::~RegexObject() = default;
RegexObject::RegexObject(const RegexObject&) = default;
RegexObject& RegexObject::operator=(const RegexObject&) = default;

bool RegexObject::Compile(const Text& pattern, OptionalArg<bool> case_sensitive) {
  compiled_.reset();
  // In a pattern a lone byte 0x80 is the code 128, the end of the byte range 1-128 that a
  // class such as [^\x01-\x80] written in single bytes means.
  const std::string utf8 = GbkToUtf8Units(pattern, 0x80);
  // Automatic callouts are how the budget is counted: one at each pattern item visited.
  uint32_t options = PCRE2_UTF | PCRE2_NO_UTF_CHECK | PCRE2_NEVER_BACKSLASH_C | PCRE2_AUTO_CALLOUT;
  if (!case_sensitive.Or(true)) options |= PCRE2_CASELESS;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  auto compiled = std::make_shared<Compiled>();
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), options, &error_code,
                                 &error_offset, nullptr);
  if (compiled->code == nullptr) return false;
  pcre2_pattern_info(compiled->code, PCRE2_INFO_CAPTURECOUNT, &compiled->group_count);
  compiled_ = std::move(compiled);
  return true;
}

bool RegexObject::IsCompiled() const { return compiled_ != nullptr; }

bool RegexObject::Test(const Text& text) const {
  if (!compiled_) return false;
  const std::string subject = GbkToUtf8Units(text, Table().byte_80);
  MatchRun run(compiled_->code, subject);
  if (!run.Ready()) return false;
  compiled_->PrepareFor(subject.size());
  return run.MatchFrom(0) >= 0;
}

List<RegexMatch> RegexObject::FindAll(const Text& text) const {
  List<RegexMatch> matches;
  ForEachMatch(text, [&](const RegexMatch& match) { matches.Append(match); });
  return matches;
}

void RegexObject::ForEachMatch(const Text& text, const std::function<void(const RegexMatch&)>& visit) const {
  if (!compiled_) return;
  const std::string subject = GbkToUtf8Units(text, Table().byte_80);
  MatchRun run(compiled_->code, subject);
  if (!run.Ready()) return;
  compiled_->PrepareFor(subject.size());
  OffsetMap offsets(text, subject);
  auto piece = [&](PCRE2_SIZE from, PCRE2_SIZE to) {
    const std::size_t begin = offsets.Locate(from);
    return text.substr(begin, offsets.Locate(to) - begin);
  };
  for (PCRE2_SIZE offset = 0; offset <= subject.size();) {
    const int rc = run.MatchFrom(offset);
    if (rc <= 0) break;  // no further match, or the budget ran out
    const PCRE2_SIZE* ovector = run.Offsets();
    const PCRE2_SIZE start = ovector[0];
    const PCRE2_SIZE end = ovector[1];
    if (end < start) break;  // \K inside a look-ahead; nothing sensible to report
    offsets.MoveTo(start);
    std::vector<Text> groups;
    groups.reserve(compiled_->group_count);
    for (uint32_t n = 1; n <= compiled_->group_count; ++n) {
      const bool set = n < static_cast<uint32_t>(rc) && ovector[2 * n] != PCRE2_UNSET;
      groups.push_back(set ? piece(ovector[2 * n], ovector[2 * n + 1]) : Text());
    }
    visit(RegexMatch(piece(start, end), std::move(groups), static_cast<int>(offsets.Locate(start) + 1)));
    if (end > start) {
      offset = end;
    } else if (end < subject.size()) {
      offset = end + Utf8UnitLength(static_cast<unsigned char>(subject[end]));  // step past an empty match
    } else {
      break;
    }
  }
}

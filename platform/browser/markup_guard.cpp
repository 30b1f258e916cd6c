#include "platform/browser/markup_guard.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace browser {

namespace {

// What the tree builder does with an element, as far as the guard follows it.
enum : unsigned {
  kVoid = 1u << 0,
  kSpecial = 1u << 1,        // the builder's "special" elements
  kLiBarrier = 1u << 2,      // special, but not ADDRESS, DIV or P: a new LI or DD stops there
  kScope = 1u << 3,          // ends the default scope
  kButtonScope = 1u << 4,
  kListScope = 1u << 5,
  kTableScope = 1u << 6,
  kMarker = 1u << 7,         // puts a marker into the formatting list
  kFormatting = 1u << 8,
  kClosesP = 1u << 9,
  kRawText = 1u << 10,       // content is text up to the end tag
  kNoReopen = 1u << 11,      // the start tag does not reopen formatting elements
  kHeading = 1u << 12,
  kTableSection = 1u << 13,  // TBODY, THEAD, TFOOT
  kIgnored = 1u << 14,       // HTML, HEAD, BODY, FRAMESET: never pushed here
  kBreaksForeign = 1u << 15, // ends SVG or MathML content
};

// Tag ids: gumbo's for the tags it knows, numbers after GUMBO_TAG_LAST for the others.
using TagId = std::uint32_t;

// One flag word per gumbo tag. The order of the steps in the constructor matters, because some
// flags are derived from flags set before them.
struct TagTable {
  std::array<unsigned, GUMBO_TAG_LAST + 1> flags{};

  void Mark(std::initializer_list<const char*> names, unsigned flag) {
    for (const char* name : names) {
      // Names this gumbo does not know map to GUMBO_TAG_UNKNOWN and are skipped, so they never put
      // flags on the shared unknown entry.
      GumboTag tag = gumbo_tag_enum(name);
      if (tag != GUMBO_TAG_UNKNOWN) flags[tag] |= flag;
    }
  }

  TagTable() {
    Mark({"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img", "input",
          "isindex", "keygen", "link", "meta", "param", "source", "track", "wbr", "menuitem"},
         kVoid);
    Mark({"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body",
          "br", "button", "caption", "center", "col", "colgroup", "dd", "details", "dir", "div", "dl", "dt",
          "embed", "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3",
          "h4", "h5", "h6", "head", "header", "hgroup", "hr", "html", "iframe", "img", "input", "isindex",
          "keygen", "li", "link", "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes",
          "noscript", "object", "ol", "p", "param", "plaintext", "pre", "script", "section", "select", "source",
          "style", "summary", "table", "tbody", "td", "template", "textarea", "tfoot", "th", "thead", "title",
          "tr", "track", "ul", "wbr", "xmp"},
         kSpecial);
    // Derived from kSpecial, so it has to run after that list is marked; the next line then takes
    // ADDRESS, DIV and P out again.
    for (unsigned& f : flags)
      if (f & kSpecial) f |= kLiBarrier;
    for (const char* name : {"address", "div", "p"}) flags[gumbo_tag_enum(name)] &= ~kLiBarrier;
    Mark({"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"}, kScope);
    Mark({"button"}, kButtonScope);
    Mark({"ol", "ul"}, kListScope);
    Mark({"html", "table", "template"}, kTableScope);
    Mark({"applet", "marquee", "object", "td", "th", "caption", "template"}, kMarker);
    Mark({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"},
         kFormatting);
    Mark({"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
          "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p",
          "section", "summary", "ul", "pre", "listing", "form", "table", "h1", "h2", "h3", "h4", "h5", "h6",
          "li", "dd", "dt", "hr", "xmp", "plaintext"},
         kClosesP);
    Mark({"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript",
          "plaintext"},
         kRawText);
    // An element that closes a P does not reopen formatting itself; the text or inline tag that
    // follows inside it does. In "<p><b>x<div>y", B is reopened for "y", inside the DIV.
    for (unsigned& f : flags)
      if (f & kClosesP) f |= kNoReopen;
    Mark({"table", "caption", "colgroup", "col", "tbody", "thead", "tfoot", "tr", "td", "th", "html", "head",
          "body", "frameset", "form", "script", "style", "title", "textarea", "iframe", "noembed", "noframes",
          "noscript", "base", "link", "meta", "template", "frame"},
         kNoReopen);
    Mark({"h1", "h2", "h3", "h4", "h5", "h6"}, kHeading);
    Mark({"tbody", "thead", "tfoot"}, kTableSection);
    Mark({"html", "head", "body", "frameset"}, kIgnored);
    Mark({"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em", "embed", "h1",
          "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol",
          "p", "pre", "ruby", "s", "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul",
          "var"},
         kBreaksForeign);
  }
};

const TagTable& Tags() {
  // Built on the first call and shared by all guards afterwards; it is never modified once
  // constructed.
  static const TagTable table;
  return table;
}

// What a character is to the tokenizer's reading of a tag, one look in a table: tags are read
// a character at a time.
enum : std::uint8_t { kSpaceChar = 1, kSlashChar = 2, kCloseChar = 4, kEqualsChar = 8 };

constexpr std::array<std::uint8_t, 256> kCharClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (char c : {' ', '\t', '\n', '\f', '\r'}) table[static_cast<unsigned char>(c)] = kSpaceChar;
  table['/'] = kSlashChar;
  table['>'] = kCloseChar;
  table['='] = kEqualsChar;
  return table;
}();

bool Is(char c, std::uint8_t classes) { return (kCharClass[static_cast<unsigned char>(c)] & classes) != 0; }
bool IsSpace(char c) { return Is(c, kSpaceChar); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ASCII only and independent of the locale, as tag names are compared in HTML.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

struct TagToken {
  std::size_t name_begin = 0, name_end = 0;
  std::size_t end = 0;  // one past '>'
  bool complete = false;
  bool self_closing = false;
  std::size_t attributes = 0;
  std::size_t cut_from = std::string_view::npos;  // the first attribute over the limit
  std::size_t attributes_end = 0;
  std::size_t attributes_begin = 0;
};

// What the parser's nodes cost it, about: an element (node, lists, its original tag), one more
// for each attribute, a text or comment (node and its copies).
constexpr std::size_t kElementBytes = 320;
constexpr std::size_t kAttributeBytes = 96;
constexpr std::size_t kTextBytes = 192;
// The builder's look for a formatting element, for each character, costs less than a step of
// its other scans.
constexpr std::size_t kCharactersPerStep = 4;

std::size_t ElementBytes(const TagToken& tag) { return kElementBytes + kAttributeBytes * tag.attributes; }

// The known tags met lately, by their lower-case names: a page uses a few tags over and over,
// and a look here costs a fraction of the parser's own lookup.
class RecentTags {
 public:
  std::optional<TagId> Find(std::string_view name) const {
    if (name.empty() || name.size() > kLongest) return std::nullopt;
    const Entry& entry = entries_[Slot(name)];
    if (entry.length != name.size()) return std::nullopt;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (Lower(name[i]) != entry.name[i]) return std::nullopt;
    return entry.tag;
  }

  void Add(std::string_view name, TagId tag) {
    if (name.empty() || name.size() > kLongest) return;
    Entry& entry = entries_[Slot(name)];
    entry.length = static_cast<std::uint8_t>(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) entry.name[i] = Lower(name[i]);
    entry.tag = tag;
  }

 private:
  static constexpr std::size_t kLongest = 14;
  struct Entry {
    char name[kLongest] = {};
    std::uint8_t length = 0;  // 0: empty
    TagId tag = 0;
  };

  static std::size_t Slot(std::string_view name) {
    auto first = static_cast<unsigned char>(Lower(name.front()));
    auto last = static_cast<unsigned char>(Lower(name.back()));
    return (name.size() * 37 + first * 5 + last) % kSlots;
  }

  static constexpr std::size_t kSlots = 64;
  std::array<Entry, kSlots> entries_{};
};

class Guard {
 public:
  Guard(std::string_view html, const GuardLimits& limits, GuardMode mode, GuardedMarkup& out)
      : h_(html), limits_(limits), cutting_(mode == GuardMode::kCut), out_(out), where_(GUMBO_TAG_LAST + 1) {}

  void Run() {
    std::size_t i = 0;
    const std::size_t n = h_.size();
    while (i < n && !out_.costly) {
      const void* found = std::memchr(h_.data() + i, '<', n - i);
      std::size_t lt = found == nullptr ? n : static_cast<const char*>(found) - h_.data();
      if (lt > i) Text(i, lt);
      if (lt >= n) break;
      i = Markup(lt);
    }
    if (out_.rewrote) out_.rewritten.append(h_.substr(copied_));
  }

 private:
  // An element on the stack. One removed from the middle stays as a dead placeholder, because the
  // index lists and Active entries refer to stack positions that must not shift.
  struct Entry {
    TagId tag;
    unsigned flags;
    unsigned extra;  // formatting elements moved below this one by the adoption of a misnested end tag
    bool live;
    std::uint32_t serial;
    std::uint64_t opened_at;  // the token that opened it
  };
  // An entry of the formatting list, or a marker that shields the entries before it. index and
  // serial together name the stack entry: a position is reused after a pop, the serial tells the
  // old element from the new one.
  struct Active {
    TagId tag;
    bool marker;
    std::uint64_t signature;
    std::uint32_t index;
    std::uint32_t serial;
  };

  // ---- The output

  void Edit(std::size_t from, std::size_t to, std::string_view replacement) {
    // The first edit switches the result to the rewritten copy. Edits must come in ascending order
    // with from at or after copied_, since anything before copied_ has already been written out.
    if (!out_.rewrote) {
      out_.rewrote = true;
      out_.rewritten.reserve(h_.size() + 64);
    }
    out_.rewritten.append(h_.substr(copied_, from - copied_));
    out_.rewritten.append(replacement);
    copied_ = to;
  }
  void Cut(std::size_t from, std::size_t to) {
    out_.cut = true;
    Edit(from, to, {});
  }
  std::size_t OutputOffset(std::size_t position) const {
    // Where an input position lands in the output, given the edits so far. With 100 bytes written
    // and copied_ at 120, position 130 becomes 110. Call it before editing at that position.
    return out_.rewrote ? out_.rewritten.size() + (position - copied_) : position;
  }

  // ---- Tokens

  std::size_t Text(std::size_t from, std::size_t to) {
    bytes_ += kTextBytes + 2 * (to - from);
    // The builder looks for the last formatting element on the stack for every character.
    if (!active_.empty() && !active_.back().marker && OnStack(active_.back()))
      Work((to - from) * active_.back().index / kCharactersPerStep);
    std::size_t i = from;
    while (i < to && IsSpace(h_[i])) ++i;
    if (i == to) return to;  // blanks alone: no content, no token
    ++tokens_;
    if (!InSelect()) Reopen(from);  // a select takes its text as it comes
    return to;
  }

  // Handles what begins at a '<' and returns the position to go on from, which is always past lt,
  // so Run makes progress.
  std::size_t Markup(std::size_t lt) {
    const std::size_t n = h_.size();
    if (lt + 1 >= n) return Text(lt, n);
    char next = h_[lt + 1];
    if (next == '!') {
      std::size_t end = h_.compare(lt, 4, "<!--") == 0 ? CommentEnd(lt + 4) : PastGreaterThan(lt + 2);
      Node(lt, end);
      return end;
    }
    if (next == '?') {
      std::size_t end = PastGreaterThan(lt + 2);
      Node(lt, end);
      return end;
    }
    if (next == '/') {
      if (lt + 2 < n && IsLetter(h_[lt + 2])) {
        TagToken tag = ReadTag(lt + 2);
        if (!tag.complete) return n;  // a tag cut by the end of the page is dropped by the tokenizer
        EndTag(lt, tag);
        return tag.end;
      }
      // "</>" yields nothing at all: neither a node nor a token.
      if (lt + 2 < n && h_[lt + 2] == '>') return lt + 3;
      std::size_t end = PastGreaterThan(lt + 2);
      Node(lt, end);
      return end;
    }
    // A '<' before anything else is plain text, as in "a < b"; just that character is consumed and
    // Run picks up the rest.
    if (!IsLetter(next)) return Text(lt, lt + 1);
    TagToken tag = ReadTag(lt + 1);
    if (!tag.complete) return n;
    return StartTag(lt, tag);
  }

  // "<!-->" and "<!--->" are whole comments; "--!>" ends one as "-->" does.
  std::size_t CommentEnd(std::size_t from) const {
    const std::size_t n = h_.size();
    if (from < n && h_[from] == '>') return from + 1;
    if (from + 1 < n && h_[from] == '-' && h_[from + 1] == '>') return from + 2;
    // The search advances by one, not two, so that in "--->" the second dash can still begin the
    // closing "-->".
    for (std::size_t i = h_.find("--", from); i != std::string_view::npos; i = h_.find("--", i + 1)) {
      if (i + 2 < n && h_[i + 2] == '>') return i + 3;
      if (i + 3 < n && h_[i + 2] == '!' && h_[i + 3] == '>') return i + 4;
    }
    return n;
  }

  std::size_t PastGreaterThan(std::size_t from) const {
    std::size_t gt = h_.find('>', from);
    return gt == std::string_view::npos ? h_.size() : gt + 1;
  }

  // A comment or declaration: a node, dropped once the page has used up its memory.
  void Node(std::size_t from, std::size_t to) {
    ++tokens_;
    if (!Spend(kTextBytes + 2 * (to - from))) Cut(from, to);
  }

  // Counts what a node costs; false once the page has used up its memory.
  bool Spend(std::size_t bytes) {
    if (cutting_ && bytes_ >= limits_.bytes) exhausted_ = true;
    if (exhausted_) return false;
    bytes_ += bytes;
    return true;
  }

  // The builder's steps through its stack and list; past the limit the page costs too much.
  void Work(std::uint64_t steps) {
    work_ += steps;
    if (work_ <= limits_.work) return;
    if (cutting_) exhausted_ = true;
    else out_.costly = true;
  }

  TagToken ReadTag(std::size_t name_begin) {
    const std::size_t n = h_.size();
    TagToken tag;
    tag.name_begin = name_begin;
    std::size_t i = name_begin;
    while (i < n && !Is(h_[i], kSpaceChar | kSlashChar | kCloseChar)) ++i;
    tag.name_end = i;
    const std::size_t allowed = limits_.attributes_per_tag;
    for (;;) {
      while (i < n && Is(h_[i], kSpaceChar | kSlashChar)) {
        if (h_[i] == '/' && i + 1 < n && h_[i + 1] == '>') tag.self_closing = true;
        ++i;
      }
      if (i >= n) return tag;
      if (h_[i] == '>') break;
      tag.self_closing = false;
      std::size_t attribute_begin = i++;
      while (i < n && !Is(h_[i], kSpaceChar | kSlashChar | kCloseChar | kEqualsChar)) ++i;
      std::size_t after_name = i;
      while (after_name < n && IsSpace(h_[after_name])) ++after_name;
      if (after_name < n && h_[after_name] == '=') {
        i = after_name + 1;
        while (i < n && IsSpace(h_[i])) ++i;
        if (i < n && (h_[i] == '"' || h_[i] == '\'')) {
          std::size_t close = h_.find(h_[i], i + 1);
          if (close == std::string_view::npos) return tag;
          i = close + 1;
        } else {
          while (i < n && !Is(h_[i], kSpaceChar | kCloseChar)) ++i;
        }
      }
      if (++tag.attributes == 1) tag.attributes_begin = attribute_begin;
      if (tag.attributes == allowed + 1) tag.cut_from = attribute_begin;
      tag.attributes_end = i;
    }
    tag.complete = true;
    tag.end = i + 1;
    return tag;
  }

  TagId Intern(const TagToken& tag) {
    std::string_view name = h_.substr(tag.name_begin, tag.name_end - tag.name_begin);
    if (std::optional<TagId> seen = recent_.Find(name)) return *seen;
    GumboTag known = gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
    if (known != GUMBO_TAG_UNKNOWN) {
      recent_.Add(name, known);
      return known;
    }
    std::string lower(name);
    for (char& c : lower) c = Lower(c);
    auto [it, added] = unknown_.try_emplace(std::move(lower), static_cast<TagId>(where_.size()));
    if (added) where_.emplace_back();
    return it->second;
  }

  unsigned FlagsOf(TagId tag) const { return tag < GUMBO_TAG_LAST ? Tags().flags[tag] : 0; }

  // Drops the attributes over the limits; the tag keeps its first ones.
  void CutAttributes(const TagToken& tag) {
    if (tag.cut_from == std::string_view::npos) return;
    out_.attributes_cut = true;
    Cut(tag.cut_from, tag.attributes_end);
  }

  // ---- Start tags

  std::size_t StartTag(std::size_t lt, const TagToken& tag) {
    ++tokens_;
    Work(depth_);
    TagId id = Intern(tag);
    unsigned flags = FlagsOf(id);
    bool foreign = InForeign();
    if (foreign && (flags & kBreaksForeign)) {
      PopUntil(ForeignBase());
      foreign = false;
    }
    if (exhausted_) {
      std::size_t end = (flags & kRawText) && !foreign ? RawTextEnd(id, tag.end) : tag.end;
      Cut(lt, end);
      return end;
    }
    if (!foreign && InSelect() && !SelectStart(id)) {
      CutAttributes(tag);
      return tag.end;
    }
    if ((flags & kRawText) && !foreign) return RawText(lt, tag, id, flags);
    if (flags & kIgnored) {
      CutAttributes(tag);
      return tag.end;
    }
    if (foreign) {
      if (!tag.self_closing) {
        Push(id, flags, lt, tag);
        return tag.end;
      }
      bytes_ += ElementBytes(tag);
      CutAttributes(tag);
      return tag.end;
    }
    if (flags & kFormatting) {
      Formatting(lt, tag, id, flags);
      return tag.end;
    }
    if (flags & kVoid) {
      if (id == GUMBO_TAG_HR) CloseP();
      else if (!(flags & kNoReopen)) Reopen(lt);
      if (!Spend(ElementBytes(tag))) {
        Cut(lt, tag.end);
        return tag.end;
      }
      CutAttributes(tag);
      return tag.end;
    }
    if (flags & kTableSection || id == GUMBO_TAG_TR || id == GUMBO_TAG_TD || id == GUMBO_TAG_TH ||
        id == GUMBO_TAG_CAPTION || id == GUMBO_TAG_COLGROUP) {
      TableStart(lt, tag, id, flags);
      return tag.end;
    }
    if (id == GUMBO_TAG_LI) {
      CloseListItem(GUMBO_TAG_LI);
    } else if (id == GUMBO_TAG_DD || id == GUMBO_TAG_DT) {
      CloseListItem(GUMBO_TAG_DD);
      CloseListItem(GUMBO_TAG_DT);
    } else if (id == GUMBO_TAG_FORM) {
      if (form_open_) {  // the builder ignores a form inside a form
        CutAttributes(tag);
        return tag.end;
      }
    } else if (id == GUMBO_TAG_TABLE) {
      // In a table (what it fosters out included) and not in one of its cells, a table ends it.
      if (!where_[GUMBO_TAG_TABLE].empty() && Back(scope_) == Top(GUMBO_TAG_TABLE)) PopUntil(Top(GUMBO_TAG_TABLE));
    } else if (id == GUMBO_TAG_BUTTON) {
      if (InScope(GUMBO_TAG_BUTTON, Back(scope_))) PopUntil(Top(GUMBO_TAG_BUTTON));
    } else if (id == GUMBO_TAG_OPTION || id == GUMBO_TAG_OPTGROUP) {
      if (!stack_.empty() && stack_.back().tag == GUMBO_TAG_OPTION) PopOne();
      if (id == GUMBO_TAG_OPTGROUP && !stack_.empty() && stack_.back().tag == GUMBO_TAG_OPTGROUP) PopOne();
    }
    if (flags & kClosesP) CloseP();
    if ((flags & kHeading) && !stack_.empty() && (FlagsOf(stack_.back().tag) & kHeading)) PopOne();
    if (!(flags & kNoReopen)) Reopen(lt);
    if (Push(id, flags, lt, tag) && id == GUMBO_TAG_FORM) form_open_ = true;
    return tag.end;
  }

  std::size_t RawText(std::size_t lt, const TagToken& tag, TagId id, unsigned flags) {
    if (flags & kClosesP) CloseP();
    std::size_t content_end = id == GUMBO_TAG_PLAINTEXT ? h_.size() : FindEndTag(id, tag.end);
    if (id == GUMBO_TAG_NOSCRIPT) {
      out_.noscript_tags.push_back(OutputOffset(lt));
      Edit(lt + 1, lt + 1 + 8, "noframes");
    }
    CutAttributes(tag);
    bytes_ += ElementBytes(tag) + kTextBytes;
    if (content_end >= h_.size()) return h_.size();
    if (id == GUMBO_TAG_NOSCRIPT) Edit(content_end + 2, content_end + 2 + 8, "noframes");
    TagToken end_tag = ReadTag(content_end + 2);
    return end_tag.complete ? end_tag.end : h_.size();
  }

  // Where the raw text of an element ends: at "</name" followed by a blank, '/' or '>'.
  std::size_t FindEndTag(TagId id, std::size_t from) const {
    const char* name = gumbo_normalized_tagname(static_cast<GumboTag>(id));
    std::size_t length = std::strlen(name);
    const std::size_t n = h_.size();
    for (std::size_t i = h_.find("</", from); i != std::string_view::npos; i = h_.find("</", i + 1)) {
      // At least one character must follow the name. For STYLE, "</style>" ends the text and
      // "</stylex>" does not.
      if (i + 2 + length >= n) break;
      bool same = true;
      for (std::size_t k = 0; k < length && same; ++k) same = Lower(h_[i + 2 + k]) == name[k];
      char after = h_[i + 2 + length];
      if (same && (IsSpace(after) || after == '/' || after == '>')) return i;
    }
    return n;
  }

  std::size_t RawTextEnd(TagId id, std::size_t from) {
    std::size_t content_end = id == GUMBO_TAG_PLAINTEXT ? h_.size() : FindEndTag(id, from);
    if (content_end >= h_.size()) return h_.size();
    TagToken end_tag = ReadTag(content_end + 2);
    return end_tag.complete ? end_tag.end : h_.size();
  }

  // What tells formatting elements of one name apart: their attributes as written.
  std::uint64_t Signature(const TagToken& tag) const {
    std::uint64_t signature = 1469598103934665603ull;
    if (tag.attributes == 0) return signature;
    std::size_t end = std::min(tag.attributes_end, tag.attributes_begin + 1024);
    for (std::size_t k = tag.attributes_begin; k < end; ++k)
      signature = (signature ^ static_cast<unsigned char>(h_[k])) * 1099511628211ull;
    return signature;
  }

  void Formatting(std::size_t lt, const TagToken& tag, TagId id, unsigned flags) {
    const std::uint64_t signature = Signature(tag);
    if (id == GUMBO_TAG_A) {
      // A new link closes the one still open.
      if (FindActive(GUMBO_TAG_A) >= 0) Adopt(GUMBO_TAG_A);
      std::ptrdiff_t left = FindActive(GUMBO_TAG_A);
      if (left >= 0) active_.erase(active_.begin() + left);
    }
    Reopen(lt);
    if (id == GUMBO_TAG_NOBR && InScope(GUMBO_TAG_NOBR, Back(scope_))) {
      Adopt(GUMBO_TAG_NOBR);
      Reopen(lt);
    }
    // At most three equal formatting elements are remembered.
    std::size_t after_marker = 0, equal = 0, earliest = 0;
    for (std::size_t k = active_.size(); k-- > 0 && !active_[k].marker;) {
      ++after_marker;
      if (active_[k].tag == id && active_[k].signature == signature) {
        ++equal;
        earliest = k;
      }
    }
    Work(after_marker * (1 + tag.attributes));  // each is compared with the new one
    if (equal >= 3) {
      active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(earliest));
      --after_marker;
    }
    if (cutting_ && after_marker >= limits_.formatting) {
      ++dropped_[id];
      Cut(lt, tag.end);
      return;
    }
    if (!Push(id, flags, lt, tag)) return;
    active_.push_back({id, false, signature, static_cast<std::uint32_t>(stack_.size() - 1), stack_.back().serial});
  }

  void TableStart(std::size_t lt, const TagToken& tag, TagId id, unsigned flags) {
    if (!InScope(GUMBO_TAG_TABLE, Back(table_scope_))) {  // outside a table the builder ignores them
      CutAttributes(tag);
      return;
    }
    std::uint32_t table = Top(GUMBO_TAG_TABLE);
    if (id == GUMBO_TAG_CAPTION || id == GUMBO_TAG_COLGROUP || (flags & kTableSection)) {
      // Leaves the table itself on top, closing any caption, section, row or cell that is still
      // open in it.
      PopUntil(table + 1);
      Push(id, flags, lt, tag);
      return;
    }
    auto row_level = [&](TagId top) { return top == GUMBO_TAG_TR || (FlagsOf(top) & kTableSection); };
    auto section_level = [&](TagId top) { return FlagsOf(top) & kTableSection; };
    bool cell = id == GUMBO_TAG_TD || id == GUMBO_TAG_TH;
    // Pops down to a fitting parent: a row or section for a cell, a section for a row, otherwise
    // the table. Popping an open cell also drops its formatting entries with its marker.
    while (stack_.size() > table + 1 && !(cell ? row_level(stack_.back().tag) : section_level(stack_.back().tag)))
      PopOne();
    // Supplies the parents the page left out: "<table><td>" gives TABLE, TBODY, TR, TD, four
    // levels from two tags, and the depth count has to include them.
    if (stack_.back().tag == GUMBO_TAG_TABLE) ImplicitPush(GUMBO_TAG_TBODY);
    if (cell && stack_.back().tag != GUMBO_TAG_TR) ImplicitPush(GUMBO_TAG_TR);
    Push(id, flags, lt, tag);
  }

  void CloseListItem(TagId item) {
    // LI, DD and DT are barriers themselves, so an open item may equal the nearest barrier, hence
    // >=. With UL 0, LI 1, DIV 2 the LI closes; with another UL at 2 it stays open and the new
    // item nests.
    if (!where_[item].empty() && (li_barrier_.empty() || where_[item].back() >= li_barrier_.back()))
      PopUntil(where_[item].back());
  }

  void CloseP() {
    // The nearest of the two boundaries decides: a P outside an open BUTTON or table cell is not
    // closed from within.
    if (InScope(GUMBO_TAG_P, std::max(Back(scope_), Back(button_scope_)))) PopUntil(Top(GUMBO_TAG_P));
  }

  // ---- In a select, where the builder takes options and little else

  // Whether a select is open with nothing but its options above it.
  bool InSelect() const {
    if (where_[GUMBO_TAG_SELECT].empty()) return false;
    for (std::size_t i = stack_.size(); i-- > Top(GUMBO_TAG_SELECT) + 1;)
      if (stack_[i].live && stack_[i].tag != GUMBO_TAG_OPTION && stack_[i].tag != GUMBO_TAG_OPTGROUP) return false;
    return true;
  }
  bool SelectInTable() const {
    return !where_[GUMBO_TAG_TABLE].empty() && Top(GUMBO_TAG_TABLE) < Top(GUMBO_TAG_SELECT);
  }
  static bool TablePart(TagId id) {
    return id == GUMBO_TAG_CAPTION || id == GUMBO_TAG_TABLE || id == GUMBO_TAG_TBODY || id == GUMBO_TAG_TFOOT ||
           id == GUMBO_TAG_THEAD || id == GUMBO_TAG_TR || id == GUMBO_TAG_TD || id == GUMBO_TAG_TH;
  }

  // A start tag in a select: false when the builder ignores it. A new select ends the open one;
  // a field or, in a table, a part of the table ends it and is then read as outside it.
  bool SelectStart(TagId id) {
    if (id == GUMBO_TAG_SELECT) {
      PopUntil(Top(GUMBO_TAG_SELECT));
      return false;
    }
    if (id == GUMBO_TAG_INPUT || id == GUMBO_TAG_KEYGEN || id == GUMBO_TAG_TEXTAREA ||
        (TablePart(id) && SelectInTable())) {
      PopUntil(Top(GUMBO_TAG_SELECT));
      return true;
    }
    return id == GUMBO_TAG_OPTION || id == GUMBO_TAG_OPTGROUP || id == GUMBO_TAG_SCRIPT || id == GUMBO_TAG_TEMPLATE;
  }

  // An end tag in a select: false when the builder ignores it.
  bool SelectEnd(TagId id) {
    if (id == GUMBO_TAG_OPTGROUP) {
      std::size_t top = stack_.size();
      if (top >= 2 && stack_[top - 1].tag == GUMBO_TAG_OPTION && stack_[top - 2].tag == GUMBO_TAG_OPTGROUP) PopOne();
      if (!stack_.empty() && stack_.back().tag == GUMBO_TAG_OPTGROUP) PopOne();
      return false;
    }
    if (id == GUMBO_TAG_OPTION) {
      if (!stack_.empty() && stack_.back().tag == GUMBO_TAG_OPTION) PopOne();
      return false;
    }
    if (id == GUMBO_TAG_SELECT) {
      PopUntil(Top(GUMBO_TAG_SELECT));
      return false;
    }
    if (TablePart(id) && SelectInTable() && InScope(id, Back(table_scope_))) {
      PopUntil(Top(GUMBO_TAG_SELECT));
      return true;
    }
    return id == GUMBO_TAG_TEMPLATE;
  }

  // ---- End tags

  void EndTag(std::size_t lt, const TagToken& tag) {
    ++tokens_;
    Work(depth_);
    if (exhausted_) return Cut(lt, tag.end);
    TagId id = Intern(tag);
    if (!dropped_.empty()) {
      auto dropped = dropped_.find(id);
      if (dropped != dropped_.end() && dropped->second > 0) {
        --dropped->second;
        return Cut(lt, tag.end);
      }
    }
    if (InSelect() && !InForeign() && !SelectEnd(id)) return CutAttributes(tag);
    if (id == GUMBO_TAG_BR) {  // read as <br>
      Reopen(lt);
      bytes_ += kElementBytes;
      return CutAttributes(tag);
    }
    CutAttributes(tag);
    unsigned flags = FlagsOf(id);
    if (InForeign() && !where_[id].empty() && where_[id].back() > ForeignBase()) return PopUntil(where_[id].back());
    if (id == GUMBO_TAG_P) {
      if (InScope(id, std::max(Back(scope_), Back(button_scope_)))) PopUntil(Top(id));
      else bytes_ += kElementBytes;  // an empty P
    } else if (id == GUMBO_TAG_LI) {
      if (InScope(id, std::max(Back(scope_), Back(list_scope_)))) PopUntil(Top(id));
    } else if (flags & kHeading) {
      std::uint32_t top = 0;
      bool any = false;
      for (GumboTag h : {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6})
        if (!where_[h].empty() && (!any || where_[h].back() > top)) top = where_[h].back(), any = true;
      if (any && (scope_.empty() || top >= scope_.back())) PopUntil(top);
    } else if (flags & kFormatting) {
      if (!Adopt(id)) OtherEndTag(id);
    } else if (id == GUMBO_TAG_FORM) {
      form_open_ = false;
      if (InScope(id, Back(scope_))) Kill(Top(id));
    } else if (flags & (kTableSection | kTableScope) || id == GUMBO_TAG_TR || id == GUMBO_TAG_TD ||
               id == GUMBO_TAG_TH || id == GUMBO_TAG_CAPTION) {
      if (InScope(id, Back(table_scope_))) PopUntil(Top(id));
    } else if (flags & kIgnored) {
    } else if (flags & kSpecial) {
      if (InScope(id, Back(scope_))) PopUntil(Top(id));
    } else {
      OtherEndTag(id);
    }
  }

  // An end tag closes the nearest open element of its name unless a special element lies between.
  void OtherEndTag(TagId id) {
    if (!where_[id].empty() && (special_.empty() || where_[id].back() > special_.back())) PopUntil(where_[id].back());
  }

  // The end of a formatting element, as the builder's adoption of misnested tags does it: with
  // no block inside, the element and what it holds close; with one, the element leaves the stack
  // and a copy of it goes inside the block.
  bool Adopt(TagId id) {
    std::ptrdiff_t k = FindActive(id);
    if (k < 0) return false;
    Active formatting = active_[static_cast<std::size_t>(k)];
    // The element was already closed with some block; forgetting it prevents it from being
    // reopened.
    if (!OnStack(formatting)) {
      active_.erase(active_.begin() + k);
      return true;
    }
    if (!scope_.empty() && scope_.back() > formatting.index) return true;  // not in scope: ignored
    // special_ is ascending, so this finds the first special element above the formatting element.
    auto block = std::upper_bound(special_.begin(), special_.end(), formatting.index);
    if (block == special_.end()) {
      // k stays valid: popping shortens active_ only for elements with markers, those are all
      // special, and none lies above.
      PopUntil(formatting.index);
      active_.erase(active_.begin() + k);
      return true;
    }
    std::uint32_t furthest = *block;
    for (std::uint32_t i = formatting.index + 1; i < furthest; ++i)
      if (stack_[i].live && !(stack_[i].flags & kFormatting)) Kill(i);
    // For B 3 and DIV 4, "</b>" turns B into a placeholder and charges its copy to the DIV. depth_
    // stays the same, and closing the DIV later lowers it by 2.
    Kill(formatting.index);
    stack_[furthest].extra += 1;
    ++depth_;
    active_.erase(active_.begin() + k);
    return true;
  }

  std::ptrdiff_t FindActive(TagId id) const {
    for (std::size_t k = active_.size(); k-- > 0;) {
      if (active_[k].marker) break;
      if (active_[k].tag == id) return static_cast<std::ptrdiff_t>(k);
    }
    return -1;
  }

  // ---- Formatting elements opened again after a block closed them

  bool OnStack(const Active& a) const {
    return a.index < stack_.size() && stack_[a.index].live && stack_[a.index].serial == a.serial;
  }

  // Looking at the last entry is enough to decide, which keeps the common case, called for every
  // text, cheap.
  bool NeedsReopen() const { return !active_.empty() && !active_.back().marker && !OnStack(active_.back()); }

  void Reopen(std::size_t position) {
    if (!NeedsReopen()) return;
    std::size_t first = active_.size();
    while (first > 0 && !active_[first - 1].marker && !OnStack(active_[first - 1])) --first;
    std::size_t count = active_.size() - first;
    if (cutting_ && (exhausted_ || depth_ + count > limits_.hard_depth ||
                     bytes_ + count * kElementBytes > limits_.bytes || reopened_ + count > limits_.reopened)) {
      // Too many: end them in the markup, so the builder forgets them instead of copying them.
      std::string closing;
      for (std::size_t k = active_.size(); k-- > first;)
        closing += std::string("</") + gumbo_normalized_tagname(static_cast<GumboTag>(active_[k].tag)) + ">";
      out_.cut = true;
      Edit(position, position, closing);
      active_.resize(first);
      return;
    }
    reopened_ += count;
    for (std::size_t k = first; k < active_.size(); ++k) {
      PushEntry(active_[k].tag, FlagsOf(active_[k].tag));
      active_[k].index = static_cast<std::uint32_t>(stack_.size() - 1);
      active_[k].serial = stack_.back().serial;
    }
  }

  // ---- The stack of open elements

  static std::uint32_t Back(const std::vector<std::uint32_t>& v) { return v.empty() ? 0 : v.back(); }
  // The tag must have an open element; check with InScope first.
  std::uint32_t Top(TagId id) const { return where_[id].back(); }

  // Whether an element of the tag is open above the nearest boundary of the scope.
  bool InScope(TagId id, std::uint32_t boundary) const { return !where_[id].empty() && where_[id].back() >= boundary; }

  bool InForeign() const { return !where_[GUMBO_TAG_SVG].empty() || !where_[GUMBO_TAG_MATH].empty(); }
  std::uint32_t ForeignBase() const {
    // The outermost SVG or MATH element. With neither open it is UINT32_MAX, and PopUntil would
    // then do nothing.
    std::uint32_t base = UINT32_MAX;
    if (!where_[GUMBO_TAG_SVG].empty()) base = where_[GUMBO_TAG_SVG].front();
    if (!where_[GUMBO_TAG_MATH].empty()) base = std::min(base, where_[GUMBO_TAG_MATH].front());
    return base;
  }

  // Pushes the element of a start tag; past the depth or node limit the tag is cut instead.
  bool Push(TagId id, unsigned flags, std::size_t lt, const TagToken& tag) {
    if (cutting_ && bytes_ >= limits_.bytes) exhausted_ = true;
    // A run: the element would go straight into one of its own name, nothing between.
    bool run = !stack_.empty() && stack_.back().tag == id && stack_.back().opened_at + 1 == tokens_;
    bool too_deep = cutting_ && (depth_ + 1 > limits_.hard_depth || (depth_ + 1 > limits_.depth && run));
    if (exhausted_ || too_deep) {
      if (run) stack_.back().opened_at = tokens_;  // the run goes on through the cut tag
      ++dropped_[id];
      Cut(lt, tag.end);
      return false;
    }
    PushEntry(id, flags);
    bytes_ += ElementBytes(tag) - kElementBytes;
    CutAttributes(tag);
    return true;
  }

  void ImplicitPush(TagId id) {
    if (!cutting_ || depth_ + 1 <= limits_.hard_depth) PushEntry(id, FlagsOf(id));
  }

  void PushEntry(TagId id, unsigned flags) {
    auto index = static_cast<std::uint32_t>(stack_.size());
    stack_.push_back({id, flags, 0, true, ++serial_, tokens_});
    where_[id].push_back(index);
    if (flags & kScope) scope_.push_back(index);
    if (flags & kButtonScope) button_scope_.push_back(index);
    if (flags & kListScope) list_scope_.push_back(index);
    if (flags & kTableScope) table_scope_.push_back(index);
    if (flags & kSpecial) special_.push_back(index);
    if (flags & kLiBarrier) li_barrier_.push_back(index);
    if (flags & kMarker) active_.push_back({0, true, 0, 0, 0});
    ++depth_;
    bytes_ += kElementBytes;
  }

  // Undoes PushEntry. The top element is the newest one in each of its lists, so removing the last
  // item there is enough. The stack must not be empty.
  void PopOne() {
    Entry entry = stack_.back();
    stack_.pop_back();
    if (!entry.live) return;
    where_[entry.tag].pop_back();
    if (entry.flags & kScope) scope_.pop_back();
    if (entry.flags & kButtonScope) button_scope_.pop_back();
    if (entry.flags & kListScope) list_scope_.pop_back();
    if (entry.flags & kTableScope) table_scope_.pop_back();
    if (entry.flags & kSpecial) special_.pop_back();
    if (entry.flags & kLiBarrier) li_barrier_.pop_back();
    // Also gives back the copies that Adopt charged to this element.
    depth_ -= 1 + entry.extra;
    if (entry.flags & kMarker) {
      // Closing a cell or similar element forgets the formatting opened inside it, up to and
      // including its marker, so none of it is reopened in the next cell.
      while (!active_.empty()) {
        bool marker = active_.back().marker;
        active_.pop_back();
        if (marker) break;
      }
    }
    while (!stack_.empty() && !stack_.back().live) stack_.pop_back();
  }

  // Removes the element at index as well as those above it; pass index + 1 to keep it.
  void PopUntil(std::uint32_t index) {
    while (stack_.size() > index) PopOne();
  }

  // Takes one element out of the middle of the stack.
  void Kill(std::uint32_t index) {
    Entry& entry = stack_[index];
    if (!entry.live) return;
    entry.live = false;
    // The element may sit anywhere in its lists, so it is searched for instead of taken from the
    // end.
    auto erase = [index](std::vector<std::uint32_t>& v) {
      auto it = std::find(v.begin(), v.end(), index);
      if (it != v.end()) v.erase(it);
    };
    erase(where_[entry.tag]);
    for (auto* v : {&scope_, &button_scope_, &list_scope_, &table_scope_, &special_, &li_barrier_}) erase(*v);
    depth_ -= 1 + entry.extra;
    while (!stack_.empty() && !stack_.back().live) stack_.pop_back();
  }

  std::string_view h_;
  const GuardLimits& limits_;
  const bool cutting_;
  GuardedMarkup& out_;
  // Input before this position is already in the rewritten copy, or was cut.
  std::size_t copied_ = 0;

  std::vector<Entry> stack_;
  std::vector<std::vector<std::uint32_t>> where_;  // by tag: the stack indexes of its live elements
  std::vector<std::uint32_t> scope_, button_scope_, list_scope_, table_scope_, special_, li_barrier_;
  std::vector<Active> active_;
  RecentTags recent_;
  std::unordered_map<std::string, TagId> unknown_;
  std::unordered_map<TagId, std::size_t> dropped_;  // start tags cut, so their end tags go too
  std::size_t depth_ = 0;
  std::uint64_t bytes_ = 0;  // what the parser's nodes are thought to cost
  std::uint64_t work_ = 0;
  std::size_t reopened_ = 0;
  std::uint32_t serial_ = 0;
  std::uint64_t tokens_ = 0;  // start and end tags, comments and texts other than blanks so far
  // Cleared by a FORM end tag alone; it stays set when the form was closed along with an outer
  // element.
  bool form_open_ = false;
  bool exhausted_ = false;
};

}  // namespace

GuardedMarkup GuardMarkup(std::string_view html, GuardMode mode, const GuardLimits& limits) {
  GuardedMarkup out;
  out.original = html;
  Guard(html, limits, mode, out).Run();
  return out;
}

}  // namespace browser

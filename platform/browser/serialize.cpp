/*
 * Writes a part of the tree back out, as markup or as plain text. Both walks keep their own stack
 * instead of recursing, so deep nesting does not use up the call stack. AppendMarkup hands
 * ordinary text to FlowText together with the path down to it, and blanks at its ends stay or go
 * by what AtLineEdge finds around it. InnerText feeds a TextWriter, which holds separators back
 * until more text comes. The tag lists are lower-case and compared exactly, so node names must be
 * lower-case too.
 */
#include "platform/browser/serialize.h"

#include <algorithm>
#include <array>

namespace browser {

namespace {

bool OneOf(std::string_view tag, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), tag) != names.end();
}

// The no-break space (C2 A0 in UTF-8) is not among these, so a text node holding one counts as
// content and not as blank.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsStandardAttribute(std::string_view name) {
  // Event handlers count as standard whatever follows "on", but a value such as go() is still
  // quoted for its parentheses.
  if (name.starts_with("on")) return true;
  return OneOf(name, {"id", "class", "name", "type", "value", "href", "src", "alt", "title", "width",
                      "height", "align", "valign", "border", "cellpadding", "cellspacing", "colspan",
                      "rowspan", "bgcolor", "color", "size", "maxlength", "method", "action", "target",
                      "rel", "style", "language", "charset", "content", "http-equiv", "lang", "dir", "face",
                      "checked", "selected", "disabled", "readonly", "multiple", "nowrap", "frameborder",
                      "scrolling", "marginwidth", "marginheight", "for", "tabindex", "accesskey",
                      "bordercolor", "background", "clear", "noshade", "cols", "rows", "wrap", "shape",
                      "coords", "usemap", "enctype", "accept", "label", "summary", "scope", "headers",
                      "abbr", "span", "frame", "rules", "start", "compact", "hspace", "vspace", "codebase",
                      "classid", "data", "defer", "media", "hreflang", "rev", "ismap", "cite", "alink",
                      "link", "vlink", "text", "leftmargin", "topmargin"});
}

// Values that are addresses are always quoted, however short ("photo1.jpg").
bool IsAddressAttribute(std::string_view name) {
  return OneOf(name, {"href", "src", "action", "background", "lowsrc", "dynsrc", "longdesc", "usemap", "codebase",
                      "cite", "data", "archive", "profile", "poster", "formaction", "manifest", "icon"});
}

// A bare value is written without escaping, so this set must never admit a blank, a quote, & or >.
// Bytes of non-ASCII UTF-8 characters fall outside the ranges, so such values are quoted.
bool IsBareValue(std::string_view value) {
  if (value.empty()) return false;
  for (char c : value) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                 c == '_' || c == '#' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// Elements whose content is written and read as it stands.
bool KeepsWhitespace(std::string_view tag) {
  return OneOf(tag, {"pre", "textarea", "listing", "xmp", "plaintext", "script", "style"});
}

// Text directly below these is written unescaped, so that a < or & in a script comes out as it is
// stored. PRE and TEXTAREA are not here: they keep their white space, but their text is escaped.
bool IsRawTextParent(std::string_view tag) {
  return OneOf(tag, {"script", "style", "xmp", "plaintext", "noscript", "iframe", "noembed", "noframes"});
}

std::string UpperTag(std::string_view tag) {
  std::string upper(tag);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return upper;
}

// Quotes are escaped only in attributes, < and > only in text. The no-break space is two bytes in
// UTF-8, so both are checked and the second is skipped.
void AppendEscaped(std::string& out, std::string_view text, bool in_attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '"' && in_attribute) {
      out += "&quot;";
    } else if (c == '<' && !in_attribute) {
      out += "&lt;";
    } else if (c == '>' && !in_attribute) {
      out += "&gt;";
    } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      out += "&nbsp;";
      ++i;
    } else {
      out += c;
    }
  }
}

void AppendComment(std::string& out, std::string_view text) {
  out += "<!--";
  out += text;
  out += "-->";
}

void AppendStartTag(std::string& out, const Node* element) {
  out += '<';
  out += UpperTag(element->name);
  for (const Attribute& attribute : element->attributes) {
    out += ' ';
    out += attribute.name;
    out += '=';
    // Some names, such as href and src, are in both lists; the address test then wins and the
    // value is quoted.
    if (IsStandardAttribute(attribute.name) && !IsAddressAttribute(attribute.name) && IsBareValue(attribute.value)) {
      out += attribute.value;
      continue;
    }
    out += '"';
    AppendEscaped(out, attribute.value, true);
    out += '"';
  }
  out += '>';
}

bool IsBlockNode(const Node* node) { return node != nullptr && node->IsElement() && IsBlockElement(node->name); }

// An empty text node counts as blank; an element never does, even one without content.
bool IsBlankText(const Node* node) {
  if (node->kind == NodeKind::Comment) return true;
  if (node->kind != NodeKind::Text) return false;
  for (char c : node->data)
    if (!IsBlank(c)) return false;
  return true;
}

// A node of the markup being written and the index of the child being written below it.
struct Level {
  const Node* node;
  // While a deeper level is open, this is the index of that level's node.
  std::size_t child;
};

// The first sibling of children[index] toward the start or the end that is not blank text or
// a comment; null when there is none.
const Node* NonBlankSibling(const Node* parent, std::size_t index, bool toward_start) {
  const auto& children = parent->children;
  if (toward_start) {
    // The child at index itself is left out. The test comes before the decrement takes effect, so
    // the unsigned j stops cleanly: index 2 visits 1, then 0.
    for (std::size_t j = index; j-- > 0;)
      if (!IsBlankText(children[j])) return children[j];
  } else {
    for (std::size_t j = index + 1; j < children.size(); ++j)
      if (!IsBlankText(children[j])) return children[j];
  }
  return nullptr;
}

bool IsLineEnclosure(const Node* node) {
  return node == nullptr || node->kind == NodeKind::Document || IsBlockNode(node);
}

// Whether only white space, comments and the tags of inline elements lie between the child
// being written and the edge of its line: toward the start, the start of the enclosing block,
// a block element or a BR; toward the end, the end of the enclosing block or a block element.
bool AtLineEdge(const std::vector<Level>& levels, bool toward_start) {
  // Searches from the innermost node outward. The first sibling that is not blank decides, so an
  // inline one such as A or IMG means no edge. Without such a sibling, a block parent is the edge,
  // while an inline parent sends the search one level up. For a blank that opens a SPAN which
  // itself opens a TD, the SPAN has nothing before it, nor has the TD, and the TD is a block: an
  // edge.
  for (std::size_t level = levels.size(); level-- > 0;) {
    const Node* parent = levels[level].node;
    if (const Node* sibling = NonBlankSibling(parent, levels[level].child, toward_start))
      return IsBlockNode(sibling) || (toward_start && sibling->Is("br"));
    if (IsLineEnclosure(parent)) return true;
  }
  // Above the part being written: follow the parents.
  for (const Node* at = levels.front().node; at->parent != nullptr; at = at->parent) {
    const auto& siblings = at->parent->children;
    // Reached when everything from the text up to the top node is inline. Looking at the real
    // surroundings lets the inner markup of a SPAN keep or lose the same blanks as when the whole
    // page is written. Each node must stand in its parent's child list.
    auto index = static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), at) - siblings.begin());
    if (const Node* sibling = NonBlankSibling(at->parent, index, toward_start))
      return IsBlockNode(sibling) || (toward_start && sibling->Is("br"));
    if (IsLineEnclosure(at->parent)) return true;
  }
  return true;
}

// A text node's markup text: blanks collapsed and dropped at line edges (see the header).
std::string FlowText(const Node* text_node, const std::vector<Level>& levels) {
  // The collapsed text gets back one blank at each end where the data had one and no line edge
  // lies. " foo " at the start of a TD with a SPAN after it gives "foo ": the first blank is at an
  // edge, the last is not.
  std::string text = CollapseWhitespace(text_node->data);
  bool leading = !text_node->data.empty() && IsBlank(text_node->data.front());
  bool trailing = !text_node->data.empty() && IsBlank(text_node->data.back());
  if (!leading && !trailing) return text;
  bool at_line_start = leading && AtLineEdge(levels, true);
  bool at_line_end = trailing && AtLineEdge(levels, false);
  // For text of blanks only, both flags are set, and the two steps below would write two blanks
  // instead of one.
  if (text.empty()) return (!at_line_start && !at_line_end) ? " " : "";
  if (leading && !at_line_start) text.insert(text.begin(), ' ');
  if (trailing && !at_line_end) text += ' ';
  return text;
}

}  // namespace

bool IsVoidElement(std::string_view tag) {
  return OneOf(tag, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                     "source", "track", "wbr", "basefont", "bgsound", "frame", "keygen", "isindex"});
}

// Decides line edges in markup as well as line ends in InnerText, so a change here alters both
// outputs. BR is not listed: AtLineEdge takes it as an edge only toward the start, and InnerText
// counts it as a break of its own.
bool IsBlockElement(std::string_view tag) {
  return OneOf(tag, {"html", "head", "body", "div", "p", "table", "caption", "thead", "tbody", "tfoot",
                     "tr", "td", "th", "ul", "ol", "li", "dl", "dt", "dd", "h1", "h2", "h3", "h4", "h5",
                     "h6", "form", "blockquote", "pre", "hr", "center", "address", "fieldset", "legend",
                     "select", "option", "optgroup", "title", "meta", "link", "base", "script", "style",
                     "noscript", "frameset", "frame", "noframes", "nav", "section", "article", "header",
                     "footer", "aside", "main", "figure", "figcaption", "menu", "dir", "colgroup", "col"});
}

// ---- Markup

namespace {

void AppendMarkup(std::string& out, const Node* top, bool include_top) {
  struct Frame {
    const Node* node;
    std::size_t next;
    bool keep_whitespace;
  };
  auto keeps = [](const Node* node, bool inherited) {
    return inherited || (node->IsElement() && KeepsWhitespace(node->name));
  };
  // Ancestors count too: the inner markup of a SPAN inside a PRE must keep its white space.
  bool top_keeps = false;
  for (const Node* up = top; up != nullptr; up = up->parent)
    if (up->IsElement() && KeepsWhitespace(up->name)) top_keeps = true;

  std::vector<Frame> stack;
  if (include_top) {
    if (top->kind == NodeKind::Element) {
      AppendStartTag(out, top);
      if (IsVoidElement(top->name)) return;
    } else if (top->kind != NodeKind::Document) {
      // A text or comment node on its own.
      if (top->kind == NodeKind::Comment) AppendComment(out, top->data);
      else AppendEscaped(out, top->data, false);
      return;
    }
  }
  stack.push_back({top, 0, top_keeps});
  std::vector<Level> levels{{top, 0}};  // the same path, for the line edges of text
  bool after_blank = false;              // the last text written ended in a blank
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const Node* parent = frame.node;
    if (frame.next >= parent->children.size()) {
      // For inner markup the lowest frame is the top node, whose start tag was not written, so it
      // gets no end tag either.
      bool write_end = parent->IsElement() && (include_top || stack.size() > 1);
      if (write_end) out += "</" + UpperTag(parent->name) + ">";
      stack.pop_back();
      levels.pop_back();
      continue;
    }
    std::size_t index = frame.next++;
    const Node* child = parent->children[index];
    // FlowText reads this index to find the siblings of the text, so it must be set first.
    levels.back().child = index;
    switch (child->kind) {
      case NodeKind::Text:
        if (parent->IsElement() && IsRawTextParent(parent->name)) out += child->data;
        else if (frame.keep_whitespace) AppendEscaped(out, child->data, false);
        else {
          std::string text = FlowText(child, levels);
          // Joins up blanks across inline tags: after "a " inside a B, a following " b" is written
          // as "b". Text that came out empty leaves the flag as it was, since nothing was written.
          if (after_blank && !text.empty() && text.front() == ' ') text.erase(0, 1);
          if (!text.empty()) after_blank = text.back() == ' ';
          AppendEscaped(out, text, false);
        }
        break;
      case NodeKind::Comment:
        AppendComment(out, child->data);
        break;
      case NodeKind::Element:
        // These elements separate the texts, so a blank on each side of an IMG stays.
        if (IsVoidElement(child->name) || IsBlockNode(child)) after_blank = false;
        AppendStartTag(out, child);
        if (IsVoidElement(child->name)) break;
        // The push may move the stack and leave `frame` dangling, so its flag is read before and
        // nothing uses it afterwards. stack and levels grow and shrink together.
        stack.push_back({child, 0, keeps(child, frame.keep_whitespace)});
        levels.push_back({child, 0});
        break;
      case NodeKind::Document:
        break;
    }
  }
}

}  // namespace

std::string OuterHtml(const Node* node) {
  std::string out;
  if (node != nullptr) AppendMarkup(out, node, true);
  return out;
}

std::string InnerHtml(const Node* node) {
  std::string out;
  if (node != nullptr) AppendMarkup(out, node, false);
  return out;
}

// ---- Text

namespace {

// Collects text and remembers what must come before the next piece. Flush writes only the
// strongest separator waiting: line breaks before a tab, a tab before a blank. As nothing is
// written before the first text or after the last, the result neither starts nor ends with a
// waiting separator. "a ", EndLine and " b" give a and b with one CR LF between them and no
// blanks.
class TextWriter {
 public:
  void Words(std::string_view text) {
    std::string collapsed = CollapseWhitespace(text);
    // Noted before Flush, which uses and clears it; the blank at the end is noted after, for the
    // next text.
    if (!text.empty() && IsBlank(text.front())) space_ = true;
    if (!collapsed.empty()) {
      Flush();
      out_ += collapsed;
    }
    if (!text.empty() && IsBlank(text.back())) space_ = true;
  }
  void Preformatted(std::string_view text) {
    if (text.empty()) return;
    Flush();
    for (char c : text) {
      // Dropping CR and expanding LF gives one CR LF for either form of line end.
      if (c == '\r') continue;
      if (c == '\n') out_ += "\r\n";
      else out_ += c;
    }
  }
  void LineBreak() { ++breaks_; }
  // Ends a line only if none is ended yet: three nested DIVs closing together give one break,
  // while two BRs give two.
  void EndLine() { breaks_ = std::max(breaks_, 1); }
  void CellGap() { tab_ = true; }
  std::string Take() { return std::move(out_); }

 private:
  void Flush() {
    if (!out_.empty()) {
      if (breaks_ > 0) {
        for (int i = 0; i < breaks_; ++i) out_ += "\r\n";
      } else if (tab_) {
        out_ += '\t';
      } else if (space_) {
        out_ += ' ';
      }
    }
    breaks_ = 0;
    tab_ = space_ = false;
  }

  std::string out_;
  int breaks_ = 0;
  bool tab_ = false;
  bool space_ = false;
};

// Applies to the children met on the way down; a SCRIPT passed to InnerText itself still gives its
// text.
bool IsHiddenFromText(std::string_view tag) {
  return OneOf(tag, {"script", "style", "head", "title", "noscript", "template", "noframes"});
}

bool IsCell(const Node* node) { return node->Is("td") || node->Is("th"); }

}  // namespace

std::string InnerText(const Node* node) {
  if (node == nullptr) return {};
  TextWriter writer;
  if (node->kind == NodeKind::Text) {
    writer.Words(node->data);
    return writer.Take();
  }
  struct Frame {
    const Node* node;
    std::size_t next;
    bool keep_whitespace;
    bool seen_cell;
  };
  std::vector<Frame> stack{{node, 0, node->IsElement() && KeepsWhitespace(node->name), false}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.node->children.size()) {
      // A cell ends no line: the next cell follows it after a tab.
      if (IsBlockNode(frame.node) && !IsCell(frame.node)) writer.EndLine();
      stack.pop_back();
      continue;
    }
    const Node* child = frame.node->children[frame.next++];
    if (child->kind == NodeKind::Text) {
      if (frame.keep_whitespace) writer.Preformatted(child->data);
      else writer.Words(child->data);
      continue;
    }
    if (!child->IsElement() || IsHiddenFromText(child->name)) continue;
    if (child->Is("br")) {
      writer.LineBreak();
      continue;
    }
    // The first cell of a row falls through to EndLine, later ones ask for a tab. Two rows with
    // cells a, b and c, d give a, tab, b, CR LF, c, tab, d; the breaks asked for by the end of one
    // row and the start of the next count as one.
    if (IsCell(child) && frame.seen_cell) writer.CellGap();
    else if (IsBlockNode(child)) writer.EndLine();
    if (IsCell(child)) frame.seen_cell = true;
    stack.push_back({child, 0, frame.keep_whitespace || KeepsWhitespace(child->name), false});
  }
  return writer.Take();
}

}  // namespace browser

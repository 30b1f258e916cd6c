#include "platform/browser/dom.h"

#include <gumbo.h>

#include <algorithm>
#include <map>

namespace browser {

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower;
}

// ---- Node

const std::string* Node::FindAttribute(std::string_view attribute) const {
  for (const Attribute& a : attributes)
    if (a.name == attribute) return &a.value;
  return nullptr;
}

std::string Node::Attr(std::string_view attribute) const {
  const std::string* value = FindAttribute(attribute);
  return value == nullptr ? std::string() : *value;
}

void Node::SetAttribute(std::string_view attribute, std::string_view value) {
  for (Attribute& a : attributes)
    if (a.name == attribute) {
      a.value = value;
      return;
    }
  attributes.push_back({std::string(attribute), std::string(value)});
}

void Node::RemoveAttribute(std::string_view attribute) {
  std::erase_if(attributes, [&](const Attribute& a) { return a.name == attribute; });
}

// ---- Tree

Tree::Tree() : root_(NewNode(NodeKind::Document)) {}

Node* Tree::NewNode(NodeKind kind, std::string_view name) {
  Node& node = nodes_.emplace_back();
  node.kind = kind;
  node.name = name;
  return &node;
}

Node* Tree::DocumentElement() const {
  for (Node* child : root_->children)
    if (child->Is("html")) return child;
  return nullptr;
}

namespace {

Node* ChildNamed(const Node* parent, std::string_view tag) {
  if (parent == nullptr) return nullptr;
  for (Node* child : parent->children)
    if (child->Is(tag)) return child;
  return nullptr;
}

}  // namespace

Node* Tree::Head() const { return ChildNamed(DocumentElement(), "head"); }

Node* Tree::Body() const {
  Node* html = DocumentElement();
  if (Node* body = ChildNamed(html, "body")) return body;
  return ChildNamed(html, "frameset");
}

// ---- Nesting guard

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Elements whose end tag may be left out or that never hold content: they do not deepen the
// tree the way an unclosed DIV does, so the guard does not count them.
bool IsRawText(std::string_view tag);

bool CountsForDepth(std::string_view tag) {
  if (IsRawText(tag)) return false;
  static const char* const kUncounted[] = {
      "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
      "track", "wbr", "basefont", "bgsound", "frame", "keygen", "isindex", "p", "li", "dt", "dd",
      "option", "optgroup", "tr", "td", "th", "thead", "tbody", "tfoot", "colgroup", "caption",
      "rb", "rt", "rp", "html", "head", "body"};
  for (const char* name : kUncounted)
    if (tag == name) return false;
  return true;
}

bool IsRawText(std::string_view tag) {
  return tag == "script" || tag == "style" || tag == "textarea" || tag == "title" || tag == "xmp" ||
         tag == "iframe" || tag == "noembed" || tag == "noframes" || tag == "plaintext" || tag == "noscript";
}

// Scans the markup the way the tokenizer roughly would and drops the start and end tags of
// elements nested deeper than kMaxNestingDepth, keeping their content. Pages within the
// limit come back unchanged (and uncopied: `out` stays empty).
class NestingGuard {
 public:
  explicit NestingGuard(std::string_view html) : html_(html) {}

  bool Run(std::string& out) {
    std::size_t i = 0;
    while (i < html_.size()) {
      std::size_t lt = html_.find('<', i);
      if (lt == std::string_view::npos || lt + 1 >= html_.size()) break;
      i = Tag(lt, out);
    }
    if (!copying_) return false;
    out.append(html_.substr(copied_to_));
    return true;
  }

 private:
  std::size_t Tag(std::size_t lt, std::string& out) {
    if (html_.compare(lt, 4, "<!--") == 0) return SkipPast(lt + 4, "-->");
    bool end_tag = html_[lt + 1] == '/';
    std::size_t name_start = lt + (end_tag ? 2 : 1);
    if (name_start >= html_.size() || !IsAsciiLetter(html_[name_start])) return lt + 1;
    std::size_t name_end = name_start;
    while (name_end < html_.size() && std::string_view(" \t\r\n\f/>").find(html_[name_end]) == std::string_view::npos)
      ++name_end;
    std::string tag = AsciiLower(html_.substr(name_start, name_end - name_start));
    std::size_t gt = TagEnd(name_end);
    bool self_closing = gt > lt + 1 && html_[gt - 1] == '/';
    std::size_t after = gt < html_.size() ? gt + 1 : gt;
    if (end_tag) {
      EndTag(tag, lt, after, out);
      return after;
    }
    // Script, style and the like hold text, not elements: skip to their end tag.
    if (IsRawText(tag)) return self_closing ? after : FindEndTag(tag, after);
    StartTag(tag, self_closing, lt, after, out);
    return after;
  }

  void StartTag(const std::string& tag, bool self_closing, std::size_t from, std::size_t to, std::string& out) {
    if (self_closing || !CountsForDepth(tag)) return;
    if (open_.size() < kMaxNestingDepth) {
      open_.push_back(tag);
      return;
    }
    ++dropped_[tag];
    Drop(from, to, out);
  }

  void EndTag(const std::string& tag, std::size_t from, std::size_t to, std::string& out) {
    if (!CountsForDepth(tag)) return;
    auto dropped = dropped_.find(tag);
    if (dropped != dropped_.end() && dropped->second > 0) {
      --dropped->second;
      Drop(from, to, out);
      return;
    }
    auto open = std::find(open_.rbegin(), open_.rend(), tag);
    if (open != open_.rend()) open_.erase(std::next(open).base(), open_.end());
  }

  void Drop(std::size_t from, std::size_t to, std::string& out) {
    if (!copying_) {
      copying_ = true;
      out.reserve(html_.size());
    }
    out.append(html_.substr(copied_to_, from - copied_to_));
    copied_to_ = to;
  }

  std::size_t TagEnd(std::size_t from) const {
    char quote = 0;
    for (std::size_t i = from; i < html_.size(); ++i) {
      char c = html_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i;
      }
    }
    return html_.size();
  }

  std::size_t SkipPast(std::size_t from, std::string_view marker) const {
    std::size_t found = html_.find(marker, from);
    return found == std::string_view::npos ? html_.size() : found + marker.size();
  }

  std::size_t FindEndTag(const std::string& tag, std::size_t from) const {
    std::string needle = "</" + tag;
    for (std::size_t i = html_.find("</", from); i != std::string_view::npos; i = html_.find("</", i + 2))
      if (AsciiLower(html_.substr(i, needle.size())) == needle) return i;
    return html_.size();
  }

  std::string_view html_;
  std::vector<std::string> open_;
  std::map<std::string, int> dropped_;
  bool copying_ = false;
  std::size_t copied_to_ = 0;
};

// ---- From gumbo's tree to ours

std::string TagName(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece original = element.original_tag;
  gumbo_tag_from_original_text(&original);
  return AsciiLower(std::string_view(original.data, original.length));
}

Node* Convert(Tree& tree, const GumboNode* source) {
  switch (source->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& element = source->v.element;
      Node* node = tree.NewNode(NodeKind::Element, TagName(element));
      node->attributes.reserve(element.attributes.length);
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        node->attributes.push_back({AsciiLower(attribute->name), attribute->value});
      }
      return node;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE: {
      Node* node = tree.NewNode(NodeKind::Text);
      node->data = source->v.text.text;
      return node;
    }
    case GUMBO_NODE_COMMENT: {
      Node* node = tree.NewNode(NodeKind::Comment);
      node->data = source->v.text.text;
      return node;
    }
    default:
      return nullptr;
  }
}

const GumboVector* ChildrenOf(const GumboNode* node) {
  if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
  if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) return &node->v.element.children;
  return nullptr;
}

void CopyChildren(Tree& tree, const GumboNode* source_parent, Node* target_parent) {
  struct Pending {
    const GumboNode* source;
    Node* target;
  };
  std::vector<Pending> stack{{source_parent, target_parent}};
  while (!stack.empty()) {
    Pending top = stack.back();
    stack.pop_back();
    const GumboVector* children = ChildrenOf(top.source);
    if (children == nullptr) continue;
    top.target->children.reserve(children->length);
    for (unsigned i = 0; i < children->length; ++i) {
      auto* child = static_cast<const GumboNode*>(children->data[i]);
      Node* node = Convert(tree, child);
      if (node == nullptr) continue;
      node->parent = top.target;
      top.target->children.push_back(node);
      stack.push_back({child, node});
    }
  }
}

struct GumboParse {
  GumboOptions options = kGumboDefaultOptions;
  GumboOutput* output = nullptr;
  std::string guarded;

  GumboParse(std::string_view utf8, GumboTag fragment_context) {
    options.max_errors = 0;  // errors are of no use here and cost memory on garbage
    options.fragment_context = fragment_context;
    if (utf8.size() > kMaxParsedBytes) utf8 = utf8.substr(0, kMaxParsedBytes);
    if (NestingGuard(utf8).Run(guarded)) utf8 = guarded;
    output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
  }
  ~GumboParse() {
    if (output != nullptr) gumbo_destroy_output(&options, output);
  }
  GumboParse(const GumboParse&) = delete;
  GumboParse& operator=(const GumboParse&) = delete;
};

}  // namespace

std::shared_ptr<Tree> ParseDocument(std::string_view utf8) {
  auto tree = std::make_shared<Tree>();
  GumboParse parse(utf8, GUMBO_TAG_LAST);
  if (parse.output != nullptr) CopyChildren(*tree, parse.output->document, tree->Root());
  return tree;
}

std::vector<Node*> ParseFragment(Tree& tree, std::string_view utf8) {
  GumboParse parse(utf8, GUMBO_TAG_BODY);
  std::vector<Node*> nodes;
  if (parse.output == nullptr) return nodes;
  // A fragment parse gives an HTML element holding the fragment's nodes.
  Node holder;
  const GumboNode* root = parse.output->root;
  CopyChildren(tree, root, &holder);
  for (Node* node : holder.children) node->parent = nullptr;
  return holder.children;
}

void RemoveChildren(Node* parent) {
  for (Node* child : parent->children) child->parent = nullptr;
  parent->children.clear();
}

void InsertChildren(Node* parent, std::size_t position, const std::vector<Node*>& nodes) {
  position = std::min(position, parent->children.size());
  for (Node* node : nodes) node->parent = parent;
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(position), nodes.begin(),
                          nodes.end());
}

// ---- Queries

std::vector<Node*> ElementsByTag(const Node* root, std::string_view tag) {
  std::vector<Node*> found;
  bool any = tag.empty() || tag == "*";
  WalkDescendants(root, [&](const Node* node) {
    if (node->IsElement() && (any || node->name == tag)) found.push_back(const_cast<Node*>(node));
    return true;
  });
  return found;
}

std::vector<Node*> ElementsByTagNotInside(const Node* root, std::string_view tag, std::string_view stop) {
  std::vector<Node*> found;
  WalkDescendants(root, [&](const Node* node) {
    if (node->Is(tag)) found.push_back(const_cast<Node*>(node));
    return !node->Is(stop);
  });
  return found;
}

Node* FindById(const Node* root, std::string_view id) {
  Node* found = nullptr;
  WalkDescendants(root, [&](const Node* node) {
    if (found == nullptr && node->IsElement()) {
      const std::string* value = node->FindAttribute("id");
      if (value != nullptr && *value == id) found = const_cast<Node*>(node);
    }
    return found == nullptr;
  });
  return found;
}

std::string TextContent(const Node* node) {
  std::string text;
  if (node->kind == NodeKind::Text) return node->data;
  WalkDescendants(node, [&](const Node* child) {
    if (child->kind == NodeKind::Text) text += child->data;
    return true;
  });
  return text;
}

std::string CollapseWhitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace browser

#include "platform/browser/dom.h"

#include <gumbo.h>

#include "platform/browser/markup_guard.h"
#include "platform/browser/parse_pool.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace browser {

// Changes the bytes A to Z and nothing else, so multi-byte UTF-8 characters pass through intact
// and the locale has no say.
std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower;
}

// ---- Node

const std::string_view* Node::FindAttribute(std::string_view attribute) const {
  // The result points into the attribute vector: adding or removing an attribute can leave it
  // dangling. The comparison is exact, so callers pass lower-case names.
  for (const Attribute& a : attributes)
    if (a.name == attribute) return &a.value;
  return nullptr;
}

// An absent attribute and one with an empty value look the same here; HasAttribute tells them
// apart.
std::string Node::Attr(std::string_view attribute) const {
  const std::string_view* value = FindAttribute(attribute);
  return value == nullptr ? std::string() : std::string(*value);
}

namespace {

std::string_view CopyInto(std::pmr::memory_resource* arena, std::string_view text) {
  // Empty text takes no arena space and gives a view whose data pointer is null. Copies carry no
  // terminating zero, so the length must travel with them.
  if (text.empty()) return {};
  auto* copy = static_cast<char*>(arena->allocate(text.size(), 1));
  std::copy(text.begin(), text.end(), copy);
  return {copy, text.size()};
}

}  // namespace

std::string_view Node::Keep(std::string_view text) { return CopyInto(arena_, text); }

void Node::SetData(std::string_view text) { data = Keep(text); }

void Node::SetAttribute(std::string_view attribute, std::string_view value) {
  for (Attribute& a : attributes)
    if (a.name == attribute) {
      a.value = Keep(value);
      return;
    }
  attributes.push_back(arena_, {Keep(attribute), Keep(value)});
}

void Node::RemoveAttribute(std::string_view attribute) {
  attributes.erase_if([&](const Attribute& a) { return a.name == attribute; });
}

// ---- Tree

namespace {

// Where a tree's arena grows: its large buffers (a big page's tree takes tens of megabytes) are
// given in huge pages where the system allows, which spares the thousands of page faults and
// TLB misses of filling them page by page.
class TreeMemory final : public std::pmr::memory_resource {
  static constexpr std::size_t kHuge = 2u << 20;

  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    if (bytes < 2 * kHuge) return ::operator new(bytes, std::align_val_t(alignment));
    void* block = std::aligned_alloc(kHuge, (bytes + kHuge - 1) / kHuge * kHuge);
    if (block == nullptr) throw std::bad_alloc();
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
    if (bytes < 2 * kHuge) return ::operator delete(block, std::align_val_t(alignment));
    std::free(block);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

std::pmr::memory_resource* TreeUpstream() {
  static TreeMemory memory;
  return &memory;
}

}  // namespace

Tree::Tree() : arena_(TreeUpstream()), root_(NewNode(NodeKind::Document)) {}

Node* Tree::NewNodeNamed(NodeKind kind, std::string_view static_name) {
  // Placement new into the arena, with no matching destructor call: the node's two vectors draw on
  // the same arena, so nothing is left to free.
  Node* node = new (arena_.allocate(sizeof(Node), alignof(Node))) Node(&arena_);
  // The constructor makes the root through this method, so the arena and this counter must be
  // declared before root_ in the class.
  ++node_count_;
  node->kind = kind;
  node->name = static_name;
  return node;
}

Node* Tree::NewNode(NodeKind kind, std::string_view name) { return NewNodeNamed(kind, Keep(name)); }

std::string_view Tree::Keep(std::string_view text) { return CopyInto(&arena_, text); }

Node* Tree::DocumentElement() const {
  for (Node* child : root_->children)
    if (child->Is("html")) return child;
  return nullptr;
}

namespace {

Node* ChildNamed(const Node* parent, std::string_view tag) {
  // Accepting null here lets Head and Body pass on a missing HTML element without a check of their
  // own.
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

namespace {

// ---- From gumbo's tree to ours

// One parse of a page. A page is parsed as it is (its tags within their limits) unless the guard
// finds it would cost the tree builder too much work or gumbo runs out of its memory on it; then
// it is parsed again with the guard's cuts, and again with half the memory for them should the
// guard's estimate of the cut page have been short.
struct GumboParse {
  ParsePool pool;  // declared first: it outlives the output
  GumboOptions options = kGumboDefaultOptions;
  GumboOutput* output = nullptr;
  GuardedMarkup markup;

  GumboParse(std::string_view utf8, GumboTag fragment_context, std::size_t memory) : pool(memory) {
    options.max_errors = 0;  // errors are of no use here and cost memory on garbage
    options.fragment_context = fragment_context;
    if (utf8.size() > kMaxParsedBytes) utf8 = utf8.substr(0, kMaxParsedBytes);
    markup = GuardMarkup(utf8);
    if (!markup.costly) output = pool.Parse(options, markup.Text().data(), markup.Text().size());
    GuardLimits limits;
    limits.bytes = memory / 4 * 3;  // the cut page's tree and ours then stay within the 400 MB
    if (!markup.costly) {
      // Only the memory ran out: the page's shape costs no more work than its size, so it keeps
      // its shape up to where the memory ends. The builder's copies of formatting elements are
      // still bounded: they, not the page's own elements, are what runs out of memory first.
      limits.depth = limits.hard_depth = limits.formatting = SIZE_MAX;
    }
    for (int attempt = 0; output == nullptr && attempt < 4; ++attempt, limits.bytes /= 2) {
      markup = GuardMarkup(utf8, GuardMode::kCut, limits);
      output = pool.Parse(options, markup.Text().data(), markup.Text().size());
    }
  }
  // The output goes with the pool: no walk of it to free it.
  GumboParse(const GumboParse&) = delete;
  GumboParse& operator=(const GumboParse&) = delete;

  bool Cut() const { return markup.cut || markup.costly; }

  // The guard hands NOSCRIPT to gumbo as NOFRAMES, so that it holds text.
  bool WasNoscript(const GumboElement& element) const {
    // A NOFRAMES the page really wrote keeps its name, because its offset is not in the guard's
    // list.
    if (element.tag != GUMBO_TAG_NOFRAMES || markup.noscript_tags.empty()) return false;
    std::string_view text = markup.Text();
    // An element the parser supplied itself has no source tag, so its pointer lies outside the
    // text and must not be turned into an offset.
    if (element.original_tag.data < text.data() || element.original_tag.data >= text.data() + text.size())
      return false;
    auto offset = static_cast<std::size_t>(element.original_tag.data - text.data());
    // The binary search relies on the guard listing the offsets in ascending order.
    return std::binary_search(markup.noscript_tags.begin(), markup.noscript_tags.end(), offset);
  }
};

// The names of the tags gumbo knows, made once; nodes point at them rather than copy them.
std::string_view KnownTagName(GumboTag tag) {
  // Pages are parsed on loading threads as well, and a static local is initialised once even when
  // several arrive together. The vector does not change afterwards, so views of its strings stay
  // valid.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all(GUMBO_TAG_LAST);
    for (int tag = 0; tag < GUMBO_TAG_UNKNOWN; ++tag) all[tag] = gumbo_normalized_tagname(static_cast<GumboTag>(tag));
    return all;
  }();
  return names[tag];
}

// A copy in the arena of a string of gumbo's, which then goes back to the pool. Its length comes
// from the pool, and the copy, not the string far off in gumbo's memory, is then read for a zero,
// where gumbo's strings end (a bogus comment may hold one).
std::string_view KeepGumbo(Tree& tree, ParsePool& pool, const char* text) {
  std::string_view kept = tree.Keep({text, pool.StringLength(text)});
  pool.Done(text);
  return kept.substr(0, kept.find('\0'));
}

// Lower-cases a copy already in the arena, in place.
std::string_view KeepLower(std::string_view kept) {
  char* c = const_cast<char*>(kept.data());
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (c[i] >= 'A' && c[i] <= 'Z') c[i] = static_cast<char>(c[i] + 32);
  return kept;
}

Node* NewElement(Tree& tree, const GumboParse& parse, const GumboElement& element) {
  if (parse.WasNoscript(element)) return tree.NewNodeNamed(NodeKind::Element, "noscript");
  if (element.tag < GUMBO_TAG_UNKNOWN) return tree.NewNodeNamed(NodeKind::Element, KnownTagName(element.tag));
  GumboStringPiece original = element.original_tag;
  gumbo_tag_from_original_text(&original);
  Node* node = tree.NewNodeNamed(NodeKind::Element, {});
  node->name = KeepLower(tree.Keep(std::string_view(original.data, original.length)));
  return node;
}

Node* NewCharacterData(Tree& tree, ParsePool& pool, NodeKind kind, const GumboText& text) {
  Node* node = tree.NewNodeNamed(kind, {});
  node->data = KeepGumbo(tree, pool, text.text);
  return node;
}

// Our node for one of gumbo's, without its children. What of gumbo's node is copied goes back to
// the pool; the node itself and its children's list are the caller's to give back.
Node* Convert(Tree& tree, GumboParse& parse, const GumboNode* source) {
  switch (source->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& element = source->v.element;
      Node* node = NewElement(tree, parse, element);
      node->attributes.reserve(tree.Arena(), element.attributes.length);
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        std::string_view name = KeepLower(KeepGumbo(tree, parse.pool, attribute->name));
        node->attributes.push_back(tree.Arena(), {name, KeepGumbo(tree, parse.pool, attribute->value)});
        parse.pool.Done(attribute);
      }
      parse.pool.Done(element.attributes.data);
      return node;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
      return NewCharacterData(tree, parse.pool, NodeKind::Text, source->v.text);
    case GUMBO_NODE_COMMENT:
      return NewCharacterData(tree, parse.pool, NodeKind::Comment, source->v.text);
    default:
      return nullptr;
  }
}

const GumboVector* ChildrenOf(const GumboNode* node) {
  if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
  if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) return &node->v.element.children;
  return nullptr;
}

// Copies the nodes below source_parent; gives the number of FRAME and IFRAME elements among them.
// The nodes are copied in document order, the order gumbo made them in, and each of gumbo's goes
// back to the pool once copied: its memory shrinks as ours grows, unit by unit.
std::size_t CopyChildren(Tree& tree, GumboParse& parse, const GumboNode* source_parent, Node* target_parent) {
  std::size_t frames = 0;
  struct Pending {
    const GumboNode* source;
    const GumboVector* children;
    Node* target;
    unsigned next;
  };
  const GumboVector* top_children = ChildrenOf(source_parent);
  if (top_children == nullptr) return 0;
  target_parent->children.reserve(tree.Arena(), top_children->length);
  std::vector<Pending> stack{{source_parent, top_children, target_parent, 0}};
  while (!stack.empty()) {
    Pending& top = stack.back();
    const GumboVector* children = top.children;
    if (top.next >= children->length) {
      parse.pool.Done(children->data);
      if (top.source != source_parent) parse.pool.Done(top.source);
      stack.pop_back();
      continue;
    }
    auto* child = static_cast<const GumboNode*>(children->data[top.next++]);
    // Gumbo's nodes and their texts lie apart in its memory: ask for the next ones early.
    if (top.next < children->length) {
      auto* next = static_cast<const GumboNode*>(children->data[top.next]);
      __builtin_prefetch(next);
      if (top.next + 1 < children->length) __builtin_prefetch(children->data[top.next + 1]);
    }
    Node* node = Convert(tree, parse, child);
    if (node == nullptr) continue;
    Node* parent = top.target;
    node->parent = parent;
    parent->children.push_back(tree.Arena(), node);
    if (!node->IsElement()) {
      parse.pool.Done(child);
      continue;
    }
    if (child->v.element.tag == GUMBO_TAG_FRAME || child->v.element.tag == GUMBO_TAG_IFRAME) ++frames;
    const GumboVector* grandchildren = ChildrenOf(child);
    node->children.reserve(tree.Arena(), grandchildren->length);
    stack.push_back({child, grandchildren, node, 0});  // `top` is not read past here
  }
  return frames;
}

}  // namespace

std::shared_ptr<Tree> ParseDocument(std::string_view utf8, std::size_t memory) {
  auto tree = std::make_shared<Tree>();
  GumboParse parse(utf8, GUMBO_TAG_LAST, memory);
  tree->SetParseCut(parse.Cut() || parse.output == nullptr);
  if (parse.output != nullptr)
    tree->SetParsedFrameCount(CopyChildren(*tree, parse, parse.output->document, tree->Root()));
  return tree;
}

std::vector<Node*> ParseFragment(Tree& tree, std::string_view utf8) {
  GumboParse parse(utf8, GUMBO_TAG_BODY, kParseMemory);
  std::vector<Node*> nodes;
  if (parse.output == nullptr) return nodes;
  // A fragment parse gives an HTML element holding the fragment's nodes.
  Node holder(tree.Arena());
  const GumboNode* root = parse.output->root;
  CopyChildren(tree, parse, root, &holder);
  for (Node* node : holder.children) node->parent = nullptr;
  return {holder.children.begin(), holder.children.end()};
}

void RemoveChildren(Node* parent) {
  // Detached nodes are not freed, so pointers to them still held elsewhere stay usable while the
  // tree lives.
  for (Node* child : parent->children) child->parent = nullptr;
  parent->children.clear();
}

void InsertChildren(Node* parent, std::size_t position, const std::vector<Node*>& nodes) {
  position = std::min(position, parent->children.size());
  for (Node* node : nodes) node->parent = parent;
  parent->children.insert(parent->Arena(), position, nodes.data(), nodes.data() + nodes.size());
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
    // A nested stop element is itself tested against the tag, but not entered: with "tr" and
    // "table", rows of an inner table are left out.
    return !node->Is(stop);
  });
  return found;
}

Node* FindById(const Node* root, std::string_view id) {
  Node* found = nullptr;
  WalkDescendants(root, [&](const Node* node) {
    // Returning false merely skips descendants; the walk still visits later siblings, so this test
    // is what keeps the first match.
    if (found == nullptr && node->IsElement()) {
      const std::string_view* value = node->FindAttribute("id");
      if (value != nullptr && *value == id) found = const_cast<Node*>(node);
    }
    return found == nullptr;
  });
  return found;
}

std::string TextContent(const Node* node) {
  std::string text;
  // The walk does not visit the node it starts from, so a text node has to answer for itself.
  if (node->kind == NodeKind::Text) return std::string(node->data);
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
    // A blank is written when the next visible character arrives, which drops those at both ends:
    // "  a \n b " gives "a b".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace browser

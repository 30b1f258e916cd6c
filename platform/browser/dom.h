// The HTML document tree the browser control builds from a page. Strings are UTF-8.
// Nodes, their strings and their lists of children and attributes live in an arena owned by
// the tree, so building a tree costs no allocation per node, freeing one is a release of the
// arena's blocks, and neither recurses, however deeply the page nests its elements. A node's
// strings are views into that arena (or into static tag names); edits copy the new text in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace browser {

enum class NodeKind { Document, Element, Text, Comment };

struct Attribute {
  std::string_view name;   // lower-case
  std::string_view value;  // entities decoded
};

// A list in a tree's arena: a pointer and two 32-bit counts, half what a vector with its
// allocator takes in every node. Growing moves it to a larger block of the arena; the arena
// gives all of them back at once.
template <class T>
class ArenaList {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T& back() { return items_[size_ - 1]; }
  const T& back() const { return items_[size_ - 1]; }

  void clear() { size_ = 0; }
  void reserve(std::pmr::memory_resource* arena, std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto* items = static_cast<T*>(arena->allocate(capacity * sizeof(T), alignof(T)));
    if (size_ != 0) std::memcpy(items, items_, size_ * sizeof(T));
    items_ = items;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  void push_back(std::pmr::memory_resource* arena, const T& item) {
    if (size_ == capacity_) reserve(arena, Grown(size_ + 1));
    items_[size_++] = item;
  }
  void insert(std::pmr::memory_resource* arena, std::size_t position, const T* first, const T* last) {
    const auto count = static_cast<std::size_t>(last - first);
    if (count == 0) return;
    if (size_ + count > capacity_) reserve(arena, Grown(size_ + count));
    std::memmove(items_ + position + count, items_ + position, (size_ - position) * sizeof(T));
    std::memcpy(items_ + position, first, count * sizeof(T));
    size_ += static_cast<std::uint32_t>(count);
  }
  void erase(T* at) {
    std::memmove(at, at + 1, static_cast<std::size_t>(end() - at - 1) * sizeof(T));
    --size_;
  }
  template <class Predicate>
  void erase_if(Predicate predicate) {
    T* kept = items_;
    for (T& item : *this)
      if (!predicate(item)) *kept++ = item;
    size_ = static_cast<std::uint32_t>(kept - items_);
  }

 private:
  std::size_t Grown(std::size_t needed) const { return std::max<std::size_t>(needed, 2 * std::size_t{capacity_}); }

  T* items_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

struct Node {
  explicit Node(std::pmr::memory_resource* arena) : arena_(arena) {}

  NodeKind kind = NodeKind::Element;
  std::string_view name;  // element: lower-case tag name
  std::string_view data;  // text or comment content
  ArenaList<Attribute> attributes;  // in source order
  Node* parent = nullptr;
  ArenaList<Node*> children;

  bool IsElement() const { return kind == NodeKind::Element; }
  bool Is(std::string_view tag) const { return kind == NodeKind::Element && name == tag; }
  const std::string_view* FindAttribute(std::string_view attribute) const;
  std::string Attr(std::string_view attribute) const;  // empty when absent
  bool HasAttribute(std::string_view attribute) const { return FindAttribute(attribute) != nullptr; }
  void SetAttribute(std::string_view attribute, std::string_view value);
  void RemoveAttribute(std::string_view attribute);
  void SetData(std::string_view text);  // copies the text into the node's arena
  std::pmr::memory_resource* Arena() const { return arena_; }  // where its lists grow

 private:
  std::string_view Keep(std::string_view text);

  std::pmr::memory_resource* arena_;
};
static_assert(sizeof(Node) <= 88, "a big page has millions of nodes");

class Tree {
 public:
  Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // `name` is copied into the arena; NewNodeNamed takes a name that outlives every tree.
  Node* NewNode(NodeKind kind, std::string_view name = {});
  Node* NewNodeNamed(NodeKind kind, std::string_view static_name);
  std::string_view Keep(std::string_view text);  // a copy in the tree's arena
  std::pmr::memory_resource* Arena() { return &arena_; }
  Node* Root() { return root_; }
  const Node* Root() const { return root_; }
  Node* DocumentElement() const;  // the HTML element, or null
  Node* Head() const;
  Node* Body() const;  // BODY, or FRAMESET for a frame page; null when absent
  std::size_t NodeCount() const { return node_count_; }
  // FRAME and IFRAME elements the document's parse gave (counted while the tree was built,
  // which spares a page load one more walk of it); later edits do not change it.
  std::size_t ParsedFrameCount() const { return parsed_frames_; }
  void SetParsedFrameCount(std::size_t count) { parsed_frames_ = count; }
  // Whether the parse cut the page, for passing a parser's bounds (markup_guard.h).
  bool ParseCut() const { return parse_cut_; }
  void SetParseCut(bool cut) { parse_cut_ = cut; }

 private:
  // Nodes are never destroyed one by one: all they own is in the arena, given back at once.
  std::pmr::monotonic_buffer_resource arena_;
  std::size_t node_count_ = 0;
  Node* root_;
  std::size_t parsed_frames_ = 0;
  bool parse_cut_ = false;
};

// Documents larger than this are cut before parsing, so a hostile page cannot exhaust memory.
constexpr std::size_t kMaxParsedBytes = 32u << 20;
// Gumbo's memory for one page: its share of the 400 MB a page's parse may take, as our tree of
// the page costs about half as much again.
constexpr std::size_t kParseMemory = 256u << 20;
// A page whose parse would pass that memory, or make the parser's work outgrow the page, is
// parsed again with cuts, keeping what comes first (markup_guard.h).

// Parses a whole document; never fails (an empty or broken page gives a skeleton tree).
std::shared_ptr<Tree> ParseDocument(std::string_view utf8, std::size_t memory = kParseMemory);
// Parses a fragment as the content of a BODY; the nodes join `tree`, without a parent.
std::vector<Node*> ParseFragment(Tree& tree, std::string_view utf8);

// Tree edits used by innerHTML and pasteHTML.
void RemoveChildren(Node* parent);
void InsertChildren(Node* parent, std::size_t position, const std::vector<Node*>& nodes);

// Visits every node below `root` in document order (not `root` itself). `visit` returns
// false to skip a node's descendants. Iterative: safe for any depth.
template <class Visit>
void WalkDescendants(const Node* root, Visit visit) {
  if (root == nullptr) return;
  struct Frame {
    const Node* node;
    std::size_t next;
  };
  // A big page's nodes are far more than the cache holds, and a walk would wait for nearly
  // every one: the nodes a few siblings ahead (both lines a node spans) are asked for early.
  constexpr std::size_t kAhead = 8;
  auto fetch = [](const Node* node) {
    __builtin_prefetch(node);
    __builtin_prefetch(reinterpret_cast<const char*>(node) + 64);
  };
  std::vector<Frame> stack{{root, 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    const ArenaList<Node*>& children = top.node->children;
    if (top.next >= children.size()) {
      stack.pop_back();
      continue;
    }
    if (top.next == 0) {
      for (std::size_t k = 0; k < children.size() && k < kAhead; ++k) fetch(children[k]);
    } else if (top.next + kAhead - 1 < children.size()) {
      fetch(children[top.next + kAhead - 1]);
    }
    const Node* child = children[top.next++];
    if (!child->children.empty()) __builtin_prefetch(child->children.begin());
    if (visit(child) && !child->children.empty()) stack.push_back({child, 0});
  }
}

// Elements below `root` with the tag name (lower-case; "*" or empty for all), document order.
std::vector<Node*> ElementsByTag(const Node* root, std::string_view tag);
// Elements below `root`, but not inside a nested element named `stop` (rows of one table).
std::vector<Node*> ElementsByTagNotInside(const Node* root, std::string_view tag, std::string_view stop);
Node* FindById(const Node* root, std::string_view id);

// The character data of the descendants, concatenated (TEXTAREA, OPTION, TITLE, SCRIPT).
std::string TextContent(const Node* node);
std::string CollapseWhitespace(std::string_view text);

std::string AsciiLower(std::string_view text);

}  // namespace browser

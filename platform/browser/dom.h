// The HTML document tree the browser control builds from a page. Strings are UTF-8.
// Nodes, their strings and their lists of children and attributes live in an arena owned by
// the tree, so building a tree costs no allocation per node, freeing one is a release of the
// arena's blocks, and neither recurses, however deeply the page nests its elements. A node's
// strings are views into that arena (or into static tag names); edits copy the new text in.
#pragma once

#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

enum class NodeKind { Document, Element, Text, Comment };

struct Attribute {
  std::string_view name;   // lower-case
  std::string_view value;  // entities decoded
};

struct Node {
  Node() = default;
  explicit Node(std::pmr::memory_resource* arena) : attributes(arena), children(arena) {}

  NodeKind kind = NodeKind::Element;
  std::string_view name;  // element: lower-case tag name
  std::string_view data;  // text or comment content
  std::pmr::vector<Attribute> attributes;  // in source order
  Node* parent = nullptr;
  std::pmr::vector<Node*> children;

  bool IsElement() const { return kind == NodeKind::Element; }
  bool Is(std::string_view tag) const { return kind == NodeKind::Element && name == tag; }
  const std::string_view* FindAttribute(std::string_view attribute) const;
  std::string Attr(std::string_view attribute) const;  // empty when absent
  bool HasAttribute(std::string_view attribute) const { return FindAttribute(attribute) != nullptr; }
  void SetAttribute(std::string_view attribute, std::string_view value);
  void RemoveAttribute(std::string_view attribute);
  void SetData(std::string_view text);  // copies the text into the node's arena

 private:
  std::string_view Keep(std::string_view text);
};

class Tree {
 public:
  Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // `name` is copied into the arena; NewNodeNamed takes a name that outlives every tree.
  Node* NewNode(NodeKind kind, std::string_view name = {});
  Node* NewNodeNamed(NodeKind kind, std::string_view static_name);
  std::string_view Keep(std::string_view text);  // a copy in the tree's arena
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
  std::vector<Frame> stack{{root, 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.node->children.size()) {
      stack.pop_back();
      continue;
    }
    const Node* child = top.node->children[top.next++];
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

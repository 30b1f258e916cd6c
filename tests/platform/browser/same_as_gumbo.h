// A page's tree as gumbo alone gives it and as the program's parse gives it, written out alike
// (elements with their attributes, texts and comments, one to a line with its depth), so that a
// test or a fuzz target can tell whether the program's parse changed the page.
#pragma once

#include <gumbo.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/browser/dom.h"
#include "platform/browser/parse_pool.h"

namespace same_as_gumbo {

inline void Lower(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

inline void Line(std::string& out, std::size_t depth, char kind, std::string_view text) {
  out += std::to_string(depth);
  out += kind;
  out += text;
  out += '\n';
}

inline void Attribute(std::string& out, std::string name, std::string_view value) {
  Lower(name);
  out += ' ';
  out += name;
  out += '=';
  out += value;
}

// Gumbo's parse of the page with the program's allocator and options, or nothing when it needs
// more than `memory`.
inline std::optional<std::string> GumboAlone(std::string_view page, std::size_t memory = browser::kParseMemory) {
  browser::ParsePool pool(memory);
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = pool.Parse(options, page.data(), page.size());
  if (output == nullptr) return std::nullopt;
  std::string out;
  std::vector<std::pair<const GumboNode*, std::size_t>> stack;
  auto push_children = [&](const GumboVector& children, std::size_t depth) {
    for (unsigned i = children.length; i-- > 0;) stack.push_back({static_cast<const GumboNode*>(children.data[i]), depth});
  };
  push_children(output->document->v.document.children, 0);
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement& element = node->v.element;
      std::string line;
      if (element.tag != GUMBO_TAG_UNKNOWN) {
        line = gumbo_normalized_tagname(element.tag);
      } else {
        GumboStringPiece name = element.original_tag;
        gumbo_tag_from_original_text(&name);
        line.assign(name.data, name.length);
        Lower(line);
      }
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        Attribute(line, attribute->name, attribute->value);
      }
      Line(out, depth, '<', line);
      push_children(element.children, depth + 1);
    } else if (node->type == GUMBO_NODE_COMMENT) {
      Line(out, depth, '!', node->v.text.text);
    } else {
      Line(out, depth, '"', node->v.text.text);
    }
  }
  return out;
}

inline std::string Outline(const browser::Tree& tree) {
  std::string out;
  std::vector<std::pair<const browser::Node*, std::size_t>> stack;
  auto push_children = [&](const browser::Node* parent, std::size_t depth) {
    for (std::size_t i = parent->children.size(); i-- > 0;) stack.push_back({parent->children[i], depth});
  };
  push_children(tree.Root(), 0);
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (node->kind == browser::NodeKind::Element) {
      std::string line(node->name);
      for (const browser::Attribute& attribute : node->attributes)
        Attribute(line, std::string(attribute.name), attribute.value);
      Line(out, depth, '<', line);
      push_children(node, depth + 1);
    } else {
      Line(out, depth, node->kind == browser::NodeKind::Comment ? '!' : '"', node->data);
    }
  }
  return out;
}

}  // namespace same_as_gumbo

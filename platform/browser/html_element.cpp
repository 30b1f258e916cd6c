// Elements and element collections.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/browser/html_objects.h"
#include "platform/browser/serialize.h"
#include "platform/win32/codepage.h"

namespace browser {

// An index past the end gives an empty string, so members with optional arguments can read them
// without first checking how many were passed.
std::string ArgUtf8(const std::vector<AutomationValue>& args, std::size_t index) {
  return index < args.size() ? args[index].ToUtf8() : std::string();
}

// Decides by the kind of the value, not by its text: a string such as "3" is not a number here, so
// item("3") on a collection searches ids and names while item(3) counts positions. A missing
// argument is not a number either.
bool ArgIsNumber(const std::vector<AutomationValue>& args, std::size_t index) {
  if (index >= args.size()) return false;
  ValueKind kind = args[index].Kind();
  return kind == ValueKind::Integer || kind == ValueKind::Double || kind == ValueKind::Bool;
}

namespace {

AutomationValue Utf8(std::string_view text) { return AutomationValue::FromUtf8(text); }

// A size attribute: a plain number reads as a number, anything else ("100%", "") as its text,
// which a conversion to a number reads up to the first non-digit (100, 0).
AutomationValue SizeValue(const std::string& value) {
  // Nine digits are the most that surely fit an int: 999999999 does, while a ten-digit value such
  // as 2147483648 would make std::stoi throw. Longer values therefore stay text.
  if (value.empty() || value.size() > 9) return Utf8(value);
  for (char c : value)
    if (c < '0' || c > '9') return Utf8(value);
  return AutomationValue(std::stoi(value));
}

// The search starts at the parent, so an element is never its own ancestor. The nearest match
// wins, and null means that none encloses the node.
Node* AncestorNamed(Node* node, std::string_view tag) {
  for (Node* up = node->parent; up != nullptr; up = up->parent)
    if (up->Is(tag)) return up;
  return nullptr;
}

std::vector<Node*> Cells(const Node* table_or_row) {
  std::vector<Node*> cells;
  WalkDescendants(table_or_row, [&](const Node* node) {
    // The walk hands out const nodes, but the collections built from this list lead to element
    // objects that can change them, hence the cast.
    if (node->Is("td") || node->Is("th")) cells.push_back(const_cast<Node*>(node));
    return !node->Is("table");
  });
  return cells;
}

// Each selected index in this file is a position in this list. Reading and writing must both go
// through it, or the same number would mean different options.
std::vector<Node*> Options(const Node* select) {
  return ElementsByTagNotInside(select, "option", "select");
}

// "multiple" makes a list box whatever the size says. Otherwise a missing size, "1", or text that
// atoi reads as 0 means a drop-down, and size="4" means a list box.
bool IsSingleSelect(const Node* select) {
  if (select->HasAttribute("multiple")) return false;
  std::string size = select->Attr("size");
  return size.empty() || std::atoi(size.c_str()) <= 1;
}

// For options A, B and C with B and C both marked selected, a drop-down reports 2, because the
// loop runs on and the last one wins, while a list box stops at 1. With nothing marked, a list box
// gives -1 and a drop-down 0. A select without options gives -1 in either case.
int SelectedIndex(const Node* select) {
  std::vector<Node*> options = Options(select);
  int selected = -1;
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i]->HasAttribute("selected")) {
      selected = static_cast<int>(i);
      if (!IsSingleSelect(select)) break;  // a list box reports its first selected option
    }
  // A drop-down always shows an option: the first unless another is selected.
  if (selected < 0 && !options.empty() && IsSingleSelect(select)) selected = 0;
  return selected;
}

// Leaves at most one option selected, even in a list box that allows several. An index matching no
// option, such as -1, clears them all; a drop-down that has options then reads back as 0 through
// SelectedIndex.
void SetSelectedIndex(Node* select, int index) {
  std::vector<Node*> options = Options(select);
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (static_cast<int>(i) == index) options[i]->SetAttribute("selected", "");
    else options[i]->RemoveAttribute("selected");
  }
}

std::string OptionText(const Node* option) { return CollapseWhitespace(TextContent(option)); }

// A value attribute that is present but empty counts as the value. Only an option without the
// attribute falls back to its text, with the white space collapsed.
std::string OptionValue(const Node* option) {
  const std::string_view* value = option->FindAttribute("value");
  return value != nullptr ? std::string(*value) : OptionText(option);
}

// The type of an input comes back in the page's own letter case, so code that compares it must
// lower it first, as ValueOf, Click and CheckElement do. The type of a button is already lowered
// here.
std::string TypeOf(const Node* element) {
  if (element->Is("input")) {
    const std::string_view* type = element->FindAttribute("type");
    return type == nullptr ? "text" : std::string(*type);  // as written: letter case is kept
  }
  if (element->Is("select")) return IsSingleSelect(element) ? "select-one" : "select-multiple";
  if (element->Is("textarea")) return "textarea";
  if (element->Is("button")) {
    const std::string_view* type = element->FindAttribute("type");
    return type == nullptr ? "submit" : AsciiLower(*type);
  }
  return element->Attr("type");
}

// The value lives in a different place for each kind of control: a textarea keeps it in its child
// text, a select takes it from the chosen option, and the rest use the value attribute. SetValue
// writes to the same places, so the two must change together.
std::string ValueOf(const Node* element) {
  if (element->Is("textarea")) return TextContent(element);
  if (element->Is("option")) return OptionValue(element);
  if (element->Is("select")) {
    int index = SelectedIndex(element);
    std::vector<Node*> options = Options(element);
    return index >= 0 && index < static_cast<int>(options.size()) ? OptionValue(options[index]) : "";
  }
  if (element->Is("input")) {
    std::string type = AsciiLower(TypeOf(element));
    // A box or radio button without a value attribute stands for "on", while value="" stays empty.
    // The test is therefore for the attribute's presence and not for empty text.
    if ((type == "checkbox" || type == "radio") && !element->HasAttribute("value")) return "on";
  }
  return element->Attr("value");
}

// The text goes into a text node as data and is not parsed, so "<b>" stays three literal
// characters. The node is made by the owner's tree, the one that holds the element. Empty text
// leaves the element without children rather than with an empty node.
void ReplaceWithText(const NodeRef& owner, Node* element, const std::string& text) {
  RemoveChildren(element);
  if (text.empty()) return;
  Node* node = owner.tree->NewNode(NodeKind::Text);
  node->SetData(text);
  InsertChildren(element, 0, {node});
}

void SetValue(const NodeRef& owner, Node* element, const std::string& value) {
  if (element->Is("textarea")) return ReplaceWithText(owner, element, value);
  if (element->Is("select")) {
    std::vector<Node*> options = Options(element);
    // When several options share a value, the first is chosen. A value that no option has clears
    // the selection instead of leaving the old one.
    for (std::size_t i = 0; i < options.size(); ++i)
      if (OptionValue(options[i]) == value) return SetSelectedIndex(element, static_cast<int>(i));
    return SetSelectedIndex(element, -1);
  }
  element->SetAttribute("value", value);
}

// The html must not point into the children being replaced, as they are detached before it is
// parsed. Put passes its own string copy.
void ReplaceContent(const NodeRef& owner, Node* element, const std::string& html) {
  RemoveChildren(element);
  InsertChildren(element, 0, ParseFragment(*owner.tree, html));
}

void ReplaceOuter(const NodeRef& owner, Node* element, const std::string& html) {
  Node* parent = element->parent;
  if (parent == nullptr) return;
  auto& siblings = parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), element);
  if (at == siblings.end()) return;
  // The position is taken before the erase and stays right after it: replacing b in [a, b, c]
  // gives position 1, the list becomes [a, c], and the new nodes go in at 1, between the two.
  std::size_t position = static_cast<std::size_t>(at - siblings.begin());
  siblings.erase(at);
  // Objects may still hold the replaced element. With its parent cleared it reads as detached, so
  // a second replacement returns early and parentElement finds nothing.
  element->parent = nullptr;
  InsertChildren(parent, position, ParseFragment(*owner.tree, html));
}

// Clicking does what the page itself would do without scripts: follow a link, tick a box,
// choose a radio button, send a form.
void Click(const NodeRef& owner, Node* element) {
  if (element->Is("a") || element->Is("area")) {
    std::string href = element->Attr("href");
    // A link without a target, or one that would run a script, does nothing. The scheme is
    // compared in lower case, so "JavaScript:" is caught as well.
    if (href.empty() || AsciiLower(href).starts_with("javascript:")) return;
    if (owner.document->navigate) owner.document->navigate(ResolveUrl(owner.document->url, href), "", false);
    return;
  }
  std::string type = AsciiLower(TypeOf(element));
  // A click toggles a checkbox but can only turn a radio button on; that one goes off when another
  // of its group is checked. Both go through CheckElement, which keeps the group rule.
  if (element->Is("input") && type == "checkbox") return CheckElement(element, !element->HasAttribute("checked"));
  if (element->Is("input") && type == "radio") return CheckElement(element, true);
  bool submits = (element->Is("input") && (type == "submit" || type == "image")) ||
                 (element->Is("button") && type == "submit");
  if (!submits) return;
  // A submit control outside any form does nothing. The clicked control is passed along as the
  // submitter, whereas the submit() method passes null because no control was used.
  if (Node* form = AncestorNamed(element, "form")) SubmitForm(owner, form, element);
}

// An element's or a collection's hold on its document: one counted block, which the elements
// taken from a collection share, rather than two counts for each of them.
using Owner = std::shared_ptr<const NodeRef>;
// Declared ahead of the classes because elements hand out collections and collections hand out
// elements.
AutomationObject NewElement(const Owner& owner, Node* element);
AutomationObject NewCollection(const Owner& owner, std::vector<Node*> elements);
AutomationObject NewAllCollection(const Owner& owner, const Node* root);

// The script's view of one node. The node pointer is a plain one, and the shared owner keeps the
// tree alive for as long as this object exists. Member names are compared in lower case and
// several are used directly as attribute names, so callers must pass them lowered.
class ElementObject : public Dispatch {
 public:
  ElementObject(Owner owner, Node* element) : owner_(std::move(owner)), element_(element) {}

  // Only a property put goes to Put. Every other kind goes to Get, which does not tell a method
  // call from a property read. The returned bool says whether the member is known, not whether it
  // had an effect.
  bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>& args,
              AutomationValue& result) override {
    if (kind == InvokeKind::PropertyPut) return Put(member, args.empty() ? AutomationValue() : args[0]);
    return Get(member, args, result);
  }

 private:
  // A branch may return true without touching result: setAttribute, click and focus have no value
  // to give. New names beginning with "on" must be tested before the general "on" branch, as it
  // accepts whatever starts that way.
  bool Get(std::string_view member, std::vector<AutomationValue>& args, AutomationValue& result) {
    Node* e = element_;
    if (member == "tagname" || member == "nodename") {
      // Tag names are reported in upper case. Only the ASCII letters a to z are shifted, by 32, so
      // 'a' (97) becomes 'A' (65) and other bytes stay as they are.
      std::string upper(e->name);
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      result = Utf8(upper);
    } else if (member == "id" || member == "name" || member == "title" || member == "alt") {
      result = Utf8(e->Attr(member));
    } else if (member == "classname") {
      result = Utf8(e->Attr("class"));
    } else if (member == "value") {
      result = Utf8(ValueOf(e));
    } else if (member == "type") {
      result = Utf8(TypeOf(e));
    } else if (member == "checked" || member == "disabled" || member == "readonly" || member == "selected") {
      // The attribute's presence is the whole state, so disabled="false" still reads as true.
      result = AutomationValue(e->HasAttribute(member));
    } else if (member == "selectedindex") {
      result = AutomationValue(e->Is("select") ? SelectedIndex(e) : -1);
    } else if (member == "options") {
      result = NewCollection(owner_, Options(e));
    } else if (member == "text") {
      result = Utf8(e->Is("option") || e->Is("title") || e->Is("script") ? OptionText(e) : InnerText(e));
    } else if (member == "rows") {
      result = NewCollection(owner_, ElementsByTagNotInside(e, "tr", "table"));
    } else if (member == "cells") {
      result = NewCollection(owner_, Cells(e));
    } else if (member == "href" || member == "src" || member == "action") {
      const std::string_view* value = e->FindAttribute(member);
      // A missing attribute gives an empty string instead of being resolved against the page's
      // address. getAttribute differs: it returns the text as written and gives null when the
      // attribute is missing.
      result = Utf8(value == nullptr ? "" : ResolveUrl(owner_->document->url, std::string(*value)));
    } else if (member == "height" || member == "width") {
      result = SizeValue(e->Attr(member));
    } else if (member == "outerhtml") {
      result = Utf8(OuterHtml(e));
    } else if (member == "innerhtml") {
      result = Utf8(InnerHtml(e));
    } else if (member == "outertext" || member == "innertext") {
      result = Utf8(InnerText(e));
    } else if (member == "all") {
      result = NewAllCollection(owner_, e);
    } else if (member == "children") {
      std::vector<Node*> children;
      for (Node* child : e->children)
        if (child->IsElement()) children.push_back(child);
      result = NewCollection(owner_, std::move(children));
    } else if (member == "getelementsbytagname" || member == "tags") {
      result = NewCollection(owner_, ElementsByTag(e, AsciiLower(ArgUtf8(args, 0))));
    } else if (member == "getattribute") {
      const std::string_view* value = e->FindAttribute(AsciiLower(ArgUtf8(args, 0)));
      result = value == nullptr ? AutomationValue::Null() : Utf8(*value);
    } else if (member == "setattribute") {
      e->SetAttribute(AsciiLower(ArgUtf8(args, 0)), ArgUtf8(args, 1));
    } else if (member == "removeattribute") {
      std::string name = AsciiLower(ArgUtf8(args, 0));
      // Read before the removal, since the result tells whether there was an attribute to remove.
      bool had = e->HasAttribute(name);
      e->RemoveAttribute(name);
      result = AutomationValue(had);
    } else if (member == "parentelement") {
      // The topmost element has no parent element, so result is left as the caller passed it and
      // the call still succeeds.
      if (e->parent != nullptr && e->parent->IsElement()) result = NewElement(owner_, e->parent);
    } else if (member == "document") {
      result = MakeDocumentObject(owner_->document);
    } else if (member == "click") {
      Click(*owner_, e);
    } else if (member == "fireevent") {
      result = AutomationValue(true);  // no script runs here, so no handler can cancel it
    } else if (member.starts_with("on")) {
      const std::string_view* handler = e->FindAttribute(member);
      result = handler == nullptr ? AutomationValue::Null() : Utf8(*handler);
    } else if (member == "focus" || member == "blur" || member == "select") {
      // Nothing to show: the control is never on screen for the user.
    } else if (member == "submit") {
      if (e->Is("form")) SubmitForm(*owner_, e, nullptr);
    } else {
      return false;
    }
    return true;
  }

  bool Put(std::string_view member, const AutomationValue& value) {
    Node* e = element_;
    std::string text = value.ToUtf8();
    if (member == "value") {
      SetValue(*owner_, e, text);
    } else if (member == "checked") {
      // Goes through CheckElement rather than setting the attribute directly, so that checking a
      // radio button from a script turns off the others of its group, as a click does.
      CheckElement(e, value.ToBool());
    } else if (member == "disabled" || member == "readonly" || member == "selected") {
      // Since Get tests only for presence, false has to remove the attribute; writing "false" into
      // it would read back as true.
      if (value.ToBool()) e->SetAttribute(member, "");
      else e->RemoveAttribute(member);
    } else if (member == "selectedindex") {
      if (e->Is("select")) SetSelectedIndex(e, static_cast<int>(std::trunc(value.ToNumber())));
    } else if (member == "id" || member == "name" || member == "title" || member == "href" ||
               member == "src" || member == "height" || member == "width" || member == "alt") {
      e->SetAttribute(member, text);
    } else if (member == "classname") {
      e->SetAttribute("class", text);
    } else if (member == "innerhtml") {
      ReplaceContent(*owner_, e, text);
    } else if (member == "outerhtml") {
      ReplaceOuter(*owner_, e, text);
    } else if (member == "innertext" || member == "text") {
      ReplaceWithText(*owner_, e, text);
    } else if (member == "outertext") {
      ReplaceOuter(*owner_, e, "");
    } else {
      return false;
    }
    return true;
  }

  Owner owner_;
  Node* element_;
};

// A number for each distinct tag name of a collection, and each element's, so that tags()
// reads a small array in turn rather than every element's node again.
class TagIndex {
 public:
  // Call this once for each element, in the collection's order: numbers_[i] describes elements[i],
  // and Elements relies on the two lists matching. Elements div, p, div are stored as 0, 1, 0.
  void Add(const Node* element) { numbers_.push_back(NumberOf(element->name)); }

  // The elements (of the collection the index was made for) with the tag, in its order.
  std::vector<Node*> Elements(const std::vector<Node*>& elements, std::string_view tag) const {
    std::vector<Node*> matching;
    // A tag that no element has is answered by this lookup alone, without reading the numbers.
    auto found = names_.find(tag);
    if (found == names_.end()) return matching;
    const std::uint32_t number = found->second;
    for (std::size_t i = 0; i < numbers_.size(); ++i)
      if (numbers_[i] == number) matching.push_back(elements[i]);
    return matching;
  }

 private:
  // Numbers are given in order of first appearance: the map's size before the insertion is the
  // next free one. The address cache is only a shortcut, as equal names stored at different
  // addresses still meet in the map and get the same number.
  std::uint32_t NumberOf(std::string_view name) {
    // Known tags share their static names: a name's address seen lately skips the lookup.
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(name.data());
    // Shifting a 64-bit product by 59 leaves 0 to 31, which fits the 32 slots exactly. A change to
    // kSeen needs a matching change to the shift.
    Seen& seen = seen_[(address * 0x9E3779B97F4A7C15ull) >> 59];  // the top 5 bits: kSeen slots
    // The null test keeps an unused slot, with null data and size 0, from matching an empty name
    // and returning its default number 0. Two names sharing a slot just replace each other, at the
    // price of another map lookup.
    if (seen.data == name.data() && seen.size == name.size() && seen.data != nullptr) return seen.number;
    auto [it, added] = names_.try_emplace(name, static_cast<std::uint32_t>(names_.size()));
    seen = {name.data(), name.size(), it->second};
    return it->second;
  }

  struct Seen {
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint32_t number = 0;
  };
  static constexpr std::size_t kSeen = 32;

  // The keys are views of the elements' own names and not copies, so the index must not outlive
  // the tree that holds those names. In a collection the owner takes care of this.
  std::unordered_map<std::string_view, std::uint32_t> names_;
  std::vector<std::uint32_t> numbers_;
  std::array<Seen, kSeen> seen_{};
};

// A fixed list of elements taken when the object is made. Nodes added to or removed from the page
// later do not change its length or order, which is also what lets the tag index be built once and
// kept.
class CollectionObject : public Dispatch {
 public:
  CollectionObject(Owner owner, std::vector<Node*> elements, std::unique_ptr<TagIndex> by_tag = nullptr)
      : owner_(std::move(owner)), elements_(std::move(elements)), by_tag_(std::move(by_tag)) {}

  bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>& args,
              AutomationValue& result) override {
    if (kind == InvokeKind::PropertyPut) return false;
    if (member == "length") {
      result = AutomationValue(static_cast<long long>(elements_.size()));
    } else if (member == "item" || member == "nameditem") {
      result = Item(args);
    } else if (member == "tags") {
      result = NewCollection(owner_, Tagged(AsciiLower(ArgUtf8(args, 0))));
    } else {
      return false;
    }
    return true;
  }

 private:
  // item(): the first element; item(n): the n-th from 0; item("x"): the first whose id or
  // name is x. Anything out of range gives null.
  AutomationValue Item(const std::vector<AutomationValue>& args) {
    if (args.empty() || args[0].IsEmpty()) {
      if (elements_.empty()) return AutomationValue::Null();
      return NewElement(owner_, elements_.front());
    }
    if (ArgIsNumber(args, 0)) {
      // Fractions are cut toward zero, so 2.9 reads element 2.
      double index = std::trunc(args[0].ToNumber());
      // The range is checked while the index is still a double, because converting a negative or
      // huge value to an unsigned integer would not be valid. Written as a negation, the test also
      // turns away NaN, for which both comparisons are false.
      if (!(index >= 0 && index < static_cast<double>(elements_.size()))) return AutomationValue::Null();
      const auto at = static_cast<std::size_t>(index);
      // A collection is mostly read in turn, and each element then read for a member: the
      // node a few ahead, with the attributes that follow it, is asked for early.
      if (at + kReadAhead < elements_.size()) {
        // Reading element 10 asks for element 14, in three steps at offsets 0, 64 and 128. The
        // prefetch is only a hint and does not affect the result.
        const char* ahead = reinterpret_cast<const char*>(elements_[at + kReadAhead]);
        for (int line = 0; line < 3; ++line) __builtin_prefetch(ahead + 64 * line);
      }
      return NewElement(owner_, elements_[at]);
    }
    std::string name = ArgUtf8(args, 0);
    for (Node* element : elements_)
      if (element->Attr("id") == name || element->Attr("name") == name) return NewElement(owner_, element);
    return AutomationValue::Null();
  }

  // Both ways give the same elements in the same order. With 255 elements and no index the names
  // are compared directly; from 256 on, the first call builds the index. A collection that came
  // with one uses it at any size. The tag must be in lower case already, as Invoke makes it.
  std::vector<Node*> Tagged(const std::string& tag) {
    if (by_tag_ == nullptr && elements_.size() < kIndexedSize) {
      std::vector<Node*> matching;
      for (Node* element : elements_)
        if (element->name == tag) matching.push_back(element);
      return matching;
    }
    // A page's binding asks its whole collection for one tag after another: the elements'
    // tags are read once, rather than every element again for every tag.
    if (by_tag_ == nullptr) {
      by_tag_ = std::make_unique<TagIndex>();
      constexpr std::size_t kAhead = 16;  // a big page's nodes are far more than the cache holds
      for (std::size_t i = 0; i < elements_.size(); ++i) {
        // While element 0 is being numbered, the name field of element 16 is requested, so that it
        // may have arrived by the time the loop gets there.
        if (i + kAhead < elements_.size()) __builtin_prefetch(&elements_[i + kAhead]->name);
        by_tag_->Add(elements_[i]);
      }
    }
    return by_tag_->Elements(elements_, tag);
  }

  static constexpr std::size_t kReadAhead = 4;
  // Below this, reading the elements for each tag costs less than numbering their tags.
  static constexpr std::size_t kIndexedSize = 256;

  Owner owner_;
  std::vector<Node*> elements_;
  // Null until Tagged first needs it, unless the collection was made with an index.
  std::unique_ptr<TagIndex> by_tag_;
};

// Makes a new object on each call, so asking twice for the same node gives two separate objects
// that act on one shared node. A null element gives an empty object.
AutomationObject NewElement(const Owner& owner, Node* element) {
  if (element == nullptr) return {};
  return AutomationObject::Adopt(new ElementObject(owner, element));
}

AutomationObject NewCollection(const Owner& owner, std::vector<Node*> elements) {
  return AutomationObject::Adopt(new CollectionObject(owner, std::move(elements)));
}

AutomationObject NewAllCollection(const Owner& owner, const Node* root) {
  // The walk reads every element's node anyway: its tag is numbered on the way.
  std::vector<Node*> elements;
  auto by_tag = std::make_unique<TagIndex>();
  WalkDescendants(root, [&](const Node* node) {
    // Nodes other than elements are left out of the list, but the answer is still true so that the
    // walk goes on. The two calls below must stay paired, as the index matches elements by
    // position.
    if (!node->IsElement()) return true;
    elements.push_back(const_cast<Node*>(node));
    by_tag->Add(node);
    return true;
  });
  return AutomationObject::Adopt(new CollectionObject(owner, std::move(elements), std::move(by_tag)));
}

}  // namespace

// Copies the owner once into a shared block. Objects reached from this one then share that block,
// so code in this file that already holds an Owner should call NewElement instead.
AutomationObject MakeElementObject(const NodeRef& owner, Node* element) {
  if (element == nullptr) return {};
  return NewElement(std::make_shared<const NodeRef>(owner), element);
}

AutomationObject MakeCollectionObject(const NodeRef& owner, std::vector<Node*> elements) {
  return NewCollection(std::make_shared<const NodeRef>(owner), std::move(elements));
}

AutomationObject MakeAllCollection(const NodeRef& owner, const Node* root) {
  return NewAllCollection(std::make_shared<const NodeRef>(owner), root);
}

// Unchecking affects only the given input, so a radio group can end up with none on. Checking a
// radio button also clears the attribute from the others of its group.
void CheckElement(Node* input, bool checked) {
  if (!checked) return input->RemoveAttribute("checked");
  input->SetAttribute("checked", "");
  if (AsciiLower(TypeOf(input)) != "radio") return;
  // One radio button of a group is on: the others of that name in the same form go off.
  std::string group = input->Attr("name");
  // Radio buttons without a name form no group; otherwise all the unnamed ones would switch each
  // other off.
  if (group.empty()) return;
  // The nearest enclosing form limits the group. Without one, the climb ends at the topmost
  // ancestor, which for a detached piece of markup is the root of that piece.
  Node* scope = AncestorNamed(input, "form");
  if (scope == nullptr)
    for (scope = input; scope->parent != nullptr;) scope = scope->parent;
  for (Node* other : ElementsByTag(scope, "input"))
    if (other != input && other->Attr("name") == group && AsciiLower(TypeOf(other)) == "radio")
      other->RemoveAttribute("checked");
}

}  // namespace browser

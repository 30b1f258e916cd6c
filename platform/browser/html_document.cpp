// Documents, windows and frames, the selection, form sending and page loading.
#include "platform/browser/html_document.h"

#include <cmath>
#include <ctime>

#include "platform/browser/html_objects.h"
#include "platform/browser/page_charset.h"
#include "platform/browser/serialize.h"
#include "platform/win32/codepage.h"

namespace browser {

namespace {

AutomationValue Utf8(std::string_view text) { return AutomationValue::FromUtf8(text); }

// Pairs the document with the tree it has at this moment. Writing into the document puts another
// tree in the state, so nodes found now must travel with this tree.
NodeRef RefOf(const std::shared_ptr<DocumentState>& state) { return NodeRef{state, state->tree}; }

std::string NowAsDocumentDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // The reentrant form is needed because documents are also built on loading threads.
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%m/%d/%Y %H:%M:%S", &local);
  return buffer;
}

// "Wed, 21 Oct 2015 07:28:00 GMT" as the document reports dates; the header text itself
// when it does not parse.
std::string DocumentDate(const std::string& http_date) {
  // Without a Last-Modified header the document reports the current local time.
  if (http_date.empty()) return NowAsDocumentDate();
  std::tm parsed{};
  // Parsing stops after the seconds, so the zone is not read and the clock figures pass unchanged:
  // the example above gives "10/21/2015 07:28:00".
  const char* end = strptime(http_date.c_str(), "%a, %d %b %Y %H:%M:%S", &parsed);
  if (end == nullptr) return http_date;
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%m/%d/%Y %H:%M:%S", &parsed);
  return buffer;
}

std::string CookieText(const DocumentState& state) {
  std::string text;
  for (const auto& [name, value] : state.cookies) {
    if (!text.empty()) text += "; ";
    // A cookie stored without a name shows its bare value, so the text may read "a=1; token".
    text += name.empty() ? value : name + "=" + value;
  }
  return text;
}

// Takes the "name=value" in front of a cookie's attributes; a cookie of the same name is replaced.
void StoreCookie(DocumentState& state, std::string_view cookie) {
  // "a=1; path=/" is cut to "a=1"; without a semicolon the whole text is kept.
  cookie = cookie.substr(0, cookie.find(';'));
  while (!cookie.empty() && cookie.front() == ' ') cookie.remove_prefix(1);
  while (!cookie.empty() && cookie.back() == ' ') cookie.remove_suffix(1);
  if (cookie.empty()) return;
  // The first equals sign divides, so "a=b=c" has the name "a" and the value "b=c". Text without
  // one is a value with an empty name, and such cookies replace one another.
  std::size_t equals = cookie.find('=');
  std::string name(equals == std::string_view::npos ? "" : cookie.substr(0, equals));
  std::string value(equals == std::string_view::npos ? cookie : cookie.substr(equals + 1));
  for (auto& stored : state.cookies)
    if (stored.first == name) {
      // Replacing in place keeps the cookie's position in the text that CookieText builds.
      stored.second = value;
      return;
    }
  state.cookies.emplace_back(name, value);
}

std::string TitleOf(const Tree& tree) {
  // The whole tree is searched, not just HEAD, and the first TITLE in document order counts.
  std::vector<Node*> titles = ElementsByTag(tree.Root(), "title");
  return titles.empty() ? std::string() : CollapseWhitespace(TextContent(titles.front()));
}

void SetTitle(DocumentState& state, const std::string& title) {
  std::vector<Node*> titles = ElementsByTag(state.tree->Root(), "title");
  Node* element = titles.empty() ? nullptr : titles.front();
  if (element == nullptr) {
    Node* head = state.tree->Head();
    // With neither a TITLE nor a HEAD to put one in, the new title is dropped without an error.
    if (head == nullptr) return;
    element = state.tree->NewNode(NodeKind::Element, "title");
    InsertChildren(head, head->children.size(), {element});
  }
  // All former content gives way to one text node. The title is stored as character data and not
  // parsed, so "<b>" in it stays text.
  RemoveChildren(element);
  Node* text = state.tree->NewNode(NodeKind::Text);
  text->SetData(title);
  InsertChildren(element, 0, {text});
}

std::string JoinedArgs(const std::vector<AutomationValue>& args) {
  std::string text;
  // Arguments are joined with nothing between them, so "a" and "b" give "ab".
  for (const AutomationValue& arg : args) text += arg.ToUtf8();
  return text;
}

// A text range of the selection. The control is never shown, so nothing is ever selected:
// the range is empty and sits where pasted markup goes (the start of the body, then after
// what was pasted before).
class TextRangeObject : public Dispatch {
 public:
  explicit TextRangeObject(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}

  bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>& args,
              AutomationValue& result) override {
    // Setting the text is accepted and has no effect; setting other members is reported as
    // unsupported.
    if (kind == InvokeKind::PropertyPut) return member == "text";
    if (member == "htmltext" || member == "text") {
      result = Utf8("");
    } else if (member == "pastehtml") {
      Paste(ArgUtf8(args, 0));
    } else if (member == "collapse" || member == "select") {
    } else {
      return false;
    }
    return true;
  }

 private:
  void Paste(const std::string& html) {
    // A frame page gives its FRAMESET here, and a document with neither that nor a BODY takes the
    // markup directly under HTML.
    Node* target = state_->tree->Body();
    if (target == nullptr) target = state_->tree->DocumentElement();
    if (target == nullptr) return;
    // The nodes must be made in the document's own tree, because its arena has to live as long as
    // they do.
    std::vector<Node*> nodes = ParseFragment(*state_->tree, html);
    // Other edits may have removed children since the last paste, so the remembered position is
    // limited to the present count.
    std::size_t position = std::min(state_->paste_position, target->children.size());
    InsertChildren(target, position, nodes);
    // Pasting two nodes at 0 moves the position to 2, so the next paste follows them instead of
    // going in front.
    state_->paste_position = position + nodes.size();
  }

  std::shared_ptr<DocumentState> state_;
};

class SelectionObject : public Dispatch {
 public:
  explicit SelectionObject(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}

  bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>&,
              AutomationValue& result) override {
    if (kind == InvokeKind::PropertyPut) return false;
    if (member == "createrange") {
      // Each call gives a new range, but the paste position lives in the shared document state, so
      // a second range continues where the first one stopped.
      result = AutomationObject::Adopt(new TextRangeObject(state_));
    } else if (member == "type") {
      result = Utf8("None");
    } else if (member == "empty" || member == "clear") {
    } else {
      return false;
    }
    return true;
  }

 private:
  std::shared_ptr<DocumentState> state_;
};

// Serves both as the window of a frame and as a document's own window. The second kind has a null
// frame element, which leaves frameElement without a value and the name empty.
class WindowObject : public Dispatch {
 public:
  WindowObject(std::shared_ptr<DocumentState> document, NodeRef parent, Node* frame_element)
      : document_(std::move(document)), parent_(std::move(parent)), frame_element_(frame_element) {}

  bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>& args,
              AutomationValue& result) override {
    if (kind == InvokeKind::PropertyPut) return false;
    if (member == "document") {
      result = MakeDocumentObject(document_);
    } else if (member == "frameelement") {
      if (frame_element_ != nullptr) result = MakeElementObject(parent_, frame_element_);
    } else if (member == "navigate") {
      std::string url = ResolveUrl(document_->url, ArgUtf8(args, 0));
      // The hook may start a load that replaces the control's document at once; the reference held
      // here keeps the old document, and the hook inside it, alive during the call. Without a hook
      // the call succeeds and does nothing.
      if (document_->navigate) document_->navigate(url, "", false);
    } else if (member == "frames") {
      result = MakeFramesObject(document_);
    } else if (member == "length") {
      result = AutomationValue(static_cast<long long>(document_->frames.size()));
    } else if (member == "name") {
      result = Utf8(frame_element_ == nullptr ? "" : frame_element_->Attr("name"));
    } else if (member == "location") {
      result = Utf8(document_->url);
    } else {
      return false;
    }
    return true;
  }

 private:
  std::shared_ptr<DocumentState> document_;
  NodeRef parent_;
  Node* frame_element_;
};

// Pairs frame elements with loaded documents by position: entry n of the state's frames belongs to
// the n-th FRAME or IFRAME in the tree.
class FramesObject : public Dispatch {
 public:
  explicit FramesObject(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}

  bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>& args,
              AutomationValue& result) override {
    if (kind == InvokeKind::PropertyPut) return false;
    if (member == "length") {
      result = AutomationValue(static_cast<long long>(state_->frames.size()));
    } else if (member == "item") {
      result = Item(args);
    } else {
      return false;
    }
    return true;
  }

 private:
  AutomationValue Item(const std::vector<AutomationValue>& args) {
    std::vector<Node*> elements = FrameElements(*state_->tree);
    // The elements are searched for anew on each call, and a script may have added or removed some
    // since the list of documents was made, so the shorter of the two sets the limit.
    std::size_t count = std::min(elements.size(), state_->frames.size());
    // An index equal to count stands for "not found" in both branches below.
    std::size_t index = count;
    if (ArgIsNumber(args, 0)) {
      double number = std::trunc(args[0].ToNumber());
      // The range is tested while the value is still a double, because converting one that does
      // not fit is undefined. 1.9 selects frame 1, and NaN fails the comparison.
      if (number >= 0 && number < static_cast<double>(count)) index = static_cast<std::size_t>(number);
    } else {
      std::string name = ArgUtf8(args, 0);
      // The loop ends at the first match in document order; NAME and ID are compared with case.
      for (std::size_t i = 0; i < count && index == count; ++i)
        if (elements[i]->Attr("name") == name || elements[i]->Attr("id") == name) index = i;
    }
    if (index >= count) return AutomationValue::Null();
    return MakeWindowObject(state_->frames[index], RefOf(state_), elements[index]);
  }

  std::shared_ptr<DocumentState> state_;
};

class DocumentObject : public Dispatch {
 public:
  explicit DocumentObject(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}
  const std::shared_ptr<DocumentState>& State() const { return state_; }

  bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>& args,
              AutomationValue& result) override {
    // A put without an argument is treated as one with a default-constructed value.
    if (kind == InvokeKind::PropertyPut) return Put(member, args.empty() ? AutomationValue() : args[0]);
    return Get(member, args, result);
  }

 private:
  bool Get(std::string_view member, std::vector<AutomationValue>& args, AutomationValue& result) {
    DocumentState& state = *state_;
    const Tree& tree = *state.tree;
    if (member == "all") {
      result = MakeAllCollection(RefOf(state_), tree.Root());
    } else if (member == "body") {
      result = MakeElementObject(RefOf(state_), tree.Body());
    } else if (member == "documentelement") {
      result = MakeElementObject(RefOf(state_), tree.DocumentElement());
    } else if (member == "title") {
      result = Utf8(TitleOf(tree));
    } else if (member == "cookie") {
      result = Utf8(CookieText(state));
    } else if (member == "domain") {
      result = Utf8(UrlHost(state.url));
    } else if (member == "url" || member == "location") {
      result = Utf8(state.url);
    } else if (member == "referrer") {
      result = Utf8(state.referrer);
    } else if (member == "lastmodified") {
      result = Utf8(state.last_modified);
    } else if (member == "charset") {
      result = Utf8(state.charset);
    } else if (member == "readystate") {
      result = Utf8(state.ready_state);
    } else if (member == "selection") {
      result = MakeSelectionObject(state_);
    } else if (member == "frames") {
      result = MakeFramesObject(state_);
    } else if (member == "parentwindow") {
      result = MakeWindowObject(state_, RefOf(state_), nullptr);
    } else if (member == "getelementsbytagname") {
      result = MakeCollectionObject(RefOf(state_), ElementsByTag(tree.Root(), AsciiLower(ArgUtf8(args, 0))));
    } else if (member == "getelementbyid") {
      result = MakeElementObject(RefOf(state_), FindById(tree.Root(), ArgUtf8(args, 0)));
    } else if (member == "forms" || member == "links" || member == "images") {
      std::string tag = member == "forms" ? "form" : member == "links" ? "a" : "img";
      result = MakeCollectionObject(RefOf(state_), ElementsByTag(tree.Root(), tag));
    } else if (member == "write" || member == "writeln") {
      Write(JoinedArgs(args) + (member == "writeln" ? "\n" : ""));
    } else if (member == "open") {
      state.open_for_write = true;
      state.written.clear();
      Reparse();
    } else if (member == "close") {
      state.open_for_write = false;
    } else {
      return false;
    }
    return true;
  }

  bool Put(std::string_view member, const AutomationValue& value) {
    if (member == "title") {
      SetTitle(*state_, value.ToUtf8());
    } else if (member == "cookie") {
      StoreCookie(*state_, value.ToUtf8());
    } else {
      return false;
    }
    return true;
  }

  // Writing into a complete document opens a new one holding what is written.
  void Write(const std::string& html) {
    // On a complete page, writing "<p>a" leaves just that paragraph; writing "b" next, before a
    // close, extends the text to "<p>ab".
    if (!state_->open_for_write) {
      state_->open_for_write = true;
      state_->written.clear();
    }
    state_->written += html;
    // Everything written so far is parsed again each time, so a tag split between two writes, such
    // as "<ta" and "ble>", still comes out whole. Nodes found before belong to the previous tree.
    Reparse();
  }

  void Reparse() {
    state_->tree = ParseDocument(state_->written);
    // The tree is replaced first because the frames are counted in it.
    state_->frames.assign(FrameElements(*state_->tree).size(), nullptr);
    // Each frame gets a blank document of its own, so no entry stays null for a window to read and
    // no two share a state.
    for (auto& frame : state_->frames) frame = EmptyDocumentState("about:blank", "complete");
    // The old position counted children of a body that is gone.
    state_->paste_position = 0;
  }

  std::shared_ptr<DocumentState> state_;
};

// Form data as a browser sends it: the document's charset, %XX for every byte that is not
// unreserved, blanks as "+".
std::string FormEncode(const std::string& utf8, const std::string& charset) {
  std::string bytes = utf8;
  // Any charset name other than these two spellings sends GBK bytes, and the comparison is with
  // case.
  if (charset != "utf-8" && charset != "utf8") bytes = codepage::Utf8ToGbk(utf8);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned, since a negative char would index outside the hex table.
  for (unsigned char c : bytes) {
    bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '*';
    if (unreserved) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high half of the byte comes first: 0xD6 gives "%D6". A Chinese character becomes two
      // such groups in GBK and usually three in UTF-8.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

// Collects the form's fields as "name=value" pairs and passes them to the document's navigate
// hook. The submitter is the button that was pressed; with null, no button adds a pair.
void SubmitForm(const NodeRef& owner, Node* form, Node* submitter) {
  DocumentState& state = *owner.document;
  std::string data;
  auto add = [&](const std::string& name, const std::string& value) {
    // A control without a name sends nothing, but one with an empty value still sends "name=".
    if (name.empty()) return;
    if (!data.empty()) data += '&';
    data += FormEncode(name, state.charset) + "=" + FormEncode(value, state.charset);
  };
  // Pairs follow document order, and a control counts when it lies below the form element in the
  // tree.
  for (Node* control : ElementsByTag(form, "*")) {
    if (control->HasAttribute("disabled")) continue;
    std::string name = control->Attr("name");
    AutomationObject element = MakeElementObject(owner, control);
    if (control->Is("input")) {
      std::string type = AsciiLower(element.Read("type").ToUtf8());
      bool is_button = type == "submit" || type == "image" || type == "button" || type == "reset";
      // Of several submit buttons just the pressed one is sent, which lets the server tell them
      // apart.
      if (is_button && control != submitter) continue;
      if (type == "file") continue;
      // An unchecked box is left out entirely rather than sent with an empty value.
      if ((type == "checkbox" || type == "radio") && !control->HasAttribute("checked")) continue;
      add(name, element.Read("value").ToUtf8());
    } else if (control->Is("select") || control->Is("textarea")) {
      add(name, element.Read("value").ToUtf8());
    } else if (control->Is("button") && control == submitter) {
      add(name, control->Attr("value"));
    }
  }
  std::string action = ResolveUrl(state.url, form->Attr("action"));
  // A document without a hook, such as one parsed directly from bytes, has nowhere to send the
  // form.
  if (!state.navigate) return;
  if (AsciiLower(form->Attr("method")) == "post") {
    // A post keeps the query of the action address and carries the fields in the body.
    state.navigate(action, data, true);
    return;
  }
  // For other methods the fields replace the query and fragment: "/find?x=1#top" with "q=a"
  // becomes "/find?q=a". A form with no fields still gets the question mark.
  action = action.substr(0, action.find_first_of("?#"));
  state.navigate(action + "?" + data, "", false);
}

// Document order matters here: the position of an element in this list is its index into the
// state's frames.
std::vector<Node*> FrameElements(const Tree& tree) {
  std::vector<Node*> frames;
  WalkDescendants(tree.Root(), [&](const Node* node) {
    if (node->Is("frame") || node->Is("iframe")) frames.push_back(const_cast<Node*>(node));
    return true;
  });
  return frames;
}

std::shared_ptr<DocumentState> EmptyDocumentState(const std::string& url, const std::string& ready_state) {
  auto state = std::make_shared<DocumentState>();
  // Even a blank document needs a tree, because the document object reads it without a check.
  state->tree = ParseDocument("");
  state->url = url;
  state->ready_state = ready_state;
  state->last_modified = NowAsDocumentDate();
  return state;
}

std::shared_ptr<DocumentState> LoadDocumentState(std::string_view bytes, const HttpFacts& facts) {
  return LoadDocumentState(DecodePage(bytes, facts.content_type), facts);
}

std::shared_ptr<DocumentState> LoadDocumentState(DecodedPage page, const HttpFacts& facts) {
  auto state = std::make_shared<DocumentState>();
  state->tree = ParseDocument(page.utf8);
  state->charset = page.charset;
  state->url = facts.url;
  state->last_modified = DocumentDate(facts.last_modified);
  for (const std::string& cookie : facts.set_cookies) StoreCookie(*state, cookie);
  state->frames.assign(state->tree->ParsedFrameCount(), nullptr);
  for (auto& frame : state->frames) frame = EmptyDocumentState("about:blank", "complete");
  return state;
}

AutomationObject MakeDocumentObject(std::shared_ptr<DocumentState> state) {
  // Turning null away here lets DocumentObject use its state unchecked.
  if (state == nullptr) return {};
  return AutomationObject::Adopt(new DocumentObject(std::move(state)));
}

// Builds a document without a load: it has no cookies and no navigate hook, and its modification
// date is the current time.
AutomationObject ParseHtmlDocument(std::string_view bytes, const std::string& url, const std::string& content_type) {
  HttpFacts facts;
  facts.url = url;
  facts.content_type = content_type;
  return MakeDocumentObject(LoadDocumentState(bytes, facts));
}

std::shared_ptr<DocumentState> DocumentStateOf(const AutomationObject& document) {
  // Null results both for an empty object and for one of another class, such as a window, so
  // callers must test it.
  auto* object = dynamic_cast<DocumentObject*>(document.Get());
  return object == nullptr ? nullptr : object->State();
}

// The document must not be null, since the window reads its address and frames without a check.
// The parent reference is the owner of the frame element, not of the window's own document.
AutomationObject MakeWindowObject(std::shared_ptr<DocumentState> document, const NodeRef& parent,
                                  Node* frame_element) {
  return AutomationObject::Adopt(new WindowObject(std::move(document), parent, frame_element));
}

AutomationObject MakeFramesObject(std::shared_ptr<DocumentState> document) {
  return AutomationObject::Adopt(new FramesObject(std::move(document)));
}

AutomationObject MakeSelectionObject(std::shared_ptr<DocumentState> document) {
  return AutomationObject::Adopt(new SelectionObject(std::move(document)));
}

}  // namespace browser

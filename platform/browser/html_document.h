// The HTML document object model reached by member name: documents, element collections,
// elements, frames and windows, the selection and its text range. Strings cross as UTF-16
// (AutomationValue) and so leave the model as GBK texts at ToText().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/dom.h"
#include "platform/browser/page_charset.h"
#include "platform/ole/automation.h"

namespace browser {

struct DocumentState;

// Where a window's navigation goes (the browser control that shows the document). A form
// sent with POST passes its body; a GET passes an empty body and post = false.
using NavigateHook = std::function<void(const std::string& url, const std::string& body, bool post)>;

struct HttpFacts {
  std::string url;           // the final address of the page
  std::string content_type;  // the Content-Type header's value
  std::string last_modified; // the Last-Modified header's value
  std::vector<std::string> set_cookies;
};

// One document: its tree and what the page load told about it. Shared by the document
// object and every element object taken from it, so elements outlive a navigation.
struct DocumentState {
  std::shared_ptr<Tree> tree = std::make_shared<Tree>();
  std::string url;
  std::string charset = "gb2312";
  std::string last_modified;  // as the document reports it, "MM/DD/YYYY HH:MM:SS"
  std::string referrer;
  std::string ready_state = "complete";
  std::vector<std::pair<std::string, std::string>> cookies;
  // Documents of the FRAME and IFRAME elements, in document order; missing ones are empty.
  std::vector<std::shared_ptr<DocumentState>> frames;
  NavigateHook navigate;
  // document.write after the page is complete starts a new document from what is written.
  bool open_for_write = false;
  std::string written;
  std::size_t paste_position = 0;  // where the next pasteHTML of an empty selection goes
};

// Builds a document from page bytes as a page load gives them.
std::shared_ptr<DocumentState> LoadDocumentState(std::string_view bytes, const HttpFacts& facts);
// The same from the page already decoded (so that its bytes can go before the parse).
std::shared_ptr<DocumentState> LoadDocumentState(DecodedPage page, const HttpFacts& facts);
// An empty document (what the control holds while loading or after a failed load).
std::shared_ptr<DocumentState> EmptyDocumentState(const std::string& url, const std::string& ready_state);

AutomationObject MakeDocumentObject(std::shared_ptr<DocumentState> state);
// Convenience for tests and tools: a complete document parsed from GBK or UTF-8 bytes.
AutomationObject ParseHtmlDocument(std::string_view bytes, const std::string& url = {},
                                   const std::string& content_type = {});

// The document state behind a document object of this layer, or null.
std::shared_ptr<DocumentState> DocumentStateOf(const AutomationObject& document);

// Joins a relative reference to a base address ("/a", "b.htm", "?q", "//host/x", "http://...").
std::string ResolveUrl(const std::string& base, const std::string& reference);
// The host of an address, without port ("" when there is none).
std::string UrlHost(const std::string& url);

}  // namespace browser

// Fetching a page and its frames into a document, on the loading thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/browser/html_document.h"

namespace browser {

struct PageRequest {
  std::string url;   // as given: GBK bytes
  std::string body;  // sent with POST when post is set
  bool post = false;
};

// The frames of a page share one deadline: a dead frame host cannot hold the page longer.
constexpr long kFramesDeadlineMs = 10000;

// Loads the page and hands its document to `parsed` as soon as it is parsed (never fails: a
// load that gets no usable reply gives an empty document for the URL). Then loads the page's
// frames, all at once, and gives their documents in the order of the document's frames list
// (empty documents for those that failed). `parsed` gets the one reference the loader keeps
// no hold on: the loader reads nothing of that document afterwards. Setting `cancel` ends the
// transfers at once; the documents are then empty.
std::vector<std::shared_ptr<DocumentState>> LoadPage(
    const PageRequest& request, const std::atomic<bool>& cancel,
    const std::function<void(std::shared_ptr<DocumentState>)>& parsed);

// Pieces of a reply's header block (lines of "Name: value", CR LF each).
std::string HeaderValue(const std::string& raw_headers, std::string_view name);
std::vector<std::string> HeaderValues(const std::string& raw_headers, std::string_view name);

}  // namespace browser

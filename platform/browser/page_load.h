// Fetching a page and its frames into a document, on the loading thread.
#pragma once

#include <memory>
#include <string>

#include "platform/browser/html_document.h"

namespace browser {

struct PageRequest {
  std::string url;   // as given: GBK bytes
  std::string body;  // sent with POST when post is set
  bool post = false;
};

// Never fails: a load that gets no usable reply gives an empty document for the URL.
std::shared_ptr<DocumentState> LoadPage(const PageRequest& request);

// Pieces of a reply's header block (lines of "Name: value", CR LF each).
std::string HeaderValue(const std::string& raw_headers, std::string_view name);
std::vector<std::string> HeaderValues(const std::string& raw_headers, std::string_view name);

}  // namespace browser

#include "platform/browser/page_load.h"

#include <malloc.h>

#include <thread>

#include "platform/browser/html_objects.h"
#include "platform/net/net.h"
#include "platform/win32/codepage.h"

namespace browser {

namespace {

// Frames of a page are loaded one level deep and only so many.
constexpr std::size_t kMaxFrames = 16;

struct Fetched {
  bool ok = false;
  ByteSet body;
  HttpFacts facts;
};

Fetched Fetch(const PageRequest& request, const std::atomic<bool>& cancel, long total_ms) {
  net::HttpExchange exchange;
  exchange.method = request.post ? "POST" : "GET";
  exchange.url = request.url;
  exchange.cancel = &cancel;
  exchange.total_ms = total_ms;
  if (request.post) {
    exchange.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    exchange.body = request.body;
    exchange.send_body = true;
  }
  Fetched fetched;
  // Set before the early returns, because Load gives the empty document this address when the
  // fetch fails.
  fetched.facts.url = codepage::GbkToUtf8(request.url);
  if (cancel) return fetched;
  net::HttpExchangeReply reply = net::SendHttpExchange(exchange);
  // cancel is read again so that a reply that came in during a cancel is dropped.
  if (!reply.received || reply.status >= 400 || cancel) return fetched;
  fetched.ok = true;
  fetched.body = std::move(reply.body);
  fetched.facts.content_type = HeaderValue(reply.raw_headers, "Content-Type");
  fetched.facts.last_modified = HeaderValue(reply.raw_headers, "Last-Modified");
  fetched.facts.set_cookies = HeaderValues(reply.raw_headers, "Set-Cookie");
  return fetched;
}

// Pages from this size on leave enough parser scratch behind to be worth handing back.
constexpr std::size_t kTrimAfterBytes = 256u << 10;

std::shared_ptr<DocumentState> Load(const PageRequest& request, const std::atomic<bool>& cancel, long total_ms = 0) {
  Fetched fetched = Fetch(request, cancel, total_ms);
  if (!fetched.ok) return EmptyDocumentState(fetched.facts.url, "complete");
  std::string_view bytes(reinterpret_cast<const char*>(fetched.body.data()), fetched.body.size());
  DecodedPage page = DecodePage(bytes, fetched.facts.content_type);
  const std::size_t size = fetched.body.size();
  fetched.body = ByteSet();  // the decoded text is all the parse needs
  // What the transfer left behind goes back before the parse, whose memory is its own.
  if (size >= kTrimAfterBytes) malloc_trim(0);
  std::shared_ptr<DocumentState> document = LoadDocumentState(std::move(page), fetched.facts);
  // The decoded text and the conversion's scratch are freed by now; the allocator would keep
  // them for this thread, so they go back to the system.
  if (size >= kTrimAfterBytes) malloc_trim(0);
  return document;
}

// A big page comes and goes in blocks of megabytes (the reply, its decoded text, the markup and
// text read out of the document): mapped each on its own, they go back to the system when freed,
// rather than staying with the allocator after the lookup. Set once, at the first load.
void MapLargeBlocks() {
  static const bool set = mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0;
  (void)set;
}

bool IsFetchable(const std::string& url) {
  std::string lower = AsciiLower(url.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

}  // namespace

std::vector<std::shared_ptr<DocumentState>> LoadPage(
    const PageRequest& request, const std::atomic<bool>& cancel,
    const std::function<void(std::shared_ptr<DocumentState>)>& parsed) {
  MapLargeBlocks();
  std::shared_ptr<DocumentState> page = Load(request, cancel);
  // What the frames need is read before the document leaves this thread.
  std::vector<std::shared_ptr<DocumentState>> frames = page->frames;
  std::vector<std::string> frame_urls(frames.size());
  std::vector<Node*> frame_elements = FrameElements(*page->tree);
  for (std::size_t i = 0; i < frame_elements.size() && i < kMaxFrames && i < frames.size(); ++i) {
    std::string src = frame_elements[i]->Attr("src");
    if (src.empty()) continue;
    std::string url = ResolveUrl(page->url, src);
    if (IsFetchable(url)) frame_urls[i] = url;
  }
  std::string referrer = page->url;
  page->ready_state = "interactive";
  parsed(std::move(page));

  std::vector<std::thread> loaders;
  for (std::size_t i = 0; i < frame_urls.size(); ++i) {
    if (frame_urls[i].empty()) continue;
    loaders.emplace_back([&, i] {
      PageRequest frame_request;
      frame_request.url = codepage::Utf8ToGbk(frame_urls[i]);
      frames[i] = Load(frame_request, cancel, kFramesDeadlineMs);
      frames[i]->referrer = referrer;
    });
  }
  for (std::thread& loader : loaders) loader.join();
  return frames;
}

std::vector<std::string> HeaderValues(const std::string& raw_headers, std::string_view name) {
  std::vector<std::string> values;
  // The colon is part of the match, so a longer header name with the same start does not count.
  std::string wanted = AsciiLower(name) + ":";
  std::size_t start = 0;
  while (start < raw_headers.size()) {
    std::size_t end = raw_headers.find('\n', start);
    if (end == std::string::npos) end = raw_headers.size();
    std::string line = raw_headers.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (AsciiLower(line.substr(0, wanted.size())) == wanted) {
      std::string value = line.substr(wanted.size());
      std::size_t first = value.find_first_not_of(" \t");
      values.push_back(first == std::string::npos ? "" : value.substr(first));
    }
    start = end + 1;
  }
  return values;
}

std::string HeaderValue(const std::string& raw_headers, std::string_view name) {
  std::vector<std::string> values = HeaderValues(raw_headers, name);
  // When a name is repeated, the last value wins.
  return values.empty() ? std::string() : values.back();
}

}  // namespace browser

#include "platform/net/http_core.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string LineName(const std::string& line) {
  const std::size_t colon = line.find(':');
  return colon == std::string::npos ? std::string() : line.substr(0, colon);
}

bool HasHeader(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines)
    if (EqualIgnoringCase(LineName(line), name)) return true;
  return false;
}

// curl drops "Name:" lines; "Name;" is how it sends a header with an empty value.
std::string CurlHeaderLine(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (line.find_first_not_of(" \t", colon + 1) != std::string::npos) return line;
  return line.substr(0, colon) + ";";
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Every line the caller gave, then blank removals of what curl would add on its own.
Slist BuildHeaderList(const HttpCoreRequest& request) {
  curl_slist* list = nullptr;
  auto append = [&list](const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown != nullptr) list = grown;
  };
  for (const std::string& line : request.header_lines) {
    if (LineName(line).empty()) continue;
    append(CurlHeaderLine(line));
  }
  for (const char* added_by_curl : {"Accept", "Expect", "Content-Type", "Proxy-Connection"})
    if (!HasHeader(request.header_lines, added_by_curl)) append(std::string(added_by_curl) + ":");
  return Slist(list);
}

struct Transfer {
  const HttpCoreRequest* request = nullptr;
  HttpCoreReply reply;
  bool over_cap = false;
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_down = 0, last_up = 0;
};

size_t OnBody(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const size_t bytes = size * count;
  if (transfer->reply.body.size() + bytes > transfer->request->body_cap) {
    transfer->over_cap = true;
    return 0;
  }
  transfer->reply.body.insert(transfer->reply.body.end(), data, data + bytes);
  return bytes;
}

// A new status line starts a new reply (an interim 100, a redirect): keep only the last.
size_t OnHeader(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const size_t bytes = size * count;
  const std::string line(data, bytes);
  if (line.rfind("HTTP/", 0) == 0) {
    transfer->reply.raw_headers.clear();
    transfer->reply.body.clear();
    const std::size_t code_start = line.find(' ');
    const std::size_t text_start = code_start == std::string::npos ? std::string::npos : line.find(' ', code_start + 1);
    std::string text = text_start == std::string::npos ? std::string() : line.substr(text_start + 1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    transfer->reply.status_text = text;
  }
  if (transfer->reply.raw_headers.size() + bytes > 1024 * 1024) return 0;
  transfer->reply.raw_headers += line;
  return bytes;
}

int OnProgress(void* context, curl_off_t, curl_off_t down, curl_off_t up_total, curl_off_t up) {
  auto* transfer = static_cast<Transfer*>(context);
  const Clock::time_point now = Clock::now();
  if (down != transfer->last_down || up != transfer->last_up) {
    transfer->last_down = down;
    transfer->last_up = up;
    transfer->last_activity = now;
    return 0;
  }
  const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->last_activity);
  const HttpTimeouts& timeouts = transfer->request->timeouts;
  const long allowed_ms = up < up_total ? timeouts.send_idle_ms : timeouts.idle_ms;
  return idle.count() > allowed_ms ? 1 : 0;
}

void SetMethodAndBody(CURL* easy, const HttpCoreRequest& request) {
  if (request.send_body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    return;
  }
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  if (request.method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  if (request.method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
}

void SetConnection(CURL* easy, const HttpCoreRequest& request, const std::string& proxy_url) {
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // Only the web: a URL cannot make the layer read files or speak other protocols.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy_url.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.timeouts.connect_ms);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.timeouts.total_ms);
  if (!request.user_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str());
}

}  // namespace

HttpCoreReply PerformHttp(const HttpCoreRequest& request) {
  InitialiseCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return HttpCoreReply();
  Transfer transfer;
  transfer.request = &request;
  const std::string proxy_url = request.proxy.empty() ? std::string() : "http://" + request.proxy;
  Slist headers = BuildHeaderList(request);

  SetConnection(easy.get(), request, proxy_url);
  SetMethodAndBody(easy.get(), request);
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &transfer);

  const CURLcode result = curl_easy_perform(easy.get());
  if (result != CURLE_OK || transfer.over_cap) return HttpCoreReply();
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &transfer.reply.status);
  transfer.reply.received = true;
  return std::move(transfer.reply);
}

std::string HeaderValue(const std::string& raw_headers, const std::string& name) {
  std::size_t start = 0;
  while (start < raw_headers.size()) {
    std::size_t end = raw_headers.find("\r\n", start);
    if (end == std::string::npos) end = raw_headers.size();
    const std::string line = raw_headers.substr(start, end - start);
    if (EqualIgnoringCase(LineName(line), name)) {
      const std::size_t value = line.find_first_not_of(" \t", line.find(':') + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
    start = end + 2;
  }
  return std::string();
}

}  // namespace net

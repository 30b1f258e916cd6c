/*
 * Performs one HTTP exchange over WinINet and splits the URL for it with plain text searches.
 * HttpRequest opens a session, a connection and a request in that order, fills in the headers the
 * caller left out, sends, and reads the body before it closes the handles. A failure while opening
 * closes what is already open and gives the empty text. The call returns only when the exchange is
 * over, yet pending messages are processed between reads, so event handlers can run in the
 * meantime.
 */
#include "app/http_request.h"

#include <vector>

#include "platform/net/wininet.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text.h"

namespace {

const char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
const char kAcceptLine[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
constexpr DWORD kTimeoutMs = 18000;
constexpr DWORD kReadPiece = 512;
constexpr DWORD kRawHeaderBuffer = 1024;

bool HasHttpScheme(const Text& url) { return TextLower(TextLeft(url, 7)) == "http://"; }

// The host with its port, as the URL writes it.
Text HostAndPort(const Text& url) {
  if (HasHttpScheme(url)) {
    const int slash = TextFind(url, "/", 8);
    return slash != -1 ? TextMid(url, 8, slash - 8) : TextMid(url, 8, TextLength(url));
  }
  const int slash = TextFind(url, "/");
  return slash != -1 ? TextLeft(url, slash - 1) : url;
}

// The markers end in a colon and a blank, so a caller's "Accept-Language: " line does not pass for
// "Accept: ".
void AppendWhenAbsent(Text& headers, const Text& marker, const Text& line) {
  if (TextFind(headers, marker, 1, true) == -1) headers += line;
}

void SetTimeouts(HINTERNET request) {
  DWORD timeout = kTimeoutMs;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT,
                       INTERNET_OPTION_CONTROL_SEND_TIMEOUT})
    InternetSetOptionA(request, option, &timeout, sizeof(timeout));
}

void Send(HINTERNET request, const Text& method, Text headers, const Text& body) {
  // A POST with an empty body also goes out here, without the two content headers.
  if (method == "GET" || body.empty()) {
    HttpSendRequestA(request, headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0);
    return;
  }
  headers += "Content-Type: application/x-www-form-urlencoded\r\n";
  headers += "Content-Length: " + IntToText(static_cast<std::int64_t>(body.size())) + "\r\n";
  // HttpSendRequestA takes a pointer to non-const data, hence a copy of the body.
  Text optional = body;
  HttpSendRequestA(request, headers.c_str(), static_cast<DWORD>(headers.size()), optional.data(),
                   static_cast<DWORD>(optional.size()));
}

Text ReadBody(HINTERNET request) {
  Text body;
  while (true) {
    ProcessPendingMessages();
    std::vector<char> buffer(kReadPiece);
    DWORD read = 0;
    // A successful read of 0 bytes marks the end. A failed read stops the loop too, and what has
    // arrived so far is returned.
    if (!InternetReadFile(request, buffer.data(), kReadPiece, &read) || read == 0) break;
    body.append(buffer.data(), read);
  }
  return body;
}

// Headers that do not fit the buffer give the empty text rather than a buffer of blanks.
Text RawHeaders(HINTERNET request) {
  std::vector<char> buffer(kRawHeaderBuffer, ' ');
  DWORD length = kRawHeaderBuffer;
  if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr)) return Text();
  Text text(buffer.data(), buffer.size());
  // The buffer was filled with blanks, so the text is cut at the zero that ends the headers.
  const std::size_t zero = text.find('\0');
  return zero == Text::npos ? text : text.substr(0, zero);
}

}  // namespace

Text HttpRequest(const Text& url, OptionalArg<Text> method, OptionalArg<Text> proxy, OptionalArg<Text> headers,
                 OptionalArg<Text> body, Text* raw_headers) {
  const Text proxy_list = "http=" + proxy.value;
  HINTERNET open = proxy.given ? InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PROXY, proxy_list.c_str(), "", 0)
                               : InternetOpenA(kAgent, INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  if (open == nullptr) return Text();

  // A port the URL cannot mean is refused here instead of wrapping round to another one.
  const int port = UrlPort(url);
  // INTERNET_PORT has 16 bits: without the range test, port 65616 would turn into 65616 - 65536 =
  // 80.
  HINTERNET connection =
      port >= 0 && port <= 65535
          ? InternetConnectA(open, UrlHost(url).c_str(), static_cast<INTERNET_PORT>(port), "", "",
                             INTERNET_SERVICE_HTTP, 0, 0)
          : nullptr;
  if (connection == nullptr) {
    InternetCloseHandle(open);
    return Text();
  }

  // Only POST, in whatever letter case, is taken over; an absent or different method becomes GET.
  const Text verb = TextUpper(method.value) == "POST" ? method.value : Text("GET");
  HINTERNET request = HttpOpenRequestA(connection, verb.c_str(), UrlPath(url).c_str(), "HTTP/1.1", "", nullptr,
                                       INTERNET_FLAG_RELOAD, 0);
  if (request == nullptr) {
    InternetCloseHandle(open);
    InternetCloseHandle(connection);
    return Text();
  }
  SetTimeouts(request);

  // The default lines are appended directly behind the caller's headers, so these must be empty or
  // end in CR LF.
  Text request_headers = headers.value;
  AppendWhenAbsent(request_headers, "Accept: ", kAcceptLine);
  AppendWhenAbsent(request_headers, "Referer: ", "Referer: " + url + "\r\n");
  AppendWhenAbsent(request_headers, "Accept-Language: ", "Accept-Language: zh-cn\r\n");
  Send(request, verb, request_headers, body.value);

  const Text reply_body = ReadBody(request);
  // The headers are queried through the request handle, so this must come before the handles are
  // closed.
  if (raw_headers != nullptr) *raw_headers = RawHeaders(request);

  InternetCloseHandle(open);
  InternetCloseHandle(connection);
  InternetCloseHandle(request);
  return reply_body;
}

Text UrlHost(const Text& url) {
  Text host = HostAndPort(url);
  const int colon = TextFind(host, ":");
  if (colon != -1) host = TextLeft(host, colon - 1);
  return TextLower(host);
}

int UrlPort(const Text& url) {
  const Text host = HostAndPort(url);
  const int colon = TextFind(host, ":");
  const Text port_text = colon != -1 ? TextMid(host, colon + 1, TextLength(host)) : Text("80");
  const std::int64_t port = TextToInt64(port_text);
  // Narrowing 4294967376 to 32 bits would give 80; clamped instead, it stays outside the range
  // that HttpRequest accepts.
  if (port > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (port < -0x7FFFFFFF) return -0x7FFFFFFF;
  return static_cast<int>(port);
}

// The host is sought after the scheme: a short host such as "h" also occurs in "http".
Text UrlPath(const Text& url) {
  const int host_search_start = HasHttpScheme(url) ? 8 : 1;
  const int host_at = TextFind(url, UrlHost(url), host_search_start, true);
  const int slash = TextFind(url, "/", host_at == -1 ? host_search_start : host_at);
  return slash != -1 ? TextMid(url, slash, TextLength(url)) : Text("/");
}

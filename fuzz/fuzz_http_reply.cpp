// Replies as a broken or hostile server may send them, through every way the program
// reads HTTP: the whole-URL GET, WinINet read 512 bytes at a time, and the XMLHTTP
// transport. A loopback server of raw sockets sends the input as the reply and closes.
#include <sys/socket.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/net/net.h"
#include "platform/net/wininet.h"
#include "tests/support/raw_server.h"

namespace {

// The reply the server sends next; the fuzzer's thread sets it, the server's reads it.
struct CurrentReply {
  std::mutex lock;
  std::string bytes;
};

CurrentReply& Current() {
  static CurrentReply* current = new CurrentReply();
  return *current;
}

test_support::RawServer& Server() {
  // Lives as long as the process: libFuzzer ends it with exit().
  static auto* server = new test_support::RawServer([](test_support::RawServer&, int connection, const std::string&) {
    std::string reply;
    {
      std::lock_guard<std::mutex> guard(Current().lock);
      reply = Current().bytes;
    }
    test_support::RawServer::WriteAll(connection, reply);
    shutdown(connection, SHUT_WR);
  });
  return *server;
}

// Redirects stay on the loopback server: a Location that could name another host
// becomes a path, so the fuzzer never sends a request elsewhere.
std::string KeepRedirectsHome(std::string reply) {
  const std::size_t head_end = reply.find("\r\n\r\n");
  const std::size_t limit = head_end == std::string::npos ? reply.size() : head_end;
  for (std::size_t line = 0; line < limit;) {
    std::size_t end = reply.find('\n', line);
    if (end == std::string::npos || end > limit) end = limit;
    std::string lower = reply.substr(line, 9);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == "location:") {
      const std::string value = reply.substr(line + 9, end - line - 9);
      if (value.find_first_of(":\\") != std::string::npos || value.find("//") != std::string::npos) {
        reply.replace(line + 9, end - line - 9, " /r\r");
        return KeepRedirectsHome(reply);
      }
    }
    line = end + 1;
  }
  return reply;
}

void ThroughWinInet(int port, bool post) {
  HINTERNET open = InternetOpenA("Fuzz/1.0", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection =
      InternetConnectA(open, "127.0.0.1", static_cast<INTERNET_PORT>(port), "", "", INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request =
      HttpOpenRequestA(connection, post ? "POST" : "GET", "/card.php", "HTTP/1.1", "", nullptr, INTERNET_FLAG_RELOAD, 0);
  DWORD time_out = 2000;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT,
                       INTERNET_OPTION_CONTROL_SEND_TIMEOUT})
    InternetSetOptionA(request, option, &time_out, sizeof(time_out));
  const std::string headers = post ? "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 5\r\n" : "";
  std::string body = "idc=1";
  HttpSendRequestA(request, headers.c_str(), static_cast<DWORD>(headers.size()), post ? body.data() : nullptr,
                   post ? 5 : 0);
  char buffer[512];
  DWORD read = 0;
  while (InternetReadFile(request, buffer, sizeof(buffer), &read) && read > 0) {
  }
  char raw[1024];
  DWORD raw_length = sizeof(raw);
  HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, raw, &raw_length, nullptr);
  DWORD status = 0, status_length = sizeof(status);
  HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &status_length, nullptr);
  InternetCloseHandle(open);
  InternetCloseHandle(connection);
  InternetCloseHandle(request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const int path = input.Number(4);
  test_support::RawServer& server = Server();
  server.ForgetRequests();  // one server for the whole run: keep its memory flat
  {
    std::lock_guard<std::mutex> guard(Current().lock);
    Current().bytes = KeepRedirectsHome(input.Rest());
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/tvl/bb.txt";
  switch (path) {
    case 0: HttpGetWhole(url); break;
    case 1: ThroughWinInet(server.Port(), false); break;
    case 2: ThroughWinInet(server.Port(), true); break;
    default: {
      net::HttpExchange exchange;
      exchange.method = "POST";
      exchange.url = url;
      exchange.headers = {{"Referer", ""}, {"Content-Type", "application/x-www-form-urlencoded"}};
      exchange.body = "ip=1";
      exchange.send_body = true;
      net::SendHttpExchange(exchange);
    }
  }
  return 0;
}

/*
 * Offers a synchronous HTTP request as an automation object driven by member name. Open starts an
 * exchange, SetRequestHeader adds to it, and Send passes it to net::SendHttpExchange and keeps the
 * reply, which the response members then read. ready_ enforces that order: headers and Send need
 * kOpened, and reply data is given out only at kCompleted. Each Open or abort discards the
 * previous request and reply.
 */
#include "platform/ole/xmlhttp_object.h"

#include "platform/net/http_core.h"
#include "platform/net/net.h"
#include "platform/ole/charset.h"

namespace ole {
namespace {

enum ReadyState { kUninitialised = 0, kOpened = 1, kCompleted = 4 };

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

class XmlHttp final : public Dispatch {
 public:
  bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>& args,
              AutomationValue& result) override {
    // No property can be set. Beyond this the kind is ignored, so methods and properties answer to
    // both Read and Call.
    if (kind == InvokeKind::PropertyPut) return false;
    if (member == "open") return Open(args);
    if (member == "setrequestheader") return SetRequestHeader(args);
    if (member == "send") return Send(args);
    if (member == "abort") {
      exchange_ = net::HttpExchange();
      reply_ = net::HttpExchangeReply();
      ready_ = kUninitialised;
      return true;
    }
    if (member == "getallresponseheaders") {
      // Before completion this succeeds with an empty string, whereas getresponseheader fails.
      result = AutomationValue::FromUtf8(ready_ == kCompleted ? reply_.raw_headers : std::string());
      return true;
    }
    if (member == "getresponseheader") {
      if (args.empty() || ready_ != kCompleted) return false;
      result = AutomationValue::FromUtf8(net::HeaderValue(reply_.raw_headers, args[0].ToUtf8()));
      return true;
    }
    return Get(member, result);
  }

 private:
  bool Get(std::string_view member, AutomationValue& result) const {
    if (member == "readystate") result = static_cast<int>(ready_);
    else if (member == "status") result = ready_ == kCompleted ? reply_.status : 0;
    else if (member == "statustext") result = AutomationValue::FromUtf8(ready_ == kCompleted ? reply_.status_text : "");
    else if (member == "responsebody") result = ready_ == kCompleted ? AutomationValue(reply_.body) : AutomationValue();
    else if (member == "responsetext") result = ready_ == kCompleted ? ResponseText() : AutomationValue();
    else return false;
    return true;
  }

  // Only synchronous use is offered: an asynchronous Open is refused.
  bool Open(std::vector<AutomationValue>& args) {
    if (args.size() < 2) return false;
    // Leaving the third argument out, or passing it empty, counts as synchronous.
    if (args.size() >= 3 && !args[2].IsEmpty() && args[2].ToBool()) return false;
    const std::string method = args[0].ToUtf8();
    const std::string url = args[1].ToUtf8();
    // A space separates the fields of an HTTP request line, so a method containing one would be
    // read as more than a method.
    if (method.empty() || HasLineBreak(method) || method.find(' ') != std::string::npos) return false;
    // Starting from a fresh exchange keeps headers and body of an earlier request out of this one.
    exchange_ = net::HttpExchange();
    exchange_.method = method;
    exchange_.url = url;
    reply_ = net::HttpExchangeReply();
    ready_ = kOpened;
    return true;
  }

  // A line break in a name or value would let a value write headers of its own.
  bool SetRequestHeader(std::vector<AutomationValue>& args) {
    if (ready_ != kOpened || args.size() < 2) return false;
    net::HttpHeader header{args[0].ToUtf8(), args[1].ToUtf8()};
    if (header.name.empty() || HasLineBreak(header.name) || HasLineBreak(header.value)) return false;
    exchange_.headers.push_back(header);
    return true;
  }

  bool Send(std::vector<AutomationValue>& args) {
    if (ready_ != kOpened) return false;
    if (!args.empty() && !args[0].IsEmpty()) {
      // A byte array is sent unchanged; any other kind is sent as its UTF-8 text. An empty result
      // counts as no body.
      exchange_.body = args[0].Kind() == ValueKind::Bytes ? BytesToText(args[0].ToBytes()) : args[0].ToUtf8();
      exchange_.send_body = !exchange_.body.empty();
    }
    reply_ = net::SendHttpExchange(exchange_);
    // Set whatever the reply holds, so callers judge the outcome by status. A second Send fails
    // until Open is called again.
    ready_ = kCompleted;
    return true;
  }

  // The body as text: UTF-8 unless the reply names another charset.
  AutomationValue ResponseText() const {
    const std::string body = BytesToText(reply_.body);
    std::string charset = "UTF-8";
    const std::string type = net::HeaderValue(reply_.raw_headers, "Content-Type");
    const std::size_t at = type.find("charset=");
    // In "text/html; charset=gb2312; x" the match is at 11, the value starts at 19 and the
    // semicolon at 25 gives a length of 6. With no delimiter the length comes from npos and is
    // still huge, so substr runs to the end.
    if (at != std::string::npos) charset = type.substr(at + 8, type.find_first_of("; ", at + 8) - (at + 8));
    // DecodeCharset would give empty text for an unknown name, so UTF-8 is used instead.
    if (!IsKnownCharset(charset)) charset = "UTF-8";
    return AutomationValue(DecodeCharset(body, charset));
  }

  net::HttpExchange exchange_;
  net::HttpExchangeReply reply_;
  ReadyState ready_ = kUninitialised;
};

}  // namespace

// Adopt takes the one reference a new object starts with, so the returned handle is its sole
// owner.
AutomationObject CreateXmlHttp() { return AutomationObject::Adopt(new XmlHttp); }

}  // namespace ole

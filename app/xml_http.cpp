/*
 * Drives COM objects by name to send a request and to decode bytes. A POST gets its headers from
 * OpenPost, while any other method goes out as a plain GET. The reply stays raw bytes, so a caller
 * that knows its character set can pass it on to DecodeBytes.
 */
#include "app/xml_http.h"

#include <vector>

#include "platform/ole/automation.h"
#include "platform/runtime/text.h"

namespace {

AutomationObject OpenPost(const Text& url, const Text& referer) {
  AutomationObject request = CreateAutomationObject("Microsoft.XMLHTTP");
  // The last argument, false, makes the request synchronous: Send returns once the reply is in, so
  // ResponseBody can be read straight after it. Headers can be set only after Open.
  request.Call("Open", {AutomationValue("POST"), AutomationValue(url), AutomationValue(false)});
  request.Call("SetRequestHeader", {AutomationValue("Accept"), AutomationValue("*/*")});
  request.Call("SetRequestHeader", {AutomationValue("Referer"), AutomationValue(referer)});
  request.Call("SetRequestHeader", {AutomationValue("Accept-Languge"), AutomationValue("zh-CN")});
  request.Call("SetRequestHeader",
               {AutomationValue("Content-Type"), AutomationValue("application/x-www-form-urlencoded")});
  return request;
}

}  // namespace

Text XmlHttpRequest(const Text& url, OptionalArg<Text> method, OptionalArg<Text> referer, OptionalArg<Text> body) {
  AutomationObject request;
  // Compared in upper case, so "post" matches too. In the other branch referer and body are not
  // used.
  if (TextUpper(method.value) == "POST") {
    request = OpenPost(url, referer.value);
    request.Call("Send", {AutomationValue(body.value)});
  } else {
    request = CreateAutomationObject("MSXML2.XMLHTTP");
    request.Call("Open", {AutomationValue("GET"), AutomationValue(url), AutomationValue(false)});
    request.Call("Send");
  }
  AutomationValue response = request.Read("ResponseBody");
  const ByteSet reply = response.ToBytes();
  response.Clear();
  request.Release();
  return BytesToText(reply);
}

Text DecodeBytes(OptionalArg<ByteSet> bytes, OptionalArg<Text> charset) {
  AutomationObject stream = CreateAutomationObject("adodb.stream");
  stream.Write("Type", 1);
  stream.Write("Mode", 3);
  stream.Call("Open");
  std::vector<AutomationValue> written{AutomationValue(bytes.value)};
  stream.CallByRef("Write", written);
  // A stream's Type may change only at position 0, so the rewind comes before the switch from
  // binary (1) to text (2), and ReadText then starts at the first byte.
  stream.Write("Position", 0);
  stream.Write("Type", 2);
  stream.Write("Charset", AutomationValue(charset.value));
  const Text text = stream.Call("ReadText").ToText();
  stream.Call("Close");
  stream.Release();
  written[0].Clear();
  return text;
}

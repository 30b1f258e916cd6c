// One synchronous HTTP request through the Internet client interface, with the
// browser-like default headers, and the three routines that split its URL.
#pragma once

#include "platform/runtime/types.h"

// The body of the reply; the empty text when the session, connection or request cannot
// be opened. Only the given-flags of proxy and raw_headers are looked at; raw_headers,
// when given, receives the reply's status line and headers, CRLF each.
Text HttpRequest(const Text& url, OptionalArg<Text> method = {}, OptionalArg<Text> proxy = {},
                 OptionalArg<Text> headers = {}, OptionalArg<Text> body = {}, Text* raw_headers = nullptr);

Text UrlHost(const Text& url);  // lower-cased, without the port
int UrlPort(const Text& url);   // 80 when the URL names none
Text UrlPath(const Text& url);  // from the first "/" after the host, query included; "/" when none

// A synchronous request through an XMLHTTP object, and bytes decoded from a named
// character set through a stream object; both reached by ProgID.
#pragma once

#include "platform/runtime/types.h"

// The reply body, bytes unchanged; the empty text when no reply arrives.
Text XmlHttpRequest(const Text& url, OptionalArg<Text> method = {}, OptionalArg<Text> referer = {},
                    OptionalArg<Text> body = {});

// The bytes read as text in charset and given in GBK ('?' where GBK has no character).
Text DecodeBytes(OptionalArg<ByteSet> bytes = {}, OptionalArg<Text> charset = {});

// Turning the bytes of a page into UTF-8 text for the parser.
#pragma once

#include <string>
#include <string_view>

namespace browser {

struct DecodedPage {
  std::string utf8;
  std::string charset;  // lower-case name as the document reports it ("gb2312", "utf-8", ...)
};

// The charset comes from a byte-order mark, else the HTTP Content-Type, else a <meta> in the
// first 1024 bytes, else GBK (reported as "gb2312"). Bytes invalid in it become U+FFFD.
DecodedPage DecodePage(std::string_view bytes, std::string_view content_type);

// The charset named in a Content-Type value or a <meta> tag's text; empty when none.
std::string CharsetParameter(std::string_view text);

}  // namespace browser

/*
 * Turns a page's raw bytes into UTF-8 and reports a charset name with it. A byte order mark
 * decides first, then the charset in the content type, then one in a META tag, and GBK is the
 * default. Names from the last two sources pass through CharsetParameter, which lower-cases them,
 * so the name comparisons here expect lower case.
 */
#include "platform/browser/page_charset.h"

#include "platform/browser/dom.h"
#include "platform/win32/codepage.h"

namespace browser {

namespace {

bool IsCharsetChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':';
}

// UTF-7 hides markup in plain letters ("+ADw-" is "<"), so no page is read as UTF-7.
bool IsUtf7(std::string_view name) {
  // Separators are dropped before a substring search, so "utf-7", "utf_7" and "x-utf-7" all match.
  std::string letters;
  for (char c : name)
    if (c != '-' && c != '_' && c != '.' && c != ':') letters += c;
  return letters.find("utf7") != std::string::npos;
}

bool IsGbkFamily(std::string_view name) {
  return name == "gbk" || name == "gb2312" || name == "gb_2312-80" || name == "x-gbk" || name == "cp936" ||
         name == "euc-cn" || name == "windows-936";
}

// Invalid UTF-8 sequences become U+FFFD so the parser only ever sees valid text.
std::string SanitizeUtf8(std::string_view bytes) {
  return codepage::Utf16ToUtf8(codepage::Utf8ToUtf16(bytes));
}

std::string MetaCharset(std::string_view bytes) {
  std::string head = AsciiLower(bytes.substr(0, 1024));
  // A META without a charset is passed over and the search goes on; a tag with no '>' within the
  // first 1024 bytes is read to the end of that piece.
  for (std::size_t meta = head.find("<meta"); meta != std::string::npos; meta = head.find("<meta", meta + 5)) {
    std::size_t end = head.find('>', meta);
    std::string charset = CharsetParameter(std::string_view(head).substr(meta, end == std::string::npos ? std::string::npos : end - meta));
    if (!charset.empty()) return charset;
  }
  return {};
}

}  // namespace

std::string CharsetParameter(std::string_view text) {
  std::string lower = AsciiLower(text);
  std::size_t at = lower.find("charset");
  if (at == std::string::npos) return {};
  at += 7;
  // For `text/html; charset="GBK"` this skips `="`, and the name ends at the closing quote, giving
  // "gbk".
  while (at < lower.size() && (lower[at] == ' ' || lower[at] == '=' || lower[at] == '"' || lower[at] == '\''))
    ++at;
  std::size_t end = at;
  while (end < lower.size() && IsCharsetChar(lower[end])) ++end;
  return lower.substr(at, end - at);
}

DecodedPage DecodePage(std::string_view bytes, std::string_view content_type) {
  DecodedPage page;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    page.charset = "utf-8";
    page.utf8 = SanitizeUtf8(bytes.substr(3));
    return page;
  }
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    page.charset = "unicode";
    std::string_view body = bytes.substr(2);
    const char* from = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
    // A failed conversion leaves the page empty; the GBK default is not tried after a byte order
    // mark.
    if (!codepage::Convert(from, "UTF-8", body, page.utf8)) page.utf8.clear();
    return page;
  }
  std::string charset = CharsetParameter(content_type);
  if (charset.empty()) charset = MetaCharset(bytes);
  if (charset.empty() || IsGbkFamily(charset)) {
    page.charset = charset.empty() ? "gb2312" : charset;
    page.utf8 = codepage::GbkToUtf8(bytes);
    return page;
  }
  // Set before converting, so the declared name stays even when the text ends up read as GBK.
  page.charset = charset;
  if (charset == "utf-8" || charset == "utf8") {
    page.utf8 = SanitizeUtf8(bytes);
    return page;
  }
  std::string converted;
  if (!IsUtf7(charset) && codepage::Convert(charset, "UTF-8", bytes, converted)) {
    page.utf8 = SanitizeUtf8(converted);
    return page;
  }
  // An unknown or broken charset: read the page as the default.
  page.utf8 = codepage::GbkToUtf8(bytes);
  return page;
}

}  // namespace browser

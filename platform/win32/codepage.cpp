#include "platform/win32/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

namespace {

// One descriptor per direction and thread: opening iconv is costly, and the
// browser's loader thread converts too.
struct DescriptorCache {
  std::map<std::pair<std::string, std::string>, iconv_t> open;
  ~DescriptorCache() {
    for (auto& entry : open)
      if (entry.second != reinterpret_cast<iconv_t>(-1)) iconv_close(entry.second);
  }
};

iconv_t Descriptor(const std::string& from, const std::string& to) {
  thread_local DescriptorCache cache;
  auto key = std::make_pair(from, to);
  auto it = cache.open.find(key);
  if (it != cache.open.end()) return it->second;
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  cache.open.emplace(key, cd);
  return cd;
}

std::string CanonicalName(std::string_view name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper == "GBK" || upper == "GB2312" || upper == "CP936" || upper == "936" || upper == "X-GBK")
    return "CP936";
  if (upper == "UTF8") return "UTF-8";
  if (upper == "UNICODE" || upper == "UTF-16") return "UTF-16LE";
  return upper;
}

// How many source bytes one unconvertible character takes, so that a valid character
// the target lacks becomes one replacement rather than one per byte.
std::size_t CharacterLength(const std::string& from, const char* in, std::size_t left) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  std::size_t length = 1;
  if (from == "UTF-8") {
    unsigned char lead = bytes[0];
    std::size_t expected = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    if (lead >= 0xF5) expected = 1;
    length = 1;
    while (length < expected && length < left && (bytes[length] & 0xC0) == 0x80) ++length;
    if (length != expected) length = 1;
  } else if (from == "UTF-16LE") {
    length = 2;
    if (left >= 4 && (bytes[1] & 0xFC) == 0xD8 && (bytes[3] & 0xFC) == 0xDC) length = 4;
  }
  return length < left ? length : left;
}

// Converts with a replacement on every error, so no input can stop the conversion.
bool ConvertLenient(const std::string& from, const std::string& to, std::string_view input,
                    std::string& output, std::string_view replacement_in_target) {
  output.clear();
  iconv_t cd = Descriptor(from, to);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  std::string buffer(4096, '\0');
  while (in_left > 0) {
    char* out = buffer.data();
    std::size_t out_left = buffer.size();
    std::size_t rc = iconv(cd, &in, &in_left, &out, &out_left);
    output.append(buffer.data(), buffer.size() - out_left);
    if (rc != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (cut off): replace one source unit and go on.
    output.append(replacement_in_target);
    std::size_t skip = CharacterLength(from, in, in_left);
    in += skip;
    in_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* out = buffer.data();
  std::size_t out_left = buffer.size();
  iconv(cd, nullptr, nullptr, &out, &out_left);
  output.append(buffer.data(), buffer.size() - out_left);
  return true;
}

std::string_view AsBytes(std::u16string_view s) {
  return {reinterpret_cast<const char*>(s.data()), s.size() * 2};
}

std::u16string FromBytes(const std::string& bytes) {
  std::u16string result(bytes.size() / 2, u'\0');
  std::memcpy(result.data(), bytes.data(), result.size() * 2);
  return result;
}

const std::string kUtf16Replacement("\xFD\xFF", 2);  // U+FFFD little-endian
const std::string kUtf8Replacement("\xEF\xBF\xBD");

}  // namespace

namespace codepage {

std::u16string GbkToUtf16(std::string_view gbk) {
  std::string out;
  ConvertLenient("CP936", "UTF-16LE", gbk, out, kUtf16Replacement);
  return FromBytes(out);
}

std::string Utf16ToGbk(std::u16string_view utf16) {
  std::string out;
  ConvertLenient("UTF-16LE", "CP936", AsBytes(utf16), out, "?");
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  ConvertLenient("CP936", "UTF-8", gbk, out, kUtf8Replacement);
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
  std::string out;
  ConvertLenient("UTF-8", "CP936", utf8, out, "?");
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::string out;
  ConvertLenient("UTF-8", "UTF-16LE", utf8, out, kUtf16Replacement);
  return FromBytes(out);
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  ConvertLenient("UTF-16LE", "UTF-8", AsBytes(utf16), out, kUtf8Replacement);
  return out;
}

bool Convert(std::string_view from_charset, std::string_view to_charset, std::string_view input,
             std::string& output) {
  std::string from = CanonicalName(from_charset);
  std::string to = CanonicalName(to_charset);
  std::string replacement = to == "UTF-16LE" ? kUtf16Replacement : to == "UTF-8" ? kUtf8Replacement : "?";
  return ConvertLenient(from, to, input, output, replacement);
}

}  // namespace codepage

namespace {
bool IsSupported(UINT code_page) {
  return code_page == CP_ACP || code_page == CP_OEMCP || code_page == CP_THREAD_ACP || code_page == 936 ||
         code_page == CP_UTF8;
}
}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD /*dwFlags*/, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  if (!IsSupported(CodePage) || lpMultiByteStr == nullptr || cchWideChar < 0) return 0;
  std::string_view input = cbMultiByte < 0 ? std::string_view(lpMultiByteStr, std::strlen(lpMultiByteStr) + 1)
                                           : std::string_view(lpMultiByteStr, static_cast<std::size_t>(cbMultiByte));
  std::u16string wide = CodePage == CP_UTF8 ? codepage::Utf8ToUtf16(input) : codepage::GbkToUtf16(input);
  if (cchWideChar == 0) return static_cast<int>(wide.size());
  if (lpWideCharStr == nullptr || wide.size() > static_cast<std::size_t>(cchWideChar)) return 0;
  std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
  return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD /*dwFlags*/, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR /*lpDefaultChar*/,
                               BOOL* lpUsedDefaultChar) {
  if (!IsSupported(CodePage) || lpWideCharStr == nullptr || cbMultiByte < 0) return 0;
  std::size_t length = 0;
  if (cchWideChar < 0) {
    while (lpWideCharStr[length] != 0) ++length;
    ++length;
  } else {
    length = static_cast<std::size_t>(cchWideChar);
  }
  std::u16string_view input(lpWideCharStr, length);
  std::string narrow = CodePage == CP_UTF8 ? codepage::Utf16ToUtf8(input) : codepage::Utf16ToGbk(input);
  if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = FALSE;
  if (cbMultiByte == 0) return static_cast<int>(narrow.size());
  if (lpMultiByteStr == nullptr || narrow.size() > static_cast<std::size_t>(cbMultiByte)) return 0;
  std::memcpy(lpMultiByteStr, narrow.data(), narrow.size());
  return static_cast<int>(narrow.size());
}

UINT WINAPI GetACP() { return 936; }
UINT WINAPI GetOEMCP() { return 936; }

#include "platform/win32/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

const std::string kUtf16Replacement("\xFD\xFF", 2);  // U+FFFD little-endian
const std::string kUtf8Replacement("\xEF\xBF\xBD");

// Code page 936 through two tables built once from iconv: every conversion is then a
// lookup per character, so text full of characters GBK lacks costs no more than any other.
struct Cp936Tables {
  std::vector<char16_t> to_unicode;  // index lead << 8 | trail (or the single byte); 0: none
  std::vector<std::uint16_t> to_gbk;  // index a UTF-16 unit; 0: none (U+0000 is handled apart)
};

// One pair alone; 0 when it is no character.
char16_t DecodePair(iconv_t cd, const char* bytes, std::size_t length) {
  char* in = const_cast<char*>(bytes);
  std::size_t in_left = length;
  char out[8];
  char* out_ptr = out;
  std::size_t out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) || in_left != 0 ||
      sizeof out - out_left != 2)
    return 0;
  return static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
}

// Every pair of one lead byte, converted in as few iconv calls as the row's gaps allow (one
// call a pair made start-up pay for 24,000 calls): a call stops at a pair that is no
// character, which maps to nothing, and the next call goes on after it.
void DecodeRow(iconv_t cd, unsigned lead, std::vector<char16_t>& to_unicode) {
  char pairs[2 * 190];
  unsigned trails[190];
  std::size_t count = 0;
  for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
    if (trail == 0x7F) continue;
    pairs[2 * count] = static_cast<char>(lead);
    pairs[2 * count + 1] = static_cast<char>(trail);
    trails[count++] = trail;
  }
  std::size_t next = 0;
  while (next < count) {
    char* begin = pairs + 2 * next;
    char* in = begin;
    std::size_t in_left = 2 * (count - next);
    char16_t out[190];
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool stopped = iconv(cd, &in, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1);
    const std::size_t consumed = static_cast<std::size_t>(in - begin);
    const std::size_t units = (sizeof out - out_left) / 2;
    if (consumed % 2 != 0 || units != consumed / 2) {
      // Not one unit a pair: the rest of the row one pair at a time.
      for (; next < count; ++next) to_unicode[lead << 8 | trails[next]] = DecodePair(cd, pairs + 2 * next, 2);
      return;
    }
    for (std::size_t i = 0; i < units; ++i) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(out) + 2 * i;  // UTF-16LE
      to_unicode[lead << 8 | trails[next + i]] = static_cast<char16_t>(bytes[0] | bytes[1] << 8);
    }
    next += units;
    if (stopped) to_unicode[lead << 8 | trails[next++]] = 0;
  }
}

const Cp936Tables& Tables() {
  // never destroyed: text converted at exit (a finaliser, a static destructor) still finds it
  static const Cp936Tables* tables = [] {
    auto* made = new Cp936Tables;
    Cp936Tables& t = *made;
    t.to_unicode.assign(65536, 0);
    t.to_gbk.assign(65536, 0);
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    for (unsigned byte = 1; byte < 0x80; ++byte) t.to_unicode[byte] = static_cast<char16_t>(byte);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char single = static_cast<char>(0x80);
      t.to_unicode[0x80] = DecodePair(cd, &single, 1);
      for (unsigned lead = 0x81; lead <= 0xFE; ++lead) DecodeRow(cd, lead, t.to_unicode);
      iconv_close(cd);
    }
    // The reverse table keeps the first code of a character that two codes share.
    for (unsigned code = 0xFFFF; code >= 1; --code) {
      char16_t unit = t.to_unicode[code];
      if (unit != 0 && unit != 0xFFFD) t.to_gbk[unit] = static_cast<std::uint16_t>(code);
    }
    return made;
  }();
  return *tables;
}

bool IsTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One character of UTF-8 from `at`; an invalid or cut-off sequence gives U+FFFD for one byte.
char32_t NextUtf8(std::string_view utf8, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || at + length > utf8.size()) {
    ++at;
    return lead < 0x80 ? lead : 0xFFFD;
  }
  char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(utf8[at + i]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    c = c << 6 | (next & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return 0xFFFD;
  }
  at += length;
  return c;
}

// What the platform writes for a character code page 936 lacks, when it has a close one:
// blanks for the other spaces (the no-break space of "&nbsp;" above all), a hyphen for the
// other hyphens, and Latin letters without the marks GBK lacks. 0: none (then '?').
char BestFit(char16_t unit) {
  if (unit == 0x00A0 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x202F || unit == 0x205F)
    return ' ';
  if (unit == 0x00AD || unit == 0x2010 || unit == 0x2011) return '-';
  if (unit < 0x00C0 || unit > 0x00FF) return 0;
  // U+00C0 to U+00FF, in order; 0 where the character is no letter with a mark.
  static const char kLatin1Letters[] = "AAAAAAACEEEEIIII" "DNOOOOO\0OUUUUY\0s" "aaaaaaaceeeeiiii" "dnooooo\0ouuuuy\0y";
  return kLatin1Letters[unit - 0x00C0];
}

// Each UTF-16 unit of a GBK text, in order.
template <class Emit>
void ForEachGbkUnit(std::string_view gbk, Emit emit) {
  const Cp936Tables& tables = Tables();
  for (std::size_t i = 0; i < gbk.size(); ++i) {
    const auto byte = static_cast<unsigned char>(gbk[i]);
    if (byte == 0) {
      emit(u'\0');
    } else if (byte < 0x81 || byte == 0xFF) {
      char16_t unit = tables.to_unicode[byte];
      emit(unit != 0 ? unit : u'\uFFFD');
    } else if (i + 1 < gbk.size() && IsTrailByte(static_cast<unsigned char>(gbk[i + 1])) &&
               tables.to_unicode[byte << 8 | static_cast<unsigned char>(gbk[i + 1])] != 0) {
      emit(tables.to_unicode[byte << 8 | static_cast<unsigned char>(gbk[i + 1])]);
      ++i;
    } else {
      emit(u'\uFFFD');  // a lead byte without a valid trail: one replacement, the next byte stands alone
    }
  }
}

}  // namespace

namespace codepage {

std::u16string GbkToUtf16(std::string_view gbk) {
  std::u16string out;
  out.reserve(gbk.size());
  ForEachGbkUnit(gbk, [&out](char16_t unit) { out += unit; });
  return out;
}

std::string Utf16ToGbk(std::u16string_view utf16) {
  const Cp936Tables& tables = Tables();
  std::string out;
  out.reserve(utf16.size() * 2);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char16_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
      ++i;  // outside the basic plane: GBK has none of these
    std::uint16_t code = unit == 0 ? 0 : tables.to_gbk[unit];
    if (unit == 0) {
      out += '\0';
    } else if (code == 0) {
      char fit = BestFit(unit);
      out += fit != 0 ? fit : '?';
    } else if (code < 0x100) {
      out += static_cast<char>(code);
    } else {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = NextUtf8(utf8, at);
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 | c >> 10);
      out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

// One pass, runs of ASCII copied whole: pages are mostly markup.
std::string GbkToUtf8(std::string_view gbk) {
  const Cp936Tables& tables = Tables();
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  std::size_t i = 0;
  while (i < gbk.size()) {
    std::size_t run = i;
    while (run < gbk.size() && static_cast<unsigned char>(gbk[run]) < 0x80) ++run;
    out.append(gbk.substr(i, run - i));
    if (run >= gbk.size()) break;
    i = run;
    const auto byte = static_cast<unsigned char>(gbk[i]);
    char16_t unit = u'\uFFFD';  // a lead byte without a valid trail: one replacement, the next byte stands alone
    if (byte < 0x81 || byte == 0xFF) {
      if (tables.to_unicode[byte] != 0) unit = tables.to_unicode[byte];
    } else if (i + 1 < gbk.size() && IsTrailByte(static_cast<unsigned char>(gbk[i + 1])) &&
               tables.to_unicode[byte << 8 | static_cast<unsigned char>(gbk[i + 1])] != 0) {
      unit = tables.to_unicode[byte << 8 | static_cast<unsigned char>(gbk[i + 1])];
      ++i;
    }
    AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    ++i;
  }
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) { return Utf16ToGbk(Utf8ToUtf16(utf8)); }

bool Convert(std::string_view from_charset, std::string_view to_charset, std::string_view input,
             std::string& output) {
  std::string from = CanonicalName(from_charset);
  std::string to = CanonicalName(to_charset);
  if (from == to && (from == "UTF-8" || from == "CP936")) {
    output = from == "UTF-8" ? Utf16ToUtf8(Utf8ToUtf16(input)) : Utf16ToGbk(GbkToUtf16(input));
    return true;
  }
  if ((from == "CP936" || from == "UTF-8") && (to == "CP936" || to == "UTF-8" || to == "UTF-16LE")) {
    std::u16string wide = from == "CP936" ? GbkToUtf16(input) : Utf8ToUtf16(input);
    if (to == "UTF-16LE") {
      output.assign(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    } else {
      output = to == "CP936" ? Utf16ToGbk(wide) : Utf16ToUtf8(wide);
    }
    return true;
  }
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

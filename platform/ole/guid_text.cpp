// GUIDs as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" texts.
#include <cstddef>
#include <initializer_list>

#include "platform/ole/ole.h"

namespace {

constexpr int kGuidTextLength = 38;  // without the terminator

// Where each of the 16 bytes' two digits start, counted from the opening brace.
constexpr int kBytePositions[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};

// Lays the fields out in the order their digits are printed, highest byte first, whatever the
// machine's byte order. Data1 0x01234567 becomes 01 23 45 67; Data4 is already a byte array and is
// copied as it stands.
void GuidBytes(const GUID& guid, std::uint8_t bytes[16]) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(guid.Data1 >> (24 - 8 * i));
  bytes[4] = static_cast<std::uint8_t>(guid.Data2 >> 8);
  bytes[5] = static_cast<std::uint8_t>(guid.Data2);
  bytes[6] = static_cast<std::uint8_t>(guid.Data3 >> 8);
  bytes[7] = static_cast<std::uint8_t>(guid.Data3);
  for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.Data4[i];
}

// The inverse of GuidBytes; the two must keep the same byte order or a GUID would not survive a
// round trip.
GUID GuidFromBytes(const std::uint8_t bytes[16]) {
  GUID guid{};
  for (int i = 0; i < 4; ++i) guid.Data1 = (guid.Data1 << 8) | bytes[i];
  guid.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  return guid;
}

// Gives 0 to 15 for a digit in either case, and -1 for anything else, including the terminator.
int HexValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

bool ParseGuid(LPCWSTR text, GUID& guid) {
  if (text == nullptr) return false;
  // Counting stops at 39, so an overlong text is rejected without being scanned to its end. Later
  // indexes up to 37 rely on this length check.
  int length = 0;
  while (length <= kGuidTextLength && text[length] != 0) ++length;
  if (length != kGuidTextLength) return false;
  if (text[0] != u'{' || text[37] != u'}') return false;
  for (int dash : {9, 14, 19, 24})
    if (text[dash] != u'-') return false;
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) {
    const int high = HexValue(text[kBytePositions[i]]);
    const int low = HexValue(text[kBytePositions[i] + 1]);
    if (high < 0 || low < 0) return false;
    // For the digits "7F" this is 7 * 16 + 15 = 127.
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  // The output is assigned only once all 32 digits have passed.
  guid = GuidFromBytes(bytes);
  return true;
}

}  // namespace

int WINAPI StringFromGUID2(REFGUID rguid, LPWSTR lpsz, int cchMax) {
  // The buffer needs 39 characters, 38 for the text and one for the terminator; nothing is written
  // when it is smaller.
  if (lpsz == nullptr || cchMax < kGuidTextLength + 1) return 0;
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::uint8_t bytes[16];
  GuidBytes(rguid, bytes);
  const char16_t kPattern[] = u"{________-____-____-____-____________}";
  // The inclusive bound copies the pattern's terminator too. The underscores are then overwritten
  // by digits, leaving the braces and dashes in place.
  for (int i = 0; i <= kGuidTextLength; ++i) lpsz[i] = kPattern[i];
  for (int i = 0; i < 16; ++i) {
    lpsz[kBytePositions[i]] = kDigits[bytes[i] >> 4];
    lpsz[kBytePositions[i] + 1] = kDigits[bytes[i] & 0x0F];
  }
  return kGuidTextLength + 1;
}

HRESULT WINAPI CLSIDFromString(LPCWSTR lpsz, CLSID* pclsid) {
  if (pclsid == nullptr) return E_INVALIDARG;
  GUID parsed{};
  // Parsing goes into a local, so a malformed text leaves the caller's CLSID untouched.
  if (!ParseGuid(lpsz, parsed)) return CO_E_CLASSSTRING;
  *pclsid = parsed;
  return S_OK;
}

HRESULT WINAPI IIDFromString(LPCWSTR lpsz, IID* lpiid) {
  if (lpiid == nullptr) return E_INVALIDARG;
  GUID parsed{};
  // Malformed text is reported as E_INVALIDARG here, where CLSIDFromString returns
  // CO_E_CLASSSTRING.
  if (!ParseGuid(lpsz, parsed)) return E_INVALIDARG;
  *lpiid = parsed;
  return S_OK;
}

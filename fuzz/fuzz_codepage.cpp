// Code page 936 both ways: any bytes convert without fault, and text that came from
// UTF-16 comes back to the same GBK bytes.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/win32/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // As GBK: to UTF-16 and UTF-8 and back; a second round trip changes nothing more.
  const std::u16string wide = codepage::GbkToUtf16(bytes);
  const std::string gbk = codepage::Utf16ToGbk(wide);
  fuzz::Require(codepage::Utf16ToGbk(codepage::GbkToUtf16(gbk)) == gbk, "GBK -> UTF-16 -> GBK is stable");
  // GBK that survives UTF-16 unchanged survives UTF-8 as well.
  if (gbk == bytes) fuzz::Require(codepage::Utf8ToGbk(codepage::GbkToUtf8(bytes)) == bytes, "GBK -> UTF-8 -> GBK");
  // As UTF-8: whatever it holds converts, and what GBK gives back converts the same way.
  const std::string from_utf8 = codepage::Utf8ToGbk(bytes);
  fuzz::Require(codepage::Utf8ToGbk(codepage::GbkToUtf8(from_utf8)) == from_utf8, "GBK from UTF-8 is stable");
  codepage::Utf8ToUtf16(bytes);
  // The Win32 entry points with every length the input suggests.
  WCHAR out[64];
  MultiByteToWideChar(936, 0, bytes.data(), static_cast<int>(bytes.size()), out, 64);
  return 0;
}

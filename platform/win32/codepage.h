// Code-page conversion. ANSI and OEM are both code page 936 (GBK) here.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/win32_types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               BOOL* lpUsedDefaultChar);
UINT WINAPI GetACP();
UINT WINAPI GetOEMCP();

// Whole-string helpers for the layer itself. Bytes that are not valid in the source
// become U+FFFD; characters the target cannot hold become '?'.
namespace codepage {
std::u16string GbkToUtf16(std::string_view gbk);
std::string Utf16ToGbk(std::u16string_view utf16);
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Any charset name iconv knows ("UTF-8", "GB2312", "UTF-16LE", ...); false when unknown.
bool Convert(std::string_view from_charset, std::string_view to_charset, std::string_view input,
             std::string& output);
}  // namespace codepage

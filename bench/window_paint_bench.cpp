// The window system's paint pass and its copies: what every frame repaint and hover costs.
#include <benchmark/benchmark.h>

#include "platform/display/display.h"
#include "platform/runtime/gbk.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"

namespace {

LRESULT CALLBACK LabelProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const Text& text = GBK("所属市区:北京 详细地址");
  DrawTextA(dc, text.c_str(), -1, &client, DT_WORDBREAK);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
  return 0;
}

HWND PageWithLabels(int count) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = LabelProc;
    wc.lpszClassName = "BenchLabel";
    RegisterClassExA(&wc);
    registered = true;
  }
  HWND page = CreateWindowExA(0, "BenchLabel", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                              nullptr);
  for (int i = 0; i < count; ++i)
    CreateWindowExA(0, "BenchLabel", "", WS_CHILD | WS_VISIBLE, (i % 4) * 160, (i / 4) * 24, 150, 22, page, nullptr,
                    nullptr, nullptr);
  return page;
}

void BM_RepaintPageWithLabels(benchmark::State& state) {
  display::UseHeadlessDisplay(1024, 768);
  HWND page = PageWithLabels(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    InvalidateRect(page, nullptr, TRUE);
    win32::ProcessPendingMessagesOnce();
  }
  DestroyWindow(page);
}
BENCHMARK(BM_RepaintPageWithLabels)->Arg(8)->Arg(40);

void BM_AlphaBlendButtonOntoWindow(benchmark::State& state) {
  display::UseHeadlessDisplay(1024, 768);
  HWND page = PageWithLabels(0);
  HDC window_dc = GetDC(page);
  HDC memory = CreateCompatibleDC(window_dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window_dc, 37, 19);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, 0};
  for (auto _ : state) benchmark::DoNotOptimize(AlphaBlend(window_dc, 500, 3, 37, 19, memory, 0, 0, 37, 19, blend));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(page, window_dc);
  DestroyWindow(page);
}
BENCHMARK(BM_AlphaBlendButtonOntoWindow);

}  // namespace

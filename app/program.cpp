/*
 * Brings the program up, runs its message loop and ends the process. Start-up makes the layouts
 * and globals ready before any window is loaded, and hands over FreeGlobals as the routine for the
 * end. The main window's set-up loads the six pages and hands their windows to the shared Frame,
 * which shows them as tabs.
 */
#include "app/program.h"

#include <cstdlib>

#include "app/globals.h"
#include "app/icons.h"
#include "app/layouts.h"
#include "frame/control_module.h"
#include "frame/skin_frame.h"
#include "frame/window_classes.h"
#include "gdiplus/gdiplus_module.h"
#include "platform/browser/browser.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/runtime.h"
#include "platform/win32/win32.h"

void InitGlobals() {
  InitAppGlobals();
  InitSkinFrameGlobals();
  InitControlGlobals();
}

void FreeGlobals() {
  EndBrowserLoads();  // no page loader may outlive what it uses
  FreeAppGlobals();
  FreeSkinFrameGlobals();
  FreeControlGlobals();
}

void StartProgram() {
  RegisterLayouts();
  InitGlobals();
  AtProgramEnd(FreeGlobals);
  RegisterWindowClasses();
  InitGdiplusModule();
  LoadWindow("MainWindow");
}

[[noreturn]] void ProgramEntry() {
  StartProgram();
  RunMessageLoop();
  // Has to come before std::exit, which never returns and destroys static objects.
  RunProgramEndRoutine();
  std::exit(0);
}

void BuildMainWindow() {
  // The pages must be loaded first, because AddPage below is given each page's window handle.
  for (const char* page : {"IpPage", "TrainPage", "LandlinePage", "MobilePage", "HomePage", "IdCardPage"})
    LoadWindow(page);

  const ControlRef main_window{"MainWindow", ""};
  HWND window = WindowHandle("MainWindow");
  Text icon_path = ProgramDirectory() + "/ico.png";
  int width = GetWidth(main_window);
  int height = GetHeight(main_window);

  Frame->Attach(window, icon_path, width, height, false, true, false, true, false, 5, {});

  struct PageEntry {
    Text caption;
    int icon;
    const char* window;
  };
  const PageEntry pages[] = {
      {"Tavrel", 1, "HomePage"},          {GBK("IP查询"), 2, "IpPage"},        {GBK("手机地址"), 3, "MobilePage"},
      {GBK("固话地址"), 4, "LandlinePage"}, {GBK("列车查询"), 5, "TrainPage"}, {GBK("证件查询"), 6, "IdCardPage"},
  };
  for (const PageEntry& page : pages)
    Frame->AddPage(page.caption, PageIconBytes(page.icon), WindowHandle(page.window), {});

  // Pages are selected by caption, so this text must match an entry of the table above.
  Frame->SelectPage("Tavrel");
  Frame->SetStatusText(GBK("欢迎使用Tavrel,简单快捷易上手."), {});
}

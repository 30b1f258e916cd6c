#include "frame/skin_frame.h"

#include "frame/frame_state.h"
#include "frame/pictures.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/text.h"
#include "platform/win32/win32.h"

// Null before InitSkinFrameGlobals and after FreeSkinFrameGlobals; window messages can still
// arrive then, so code they reach has to test it first.
std::unique_ptr<SkinFrameGlobals> SkinFrameState;

namespace {

// A Config.ini value: empty once spaces are removed gives 0, anything else its number.
std::int64_t ConfigNumber(const Text& value) {
  if (RemoveSpaces(value).empty()) return 0;
  return TextToInt64(value);
}

void LoadButton(TitleButton& button, FramePicture normal, FramePicture hover, FramePicture pressed,
                const Text& name, ButtonAction action) {
  button.NormalImage.LoadFromBytes(PictureBytes(normal));
  button.HoverImage.LoadFromBytes(PictureBytes(hover));
  button.PressedImage.LoadFromBytes(PictureBytes(pressed));
  button.Name = name;
  button.Action = action;
  // Loading a button resets its handler, so the handler setters have to be called after Attach; a
  // handler set earlier is lost.
  button.Handler = DefaultHandler;
}

// Empties a slot that an earlier Attach may have filled; with ButtonAction::none, ButtonFor no
// longer finds it under its old action.
void ClearButton(TitleButton& button) {
  button.NormalImage.Dispose();
  button.HoverImage.Dispose();
  button.PressedImage.Dispose();
  button.Name.clear();
  button.Action = ButtonAction::none;
  button.Handler = nullptr;
}

// Close first, then the optional buttons that were asked for, in their fixed order; the
// skin button always sits in slot 6.
void BuildTitleButtons() {
  SkinFrameGlobals& g = Fg();
  const FrameRecord& frame = g.FrameState;
  LoadButton(g.Button(1), FramePicture::CloseNormal, FramePicture::CloseHover, FramePicture::ClosePressed,
             GBK("关闭按钮"), ButtonAction::close);
  int n = 1;
  struct Optional {
    std::int32_t wanted;
    FramePicture normal, hover, pressed;
    Text name;
    ButtonAction action;
  };
  const Optional optional[] = {
      {frame.HasMaximize, FramePicture::MaxNormal, FramePicture::MaxHover, FramePicture::MaxPressed, GBK("最大化按钮"),
       ButtonAction::maximize},
      {frame.HasMinimize, FramePicture::MinNormal, FramePicture::MinHover, FramePicture::MinPressed, GBK("最小化按钮"),
       ButtonAction::minimize},
      {frame.HasMenu, FramePicture::MenuNormal, FramePicture::MenuHover, FramePicture::MenuPressed, GBK("菜单按钮"),
       ButtonAction::menu},
      {frame.HasHelp, FramePicture::HelpNormal, FramePicture::HelpHover, FramePicture::HelpPressed, GBK("帮助按钮"),
       ButtonAction::help},
  };
  for (const Optional& button : optional) {
    if (button.wanted != 1) continue;
    // Slots are filled without gaps: with only minimize and help wanted, minimize gets slot 2,
    // help gets slot 3, and slots 4 and 5 are cleared below. All four together fill slots 2 to 5,
    // just short of the skin button.
    n += 1;
    LoadButton(g.Button(n), button.normal, button.hover, button.pressed, button.name, button.action);
  }
  for (int slot = n + 1; slot <= 5; ++slot) ClearButton(g.Button(slot));
  LoadButton(g.Button(kSkinButtonSlot), FramePicture::SkinIcon, FramePicture::SkinHover, FramePicture::SkinPressed,
             GBK("换肤按钮"), ButtonAction::skin);
}

void SetUpFrame(HWND window, const Text& icon_path, int min_width, int min_height, bool has_maximize,
                bool has_minimize, bool has_help, bool has_menu, bool resizable, int skin, COLORREF back_colour) {
  SkinFrameGlobals& g = Fg();
  FrameRecord& frame = g.FrameState;
  frame.Window = window;
  frame.IconBytes = ReadWholeFile(icon_path);
  RECT rect{};
  GetWindowRect(window, &rect);
  frame.Width = rect.right - rect.left;
  frame.Height = rect.bottom - rect.top;
  char title[255] = {};
  GetWindowTextA(window, title, 255);
  frame.Title = RemoveSpaces(title);
  frame.MinWidth = min_width;
  frame.MinHeight = min_height;
  frame.HasMaximize = has_maximize ? 1 : 0;
  frame.HasMinimize = has_minimize ? 1 : 0;
  frame.HasHelp = has_help ? 1 : 0;
  frame.HasMenu = has_menu ? 1 : 0;
  frame.Resizable = resizable ? 1 : 0;
  g.TabHoverOverlay.LoadFromBytes(PictureBytes(FramePicture::TabHover));
  g.TabSelectedOverlay.LoadFromBytes(PictureBytes(FramePicture::TabSelected));
  BuildTitleButtons();
  // Hooking the same window twice would make the frame procedure its own original.
  if (g.FrameHook.Window != window || g.FrameHook.Hooked != 1) g.FrameHook.Hook(window, FrameWindowProc);
  // The window may not be sized again before it is shown; its buttons need their places now.
  PlaceTitleButtons();
  if (skin == 0 && back_colour == 0)
    ApplySkin(1, {});
  else
    ApplySkin(skin, back_colour);
}

// The first slot whose button does that; a button not asked for in Attach has none.
TitleButton* ButtonFor(ButtonAction action) {
  if (SkinFrameState == nullptr) return nullptr;
  for (TitleButton& button : Fg().TitleButtons)
    if (button.Action == action) return &button;
  return nullptr;
}

void SetButtonHandler(ButtonAction action, ButtonHandler handler) {
  // Without a matching button, because it was not asked for or no state exists, the handler is
  // silently dropped.
  if (TitleButton* button = ButtonFor(action)) button->Handler = handler;
}

}  // namespace

void InitSkinFrameGlobals() {
  SkinFrameState = std::make_unique<SkinFrameGlobals>();
  // The pointer is set before Initialise runs, so code reached from there can already use Fg().
  SkinFrameState->PageContainer.Initialise();
}

void FreeSkinFrameGlobals() { SkinFrameState.reset(); }

void SkinFrame::Attach(HWND window, const Text& icon_path, int min_width, int min_height, bool has_maximize,
                       bool has_minimize, bool has_help, bool has_menu, bool resizable, OptionalArg<int> skin,
                       OptionalArg<COLORREF> back_colour) {
  if (SkinFrameState == nullptr || window == nullptr) return;
  int skin_number = skin.value;
  // An argument given by the caller wins over the stored value. The colour has one more step: the
  // current back colour is handed to the read as its fallback.
  if (!skin.given) skin_number = static_cast<int>(ConfigNumber(ReadIniText(ConfigPath(), "Skin", "BackGround")));
  COLORREF colour = back_colour.value;
  if (!back_colour.given) {
    Text fallback = IntToText(Fg().CurrentSkin.BackColor);
    colour = static_cast<COLORREF>(ConfigNumber(ReadIniText(ConfigPath(), "Skin", "BackColor", fallback)));
  }
  SetUpFrame(window, icon_path, min_width, min_height, has_maximize, has_minimize, has_help, has_menu, resizable,
             skin_number, colour);
}

void SkinFrame::AddPage(const Text& caption, const ByteSet& picture, OptionalArg<HWND> page,
                        OptionalArg<TabHandler> handler) {
  if (!FrameReady()) return;
  SkinFrameGlobals& g = Fg();
  const int n = static_cast<int>(g.PageTabs.size());
  auto tab = std::make_unique<PageTab>();
  tab->Rect = {9 + frame_geometry::kTabWidth * n, frame_geometry::kTabTop, frame_geometry::kTabWidth,
               frame_geometry::kTabHeight};
  // For the third tab n is 2 and the caption starts at 22 + 148 = 170. RemovePage shifts captions
  // by the same 74, and both have to agree with kTabWidth, or captions drift from their tabs.
  tab->CaptionBox = RectF{static_cast<float>(22 + 74 * n), 82.0f, 0.0f, 0.0f};
  tab->Caption = caption;
  tab->Page = page.given ? page.value : nullptr;
  tab->Handler = handler.given && handler.value != nullptr ? handler.value : DefaultTabHandler;
  // The page becomes a child of the container, visible but 0 x 0 until its tab shows it.
  HWND window = tab->Page;
  ShowWindow(window, SW_HIDE);
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // SetParent leaves window styles as they are, so the child style has to be put on separately,
  // before the move into the container.
  SetWindowLongPtrA(window, GWL_STYLE, 0x54010080);
  SetWindowLongPtrA(window, GWL_EXSTYLE, 0);
  SetParent(window, g.PageContainer.Handle());
  MoveWindow(window, 0, 0, 0, 0, TRUE);
  g.PageTabs.push_back(std::move(tab));
  g.PageTabs.back()->Icon.LoadFromBytes(picture);
  g.PageCount += 1;
  RepaintFrame();
}

void SkinFrame::SelectPage(const Text& caption) {
  if (!FrameReady()) return;
  const Text key = RemoveSpaces(caption);
  // Each tab gets a new state: equal captions are all selected, an unknown one leaves none
  // selected, and hover looks are dropped.
  for (auto& tab : Fg().PageTabs) tab->State = tab->Caption == key ? item_state::kSelected : item_state::kNormal;
  RepaintFrame();
}

void SkinFrame::RemovePage(const Text& caption) {
  if (!FrameReady()) return;
  SkinFrameGlobals& g = Fg();
  const Text key = RemoveSpaces(caption);
  for (std::size_t k = 0; k < g.PageTabs.size(); ++k) {
    // Only the first match is removed. Erasing moves the following tab to index k, so the shift
    // starts at k: taking index 1 out of four tabs moves the next caption from 170 to 96.
    if (g.PageTabs[k]->Caption != key) continue;
    g.PageTabs.erase(g.PageTabs.begin() + static_cast<std::ptrdiff_t>(k));
    g.PageCount -= 1;
    for (std::size_t later = k; later < g.PageTabs.size(); ++later) {
      g.PageTabs[later]->Rect.x -= frame_geometry::kTabWidth;
      g.PageTabs[later]->CaptionBox.X -= 74;
    }
    break;
  }
  RepaintFrame();
}

void SkinFrame::Refresh() {
  if (FrameReady()) RepaintFrame();
}

void SkinFrame::SetHelpHandler(ButtonHandler handler) { SetButtonHandler(ButtonAction::help, handler); }
void SkinFrame::SetMenuHandler(ButtonHandler handler) { SetButtonHandler(ButtonAction::menu, handler); }
void SkinFrame::SetMaximizeHandler(ButtonHandler handler) { SetButtonHandler(ButtonAction::maximize, handler); }
void SkinFrame::SetMinimizeHandler(ButtonHandler handler) { SetButtonHandler(ButtonAction::minimize, handler); }
void SkinFrame::SetCloseHandler(ButtonHandler handler) { SetButtonHandler(ButtonAction::close, handler); }

void SkinFrame::SetStatusText(const Text& text, OptionalArg<COLORREF> colour) {
  if (!FrameReady()) return;
  // An omitted colour arrives as black: the skin's text colour returns with the next full paint.
  DrawStatusText(text, colour.given ? colour.value : COLORREF{0});
}

Text CurrentStatusText() { return SkinFrameState == nullptr ? Text() : Fg().FrameState.StatusText; }

POINT CloseButtonCentre() {
  if (SkinFrameState == nullptr) return {0, 0};
  // Slot 1 is the close button's. The result is in the coordinates of its rectangle: x = 800 and
  // width = 30 give 815.
  const PixelRect& close = Fg().Button(1).Rect;
  return {close.x + close.width / 2, close.y + close.height / 2};
}

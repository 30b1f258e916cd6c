// What every control shares: per-window state, the font, talking to the parent,
// colours from WM_CTLCOLOR*, 3D edges and text measuring.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "platform/controls/controls.h"

namespace controls {

// The state of each window of one control class, made on its first message and dropped
// at WM_NCDESTROY. Handles are never reused by the window system, so a map is safe. A
// window destroyed inside its own handler keeps its state until that handler returns.
template <typename State>
class StateMap {
 public:
  State* Find(HWND window) {
    auto found = entries_.find(window);
    return found == entries_.end() || found->second.dead ? nullptr : found->second.state.get();
  }

  template <typename Handler>
  LRESULT With(HWND window, Handler&& handler) {
    Entry& entry = entries_[window];
    if (!entry.state) entry.state = MakeState(window);
    ++entry.depth;
    const LRESULT result = handler(*entry.state);
    --entry.depth;
    if (entry.dead && entry.depth == 0) entries_.erase(window);
    return result;
  }

  // A window procedure's body: drops the state at WM_NCDESTROY, else runs handler on it.
  template <typename Handler>
  LRESULT Dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam, Handler&& handler) {
    if (message == WM_NCDESTROY) {
      Erase(window);
      return DefWindowProcA(window, message, wparam, lparam);
    }
    return With(window, handler);
  }

  void Erase(HWND window) {
    auto found = entries_.find(window);
    if (found == entries_.end()) return;
    if (found->second.depth > 0)
      found->second.dead = true;
    else
      entries_.erase(found);
  }

 private:
  struct Entry {
    std::unique_ptr<State> state;
    int depth = 0;
    bool dead = false;
  };

  static std::unique_ptr<State> MakeState(HWND window) {
    if constexpr (std::is_constructible_v<State, HWND>)
      return std::make_unique<State>(window);
    else
      return std::make_unique<State>();
  }

  std::unordered_map<HWND, Entry> entries_;
};

// The font a control draws with: the one WM_SETFONT gave, else the default GUI font.
HFONT ControlFont(HFONT chosen);

LONG_PTR WindowStyle(HWND window);
LONG_PTR WindowExStyle(HWND window);
bool HasBorder(HWND window);  // WS_BORDER or WS_EX_CLIENTEDGE

// WM_COMMAND with MAKEWPARAM(id, code) and the control's handle.
void NotifyParentCommand(HWND control, WORD code);
// WM_NOTIFY: fills hwndFrom, idFrom and code of the header that starts the structure.
LRESULT NotifyParent(HWND control, UINT code, NMHDR* header);

// Sets the defaults on dc, then asks the parent with message (a WM_CTLCOLOR*); the
// brush to fill with is the parent's answer or the system colour default_colour.
HBRUSH ParentColours(HWND control, HDC dc, UINT message, int default_colour);

bool KeyHeld(int virtual_key);

// Tab and Shift+Tab: the focus goes to the next (previous) visible, enabled tab stop under
// the same top-level window, in creation order; an edit box it lands on is selected whole.
void FocusNextTabStop(HWND from, bool backwards);

// Messages a container passes up to its own parent so its children reach the page.
bool IsParentBoundMessage(UINT message);

void FillWithColour(HDC dc, const RECT& rect, int colour_index);
// Two-pixel 3D edges; each shrinks rect to the area inside it.
void DrawSunkenEdge(HDC dc, RECT& rect);
void DrawRaisedEdge(HDC dc, RECT& rect);
void DrawPressedEdge(HDC dc, RECT& rect);
void DrawFrame(HDC dc, const RECT& rect, int colour_index);

// What the label-like controls answer alike: WM_SETFONT and WM_GETFONT on the control's
// font, WM_SETTEXT (stored, then redrawn) and WM_ERASEBKGND (painting covers everything).
// False, and nothing done, for other messages.
bool HandleCommonMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, HFONT& font, LRESULT& result);

// One WM_PAINT: BeginPaint and EndPaint around the control's drawing.
class PaintScope {
 public:
  explicit PaintScope(HWND window);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

  HDC dc() const { return dc_; }
  const RECT& client() const { return client_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
  RECT client_{};
};

// Selects a font into a DC for as long as it lives.
class FontSelection {
 public:
  FontSelection(HDC dc, HFONT font) : dc_(dc), previous_(SelectObject(dc, font)) {}
  ~FontSelection() { SelectObject(dc_, previous_); }
  FontSelection(const FontSelection&) = delete;
  FontSelection& operator=(const FontSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Measures text in a control's font on the window's own DC.
class TextMeasure {
 public:
  TextMeasure(HWND window, HFONT font);
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  int Width(std::string_view text) const;
  int CharWidth(std::string_view character);
  int line_height() const { return line_height_; }

 private:
  HWND window_;
  HDC dc_;
  HGDIOBJ previous_font_;
  int line_height_ = 12;
  std::unordered_map<unsigned, int> char_widths_;
};

// Height of one line of the font, for layouts made before any paint.
int FontLineHeight(HWND window, HFONT font);

void DrawTextRun(HDC dc, int x, int y, std::string_view text);

}  // namespace controls

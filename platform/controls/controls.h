// The standard controls: "Static", "Edit", "Button" (push buttons and group boxes),
// "SysListView32" (see commctrl.h), the picture box "TavrelPicture" and the canvas
// "TavrelCanvas". They draw themselves with the window system's calls and talk to their
// parent with WM_COMMAND, WM_NOTIFY and WM_CTLCOLOR*, as the SDK's controls do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32/win32.h"

namespace controls {
// Registers every built-in class once; later calls do nothing.
void RegisterControlClasses();
}  // namespace controls

#define WC_STATICA "Static"
#define WC_EDITA "Edit"
#define WC_BUTTONA "Button"
#define WC_TAVREL_PICTURE "TavrelPicture"
#define WC_TAVREL_CANVAS "TavrelCanvas"

// ---------------------------------------------------------------- Static
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L

#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

// Combo box and list box notifications (WM_COMMAND codes).
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---------------------------------------------------------------- Edit
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_LINEFROMCHAR 0x00C9
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501
#define EN_VSCROLL 0x0602

// ---------------------------------------------------------------- Button
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_GROUPBOX 0x00000007L
#define BS_TYPEMASK 0x0000000FL
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5

#define BST_UNCHECKED 0x0000
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define BN_CLICKED 0
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// WM_GETDLGCODE answers
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// ---------------------------------------------------------------- picture box and canvas
// Picture box: wParam = byte count, lParam = pointer to PNG/JPEG/GIF/BMP bytes (0 clears).
// The result is TRUE when the bytes decoded; otherwise the box shows nothing.
#define PBM_SETIMAGEBYTES (WM_USER + 0x301)

namespace controls {
bool PictureSetImage(HWND picture, const std::uint8_t* data, std::size_t size);
}  // namespace controls

// Canvas: a background picture drawn unscaled at the top-left, and texts written on it.
// A new picture (or none) also clears the texts. False when the bytes do not decode.
bool CanvasSetPicture(HWND canvas, const std::uint8_t* data, std::size_t size);
void CanvasWriteText(HWND canvas, int x, int y, const std::string& gbk);
// Removes the picture and every text.
void CanvasClear(HWND canvas);
// Removes the texts only.
void CanvasClearText(HWND canvas);

// Window classes: the program's own and the built-in ones the controls register.
#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "platform/controls/controls.h"
#include "platform/win32/window_tree.h"

namespace win32 {
namespace {

// An atom is a slot index in the class table plus this base: slot 0 has atom 0xC000 and slot 5 has
// 0xC005. Lookup and registration both depend on this mapping.
constexpr ATOM kFirstAtom = 0xC000;

// The vector is never freed, so the raw class pointers that windows hold do not dangle during
// static destruction. Slots are emptied but not erased, because erasing one would shift the atoms
// of all classes after it.
std::vector<std::unique_ptr<WindowClass>>& classes() {
  static auto* all = new std::vector<std::unique_ptr<WindowClass>>();  // null where unregistered
  return *all;
}

}  // namespace

// Takes either a string or an atom packed into the pointer value. Strings match regardless of
// ASCII case; an unknown name, a null name or an emptied slot gives nullptr.
WindowClass* ClassByNameOrAtom(LPCSTR name) {
  if (!name) return nullptr;
  RegisterBuiltinClassesOnce();
  std::vector<std::unique_ptr<WindowClass>>& all = classes();
  if (IS_INTRESOURCE(name)) {
    std::uintptr_t atom = reinterpret_cast<std::uintptr_t>(name);
    if (atom < kFirstAtom || atom - kFirstAtom >= all.size()) return nullptr;
    return all[atom - kFirstAtom].get();
  }
  for (auto& cls : all)
    if (cls && strcasecmp(cls->name.c_str(), name) == 0) return cls.get();
  return nullptr;
}

// Searches by pointer identity, so cls must not be null: an emptied slot would compare equal to
// it. Zero means not found and cannot clash with a real atom, since those start at kFirstAtom.
static ATOM AtomOf(const WindowClass* cls) {
  std::vector<std::unique_ptr<WindowClass>>& all = classes();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].get() == cls) return static_cast<ATOM>(kFirstAtom + i);
  return 0;
}

void RegisterBuiltinClassesOnce() {
  static bool started = false;
  if (started) return;
  // Set before anything is registered, because ClassByNameOrAtom and RegisterClassExA both call
  // back into this function and would otherwise recurse without end.
  started = true;
  controls::RegisterControlClasses();
  // A system class the program copies but never shows; it only has to exist.
  WNDCLASSEXA toolbar{};
  toolbar.cbSize = sizeof toolbar;
  toolbar.style = CS_GLOBALCLASS | CS_DBLCLKS;
  toolbar.lpfnWndProc = DefWindowProcA;
  toolbar.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  toolbar.lpszClassName = "ToolbarWindow32";
  if (!ClassByNameOrAtom(toolbar.lpszClassName)) RegisterClassExA(&toolbar);
}

WindowClass* FindClass(const std::string& name) { return ClassByNameOrAtom(name.c_str()); }

}  // namespace win32

using namespace win32;

// ---------------------------------------------------------------- classes

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wcx) {
  // The atom test has to come before the dereference, as an atom in pointer form is not a readable
  // address.
  if (!wcx || !wcx->lpszClassName || IS_INTRESOURCE(wcx->lpszClassName) || !*wcx->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  RegisterBuiltinClassesOnce();
  if (ClassByNameOrAtom(wcx->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_unique<WindowClass>();
  // The strings are copied and the pointers in info are redirected to the copies, so the caller's
  // buffers need not outlive the call. The record sits on the heap, so those pointers survive the
  // move into the table.
  cls->name = wcx->lpszClassName;
  cls->info = *wcx;
  cls->info.cbSize = sizeof(WNDCLASSEXA);
  if (wcx->lpszMenuName && !IS_INTRESOURCE(wcx->lpszMenuName)) cls->menu_name = wcx->lpszMenuName;
  cls->info.lpszMenuName = cls->menu_name.empty() ? wcx->lpszMenuName : cls->menu_name.c_str();
  cls->info.lpszClassName = cls->name.c_str();
  cls->class_extra.assign(static_cast<std::size_t>(std::max(0, wcx->cbClsExtra)), 0);
  std::vector<std::unique_ptr<WindowClass>>& all = classes();
  // The first emptied slot is reused, so an atom can later stand for a different class.
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!all[i]) {
      all[i] = std::move(cls);
      return static_cast<ATOM>(kFirstAtom + i);
    }
  }
  all.push_back(std::move(cls));
  return static_cast<ATOM>(kFirstAtom + all.size() - 1);
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  WNDCLASSEXA wcx{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra,
                  wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName,
                  wc->lpszClassName, nullptr};
  return RegisterClassExA(&wcx);
}

// Success returns the class atom, which is nonzero and so also reads as TRUE. The string pointers
// copied out belong to the class record and last only until it is unregistered.
BOOL WINAPI GetClassInfoExA(HINSTANCE, LPCSTR name, LPWNDCLASSEXA out) {
  WindowClass* cls = ClassByNameOrAtom(name);
  if (!cls || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = cls->info;
  return AtomOf(cls);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
  WindowClass* cls = ClassByNameOrAtom(name);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Windows keep a raw pointer to their class, so a class still in use must stay.
  if (AnyWindowOfClass(cls)) return FALSE;
  for (auto& slot : classes())
    if (slot.get() == cls) slot.reset();
  return TRUE;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR out, int max_count) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !out || max_count <= 0) return 0;
  const std::string& name = window->window_class->name;
  // One byte is kept for the terminator: "Button" with max_count 4 yields "But" and returns 3.
  int n = std::min<int>(static_cast<int>(name.size()), max_count - 1);
  std::memcpy(out, name.data(), static_cast<std::size_t>(n));
  out[n] = 0;
  return n;
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND hwnd, int index) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  const WNDCLASSEXA& info = window->window_class->info;
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(info.hbrBackground);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(info.hCursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(info.hIcon);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(info.hInstance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(info.lpfnWndProc);
    case GCL_STYLE: return info.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(info.cbWndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(info.cbClsExtra);
    case GCW_ATOM: return AtomOf(window->window_class);
    default: break;
  }
  std::vector<BYTE>& extra = window->window_class->class_extra;
  // The whole value must fit: with 16 extra bytes and an 8-byte ULONG_PTR, index 8 is accepted and
  // index 9 is not. The sign is tested first because the cast would turn a negative index into a
  // huge one.
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(ULONG_PTR) > extra.size()) return 0;
  ULONG_PTR value = 0;
  std::memcpy(&value, extra.data() + index, sizeof value);
  return value;
}

// Writes to the record shared by the whole class. A new window procedure reaches only windows
// created later, since each window copies the procedure at creation.
ULONG_PTR WINAPI SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  ULONG_PTR previous = GetClassLongPtrA(hwnd, index);
  WNDCLASSEXA& info = window->window_class->info;
  switch (index) {
    case GCLP_HBRBACKGROUND: info.hbrBackground = reinterpret_cast<HBRUSH>(value); return previous;
    case GCLP_HCURSOR: info.hCursor = reinterpret_cast<HCURSOR>(value); return previous;
    case GCLP_HICON: info.hIcon = reinterpret_cast<HICON>(value); return previous;
    case GCLP_WNDPROC: info.lpfnWndProc = reinterpret_cast<WNDPROC>(value); return previous;
    case GCL_STYLE: info.style = static_cast<UINT>(value); return previous;
    default: break;
  }
  std::vector<BYTE>& extra = window->window_class->class_extra;
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(ULONG_PTR) > extra.size()) return 0;
  std::memcpy(extra.data() + index, &value, sizeof value);
  return previous;
}


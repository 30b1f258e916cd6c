// The base of the GDI+ wrapper classes, the library-wide status and start-up.
//
// A wrapper starts empty and owns at most one GDI+ object. Copying a wrapper gives an
// empty wrapper of the same class (an object has exactly one owner); moving hands the
// object over.
#pragma once

#include <cstdint>

#include "gdiplus/gdiplus_module.h"
#include "platform/gdiplus/gdiplus_flat.h"
#include "platform/runtime/types.h"

// The records the wrappers take, as GDI+ lays them out.
using RectF = Gdiplus::RectF;
using PointF = Gdiplus::PointF;
using ARGB = Gdiplus::ARGB;

// The status of the most recent wrapper operation that called GDI+.
extern Gdiplus::Status LastStatus;


// Stores a GDI+ status in LastStatus and says whether it was Ok.
inline bool CheckStatus(Gdiplus::Status status) {
  LastStatus = status;
  return status == Gdiplus::Ok;
}

class GdipObject {
 public:
  virtual ~GdipObject() = default;

  void* GetNativeHandle() const { return native_handle_; }
  // Adopts `handle` without releasing what was held and without touching LastStatus.
  void SetNativeHandle(void* handle) {
    native_handle_ = handle;
    SetTypedHandle(handle);
  }
  virtual void SetTypedHandle(void* handle) = 0;
  // Runs after SetTypedHandle; only SolidBrush does anything in it.
  virtual void OnHandleSet(void*) {}
  void* Alloc(std::int32_t size) { return Gdiplus::DllExports::GdipAlloc(static_cast<size_t>(size)); }
  void Free(void* pointer) { Gdiplus::DllExports::GdipFree(pointer); }
  bool IsEmpty() const { return native_handle_ == nullptr; }

 protected:
  GdipObject() = default;
  GdipObject(const GdipObject&) {}
  GdipObject& operator=(const GdipObject&) { return *this; }

  // The create shape: GDI+ writes the new handle into `typed`, which is then adopted.
  template <class Handle, class Call>
  bool CreateInto(Handle*& typed, Call call) {
    Gdiplus::Status status = call(&typed);
    SetNativeHandle(typed);
    return CheckStatus(status);
  }
  // The release shape: nothing to do when empty; emptied whatever GDI+ answers.
  template <class Call>
  bool ReleaseWith(Call call) {
    if (IsEmpty()) return false;
    Gdiplus::Status status = call();
    SetNativeHandle(nullptr);
    return CheckStatus(status);
  }
  // The output-object shape: the new handle goes to `target`, also when the call failed.
  template <class Handle, class Call>
  static bool OutputTo(GdipObject& target, Call call) {
    Handle* made = nullptr;
    Gdiplus::Status status = call(&made);
    target.SetNativeHandle(made);
    return CheckStatus(status);
  }

  // For a derived class's move: takes the other wrapper's object and leaves it empty.
  void TakeFrom(GdipObject& other) {
    void* handle = other.native_handle_;
    other.SetNativeHandle(nullptr);
    SetNativeHandle(handle);
  }

 private:
  void* native_handle_ = nullptr;
};

// A getter's shape: a zeroed local as GDI+'s output, the status to LastStatus.
template <class Value, class Call>
Value GdipGetValue(Call call) {
  Value value{};
  CheckStatus(call(&value));
  return value;
}

// The handle an object argument passes: null for an empty or omitted wrapper.
template <class Handle>
Handle* HandleOf(const GdipObject& object) {
  return static_cast<Handle*>(object.GetNativeHandle());
}
template <class Handle>
Handle* HandleOf(const GdipObject* object) {
  return object ? static_cast<Handle*>(object->GetNativeHandle()) : nullptr;
}

// Defines the typed handle, copy and move of a wrapper class.
#define GDIP_WRAPPER_HANDLE(Class, HandleType)                               \
 public:                                                                     \
  Class() = default;                                                         \
  Class(const Class& other) : GdipObject(other) {}                           \
  Class& operator=(const Class&) = delete;                                   \
  Class(Class&& other) noexcept { TakeFrom(other); }                         \
  void SetTypedHandle(void* handle) override {                               \
    TypedHandle = static_cast<HandleType*>(handle);                          \
    OnHandleSet(handle);                                                     \
  }                                                                          \
  HandleType* TypedHandle = nullptr;                                         \
                                                                             \
 private:

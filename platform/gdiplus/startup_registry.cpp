// Start-up, GDI+'s allocator, the registry of live objects and matrices.
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "platform/gdiplus/gdiplus_objects.h"

namespace gdiplus {
namespace {

// Keeps two pieces of process-wide state: a table of registered objects, keyed by address, and a
// count of start-ups not yet shut down. The flat matrix calls turn a handle into its object with
// Live before touching it, and the create calls also refuse to run until GdiplusStartup has
// succeeded. The helpers for matrices, units and colours hold no state and work on what they are
// given.
struct Registry {
  std::unordered_map<const void*, std::pair<Kind, bool>> objects;  // kind, counted
  int counted = 0;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives every static that may still hold objects
  return *registry;
}

int start_count = 0;
UINT32 started_version = 0;

}  // namespace

void Register(Object* object, bool counted) {
  // An address should be registered once while it is in the table: a second counted registration
  // would raise the total again although the map still holds one entry.
  TheRegistry().objects[object] = {object->kind, counted};
  if (counted) ++TheRegistry().counted;
}

void Unregister(Object* object) {
  auto& objects = TheRegistry().objects;
  auto found = objects.find(object);
  if (found == objects.end()) return;
  // The counted flag lives in the entry, so the total has to be lowered before the entry is
  // erased.
  if (found->second.second) --TheRegistry().counted;
  objects.erase(found);
}

// Compares the address with the table and never reads through it, so a handle to an object already
// gone can be asked about. The right address with another kind also gives false.
bool IsLive(const void* handle, Kind kind) {
  if (handle == nullptr) return false;
  auto& objects = TheRegistry().objects;
  auto found = objects.find(handle);
  return found != objects.end() && found->second.first == kind;
}

bool IsCounted(const void* handle) {
  auto& objects = TheRegistry().objects;
  auto found = objects.find(handle);
  return found != objects.end() && found->second.second;
}

int LiveGdiplusObjectCount() { return TheRegistry().counted; }
bool IsStarted() { return start_count > 0; }
UINT32 LastStartedVersion() { return started_version; }
bool StartedOrFail() { return IsStarted(); }

// Prepend makes the new step act on points first, append last. With a target that scales by 2 and
// a shift of 10, the point x = 1 goes to (1 + 10) * 2 = 22 when prepended and to 1 * 2 + 10 = 12
// when appended.
void MultiplyMatrix(cairo_matrix_t& target, const cairo_matrix_t& by, GpMatrixOrder order) {
  cairo_matrix_t result;
  // cairo_matrix_multiply(r, a, b) applies a first, then b.
  if (order == MatrixOrderPrepend)
    cairo_matrix_multiply(&result, &by, &target);
  else
    cairo_matrix_multiply(&result, &target, &by);
  target = result;
}

Status TranslateMatrix(cairo_matrix_t& target, double dx, double dy, GpMatrixOrder order) {
  cairo_matrix_t by;
  cairo_matrix_init_translate(&by, dx, dy);
  MultiplyMatrix(target, by, order);
  return Ok;
}

Status ScaleMatrix(cairo_matrix_t& target, double sx, double sy, GpMatrixOrder order) {
  // A zero factor would leave a matrix that has no inverse, so it is refused before the target
  // changes.
  if (sx == 0 || sy == 0) return InvalidParameter;
  cairo_matrix_t by;
  cairo_matrix_init_scale(&by, sx, sy);
  MultiplyMatrix(target, by, order);
  return Ok;
}

Status RotateMatrix(cairo_matrix_t& target, double degrees, GpMatrixOrder order) {
  cairo_matrix_t by;
  cairo_matrix_init_rotate(&by, degrees * M_PI / 180.0);
  MultiplyMatrix(target, by, order);
  return Ok;
}

// Gives the pixels in one unit. At 96 dpi a point is 96 / 72 = 1.33 pixels and a document unit 96
// / 300 = 0.32; units not listed, world and pixel among them, count as one pixel.
double UnitToPixels(GpUnit unit, double dpi) {
  switch (unit) {
    case UnitPoint: return dpi / 72.0;
    case UnitInch: return dpi;
    case UnitDocument: return dpi / 300.0;
    case UnitMillimeter: return dpi / 25.4;
    default: return 1.0;
  }
}

void SetSourceArgb(cairo_t* cr, ARGB color) {
  cairo_set_source_rgba(cr, ((color >> 16) & 0xff) / 255.0, ((color >> 8) & 0xff) / 255.0,
                        (color & 0xff) / 255.0, (color >> 24) / 255.0);
}

}  // namespace gdiplus

using gdiplus::Live;
using gdiplus::Matrix;

Status WINAPI Gdiplus::DllExports::GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  // All checks come before the counter moves, so a failed start-up needs no matching shutdown.
  if (token == nullptr || input == nullptr) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
  if (input->SuppressBackgroundThread && output == nullptr) return InvalidParameter;
  if (output != nullptr) *output = GdiplusStartupOutput();
  // Start-ups nest: the library counts as started until as many shutdowns have followed. The token
  // is the new count, so the first is 1 and none is 0.
  ++gdiplus::start_count;
  gdiplus::started_version = input->GdiplusVersion;
  *token = static_cast<ULONG_PTR>(gdiplus::start_count);
  return Ok;
}

void WINAPI Gdiplus::DllExports::GdiplusShutdown(ULONG_PTR token) {
  // Any token but 0 ends one start-up, whichever call handed it out, and the count stops at 0.
  // Registered objects and the last version stay as they are.
  if (token != 0 && gdiplus::start_count > 0) --gdiplus::start_count;
}

// Zero bytes become one, because malloc(0) may return null, which a caller would take for a
// failure.
void* WINAPI Gdiplus::DllExports::GdipAlloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }
void WINAPI Gdiplus::DllExports::GdipFree(void* ptr) { std::free(ptr); }

Status WINAPI Gdiplus::DllExports::GdipCreateMatrix(GpMatrix** matrix) {
  if (matrix == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  return gdiplus::HandOut(std::make_unique<Matrix>(), matrix);
}

Status WINAPI Gdiplus::DllExports::GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix) {
  if (matrix == nullptr) return InvalidParameter;
  if (!gdiplus::IsStarted()) return GdiplusNotInitialized;
  auto created = std::make_unique<Matrix>();
  // cairo's argument order xx, yx, xy, yy, x0, y0 matches m11, m12, m21, m22, dx, dy, so the
  // values pass straight through.
  cairo_matrix_init(&created->m, m11, m12, m21, m22, dx, dy);
  return gdiplus::HandOut(std::move(created), matrix);
}

Status WINAPI Gdiplus::DllExports::GdipCloneMatrix(GpMatrix* matrix, GpMatrix** clone) {
  Matrix* source = Live<Matrix>(matrix);
  if (source == nullptr || clone == nullptr) return InvalidParameter;
  auto copy = std::make_unique<Matrix>();
  copy->m = source->m;
  return gdiplus::HandOut(std::move(copy), clone);
}

Status WINAPI Gdiplus::DllExports::GdipDeleteMatrix(GpMatrix* matrix) { return gdiplus::Destroy<Matrix>(matrix); }

Status WINAPI Gdiplus::DllExports::GdipGetMatrixElements(const GpMatrix* matrix, REAL* elements) {
  Matrix* source = Live<Matrix>(matrix);
  if (source == nullptr || elements == nullptr) return InvalidParameter;
  const cairo_matrix_t& m = source->m;
  // The same order as GdipCreateMatrix2 takes, so the six values can be fed back to it. The
  // caller's array must have room for six.
  const double values[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  for (int i = 0; i < 6; ++i) elements[i] = static_cast<REAL>(values[i]);
  return Ok;
}

Status WINAPI Gdiplus::DllExports::GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  Matrix* target = Live<Matrix>(matrix);
  if (target == nullptr) return InvalidParameter;
  cairo_matrix_init(&target->m, m11, m12, m21, m22, dx, dy);
  return Ok;
}

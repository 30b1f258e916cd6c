// IStream over a global memory block: the block holds exactly the stream's bytes.
#include <atomic>
#include <cstring>
#include <limits>

#include "platform/ole/ole.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// The stream keeps no length of its own: GlobalSize of the block is the stream's size, asked for
// anew by each operation that needs it. Only the reference count is atomic, so block_ and
// position_ need outside locking if threads share a stream.
class HGlobalStream final : public IStream {
 public:
  HGlobalStream(HGLOBAL block, bool delete_on_release) : block_(block), delete_on_release_(delete_on_release) {}

  HGLOBAL Block() const { return block_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (!(riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream)) return E_NOINTERFACE;
    *ppvObject = static_cast<IStream*>(this);
    // The pointer handed out carries its own reference, which the caller must Release.
    AddRef();
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return references_.fetch_add(1) + 1; }

  ULONG STDMETHODCALLTYPE Release() override {
    // The result comes from the value fetch_sub returned, so exactly one caller sees zero. It is
    // kept in a local because the object may be gone by the return.
    const ULONG left = references_.fetch_sub(1) - 1;
    if (left == 0) {
      // The block is freed first, since block_ cannot be read after the delete.
      if (delete_on_release_) GlobalFree(block_);
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead != nullptr) *pcbRead = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    const ULONGLONG size = GlobalSize(block_);
    // Seek may leave the position past the end; without the comparison the unsigned subtraction
    // would wrap to a huge count.
    const ULONGLONG available = position_ < size ? size - position_ : 0;
    // With a 10-byte block at position 7, a request for 5 gives a count of 3 and returns S_FALSE.
    // The cast cannot lose bits because the count never exceeds cb.
    const ULONG count = static_cast<ULONG>(cb < available ? cb : available);
    if (count > 0) {
      const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block_));
      std::memcpy(pv, bytes + position_, count);
      GlobalUnlock(block_);
      position_ += count;
    }
    if (pcbRead != nullptr) *pcbRead = count;
    return count < cb ? S_FALSE : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten != nullptr) *pcbWritten = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    // Returning early keeps an empty write from growing the block when the position lies past its
    // end.
    if (cb == 0) return S_OK;
    const ULONGLONG end = position_ + cb;
    // A block of 10 bytes written with 5 at position 8 grows to 13; a write that ends inside the
    // block leaves its size alone. If the position was past the end, GMEM_ZEROINIT fills the gap
    // with zeros. On failure neither the position nor the block has changed.
    if (end > GlobalSize(block_) && !Grow(end)) return STG_E_MEDIUMFULL;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block_));
    std::memcpy(bytes + position_, pv, cb);
    GlobalUnlock(block_);
    position_ = end;
    if (pcbWritten != nullptr) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    LONGLONG base = 0;
    switch (dwOrigin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(GlobalSize(block_)); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG target = base + dlibMove.QuadPart;
    // Only a target before the start is refused. One past the end is accepted, and the block does
    // not grow until something is written there.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(target);
    if (plibNewPosition != nullptr) plibNewPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override {
    if (libNewSize.QuadPart == GlobalSize(block_)) return S_OK;
    // Despite its name, Grow also shrinks the block here. The position stays where it was, so a
    // Read after shrinking may find nothing.
    return Grow(libNewSize.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
  }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  // Writes go straight into the block, so there is nothing pending to commit.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD) override {
    if (pstatstg == nullptr) return STG_E_INVALIDPOINTER;
    // Zeroing leaves pwcsName null whatever the flag asks, so the caller gets no name to free.
    std::memset(pstatstg, 0, sizeof(*pstatstg));
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = GlobalSize(block_);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override {
    if (ppstm != nullptr) *ppstm = nullptr;
    return E_NOTIMPL;
  }

 private:
  // Private, so the object can only end through the delete in Release.
  ~HGlobalStream() = default;

  // The block is resized in place so the caller's HGLOBAL stays the stream's.
  bool Grow(ULONGLONG size) {
    // Checked before the cast to SIZE_T, which could otherwise cut a large 64-bit size down to a
    // small one.
    if (size > std::numeric_limits<SIZE_T>::max() / 2) return false;
    HGLOBAL resized = GlobalReAlloc(block_, static_cast<SIZE_T>(size), GMEM_MOVEABLE | GMEM_ZEROINIT);
    // A failed GlobalReAlloc leaves the old block valid, so block_ is replaced only after success.
    if (resized == nullptr) return false;
    block_ = resized;
    return true;
  }

  std::atomic<ULONG> references_{1};
  HGLOBAL block_;
  bool delete_on_release_;
  ULONGLONG position_ = 0;
};

}  // namespace

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (ppstm == nullptr) return E_INVALIDARG;
  *ppstm = nullptr;
  HGLOBAL block = hGlobal;
  if (block == nullptr) {
    // The stream starts at zero bytes and grows with the first write.
    block = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (block == nullptr) return E_OUTOFMEMORY;
  } else if (GlobalLock(block) == nullptr) {
    // Locking served as the test of the caller's handle; a handle that cannot be locked is refused
    // before a stream is built on it.
    return E_INVALIDARG;
  } else {
    GlobalUnlock(block);
  }
  auto* stream = new (std::nothrow) HGlobalStream(block, fDeleteOnRelease != FALSE);
  if (stream == nullptr) {
    // Only a block allocated here is freed; the caller's block stays the caller's when creation
    // fails.
    if (hGlobal == nullptr) GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  *ppstm = stream;
  return S_OK;
}

HRESULT WINAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
  if (phglobal == nullptr) return E_INVALIDARG;
  *phglobal = nullptr;
  // Yields null both for a null pstm and for another IStream implementation, which has no block to
  // give.
  auto* stream = dynamic_cast<HGlobalStream*>(pstm);
  if (stream == nullptr) return E_INVALIDARG;
  *phglobal = stream->Block();
  // Ownership does not move: a stream created with fDeleteOnRelease still frees this block on its
  // last Release.
  return S_OK;
}

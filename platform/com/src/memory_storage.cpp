// Streams and storages held in memory. A stream is a position over a shared byte buffer:
// clones and the streams a storage opens share their data, each with its own position.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "comlite/comlite.h"
#include "comlite/interfaces.hpp"

namespace {

// The largest stream this runtime keeps in memory.
constexpr uint64_t kMaxStreamBytes = uint64_t{4} << 30;
// CopyTo moves data in pieces of this size, so its scratch buffer stays at 64 KiB whatever count
// is requested.
constexpr ULONG kCopyChunk = 64 * 1024;

// Every stream over the same data holds it through SharedBuffer, and the last owner frees it. A
// stream can therefore outlive the storage entry that named it.
struct Buffer {
    std::vector<BYTE> bytes;
};

using SharedBuffer = std::shared_ptr<Buffer>;

// Grows or shrinks the buffer; false when the size is above the cap or memory runs out.
bool resizeBuffer(Buffer& buffer, uint64_t size) {
    if (size > kMaxStreamBytes) {
        return false;
    }
    try {
        // Growing zero-fills the new bytes, so a write or SetSize beyond the end leaves zeros in
        // the gap. A failed allocation is caught and reported as false.
        buffer.bytes.resize(static_cast<size_t>(size));
        return true;
    } catch (...) {
        return false;
    }
}

class MemoryStream final : public IStream {
  public:
    // Starts with one reference, owned by the caller. The position may lie past the end of the
    // data.
    MemoryStream(SharedBuffer buffer, uint64_t position)
        : buffer_(std::move(buffer)), position_(position) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        // The one IStream pointer answers all three identifiers.
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG AddRef() override { return ++references_; }

    ULONG Release() override {
        // Uses the value the atomic decrement returns, so only the call that brings the count to
        // zero deletes the object.
        const ULONG remaining = --references_;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        if (read != nullptr) {
            *read = 0;
        }
        if (buffer == nullptr && size > 0) {
            return STG_E_INVALIDPOINTER;
        }
        const std::vector<BYTE>& bytes = buffer_->bytes;
        // A position at or past the end leaves nothing to read. For example, a 10-byte buffer at
        // position 12 yields count 0 and S_FALSE.
        const uint64_t available = position_ < bytes.size() ? bytes.size() - position_ : 0;
        const auto count = static_cast<ULONG>(std::min<uint64_t>(size, available));
        if (count > 0) {
            std::memcpy(buffer, bytes.data() + position_, count);
            position_ += count;
        }
        if (read != nullptr) {
            *read = count;
        }
        // S_FALSE marks a short read, including reaching the end of the data. A zero-size read
        // returns S_OK.
        return count < size ? S_FALSE : S_OK;
    }

    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
        if (written != nullptr) {
            *written = 0;
        }
        if (buffer == nullptr && size > 0) {
            return STG_E_INVALIDPOINTER;
        }
        if (size == 0) {
            return S_OK;
        }
        uint64_t end = 0;
        // If position plus size overflows, the write is refused as a full medium instead of
        // wrapping.
        if (__builtin_add_overflow(position_, uint64_t{size}, &end)) {
            return STG_E_MEDIUMFULL;
        }
        // Writes only grow the buffer; writing inside the data never shrinks it. A write that
        // starts past the end first zero-fills the gap.
        if (end > buffer_->bytes.size() && !resizeBuffer(*buffer_, end)) {
            return STG_E_MEDIUMFULL;
        }
        // memmove tolerates source bytes that overlap the destination in this buffer.
        std::memmove(buffer_->bytes.data() + position_, buffer, size);
        position_ = end;
        if (written != nullptr) {
            *written = size;
        }
        return S_OK;
    }

    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
        int64_t base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<int64_t>(position_);
                break;
            case STREAM_SEEK_END:
                base = static_cast<int64_t>(buffer_->bytes.size());
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        int64_t target = 0;
        // The target must not be negative but may exceed the size. On 10 bytes, STREAM_SEEK_END
        // with -20 fails, and with +5 it sets position 15.
        if (__builtin_add_overflow(base, move, &target) || target < 0) {
            return STG_E_INVALIDFUNCTION;
        }
        position_ = static_cast<uint64_t>(target);
        if (newPosition != nullptr) {
            *newPosition = position_;
        }
        return S_OK;
    }

    HRESULT SetSize(ULONGLONG newSize) override {
        // The position is left alone. After a shrink below it, reads return nothing and the next
        // write grows the data again.
        return resizeBuffer(*buffer_, newSize) ? S_OK : STG_E_MEDIUMFULL;
    }

    HRESULT CopyTo(IStream* target, ULONGLONG size, ULONGLONG* read, ULONGLONG* written) override {
        if (read != nullptr) {
            *read = 0;
        }
        if (written != nullptr) {
            *written = 0;
        }
        if (target == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        // Chunks go through a buffer of their own: the target may share this data.
        std::vector<BYTE> chunk;
        try {
            chunk.resize(kCopyChunk);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        // What is there now is copied, even when the writes make this data grow.
        const uint64_t length = buffer_->bytes.size();
        // Clamped to the bytes between the position and the current end. For example, size 1000 at
        // position 90 of 100 copies 10.
        size = std::min<ULONGLONG>(size, position_ < length ? length - position_ : 0);
        ULONGLONG totalRead = 0;
        ULONGLONG totalWritten = 0;
        HRESULT hr = S_OK;
        while (totalRead < size) {
            const auto want = static_cast<ULONG>(std::min<ULONGLONG>(kCopyChunk, size - totalRead));
            ULONG got = 0;
            // Read advances this stream's position, so afterwards it stands past the bytes copied.
            // A short write by the target does not stop the loop; only a failing status does.
            Read(chunk.data(), want, &got);
            if (got == 0) {
                break;
            }
            totalRead += got;
            ULONG put = 0;
            hr = target->Write(chunk.data(), got, &put);
            totalWritten += put;
            if (FAILED(hr)) {
                break;
            }
        }
        if (read != nullptr) {
            *read = totalRead;
        }
        if (written != nullptr) {
            *written = totalWritten;
        }
        // The read and written totals differ when the target accepts fewer bytes than offered.
        return FAILED(hr) ? hr : S_OK;
    }

    // Data lives only in memory, so commit and revert have nothing to do.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

    HRESULT Clone(IStream** copy) override {
        if (copy == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *copy = new (std::nothrow) MemoryStream(buffer_, position_);
        return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
    }

  private:
    SharedBuffer buffer_;
    uint64_t position_ = 0;
    std::atomic<ULONG> references_{1};
};

IStream* newStream(SharedBuffer buffer) {
    return new (std::nothrow) MemoryStream(std::move(buffer), 0);
}

// Element names compare without regard to ASCII case.
std::u16string nameKey(const OLECHAR* name) {
    std::u16string key;
    for (const OLECHAR* c = name; *c != 0; ++c) {
        key += (*c >= u'a' && *c <= u'z') ? static_cast<OLECHAR>(*c - u'a' + u'A') : *c;
    }
    return key;
}

class MemoryStorage final : public IStorage {
  public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IStorage) {
            *object = static_cast<IStorage*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG AddRef() override { return ++references_; }

    ULONG Release() override {
        const ULONG remaining = --references_;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

    HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** stream) override {
        if (stream == nullptr || name == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *stream = nullptr;
        try {
            const std::u16string key = nameKey(name);
            // An existing name is an error unless STGM_CREATE is set; no other mode bit is looked
            // at. With STGM_CREATE the name gets a fresh empty buffer, and streams already open on
            // the old buffer keep using it, detached from the storage.
            if (streams_.count(key) != 0 && (mode & STGM_CREATE) == 0) {
                return STG_E_FILEALREADYEXISTS;
            }
            auto buffer = std::make_shared<Buffer>();
            streams_[key] = buffer;
            *stream = newStream(std::move(buffer));
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return *stream != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT OpenStream(const OLECHAR* name, void*, DWORD, DWORD, IStream** stream) override {
        if (stream == nullptr || name == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *stream = nullptr;
        try {
            // Each open returns a new stream at position 0 over the named buffer, so writes
            // through one stream show in all the others.
            const auto found = streams_.find(nameKey(name));
            if (found == streams_.end()) {
                return STG_E_FILENOTFOUND;
            }
            *stream = newStream(found->second);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return *stream != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT DestroyElement(const OLECHAR* name) override {
        if (name == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        try {
            // Erasing drops only the storage's reference. Streams still open on that buffer keep
            // their data.
            return streams_.erase(nameKey(name)) != 0 ? S_OK : STG_E_FILENOTFOUND;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    // Nothing is transacted: everything written is already in place.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }

    HRESULT CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage** storage) override {
        return refuse(storage);
    }
    HRESULT OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB_*, DWORD,
                        IStorage** storage) override {
        return refuse(storage);
    }
    HRESULT CopyTo(DWORD, const IID*, SNB_*, IStorage*) override { return E_NOTIMPL; }
    HRESULT MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) override {
        if (elements != nullptr) {
            *elements = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT RenameElement(const OLECHAR*, const OLECHAR*) override { return E_NOTIMPL; }
    HRESULT SetElementTimes(const OLECHAR*, const FILETIME_*, const FILETIME_*,
                            const FILETIME_*) override {
        return E_NOTIMPL;
    }
    HRESULT SetClass(REFCLSID) override { return E_NOTIMPL; }
    HRESULT SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

  private:
    // Nested storages are not supported. The out pointer is cleared when one is given.
    static HRESULT refuse(IStorage** storage) {
        if (storage != nullptr) {
            *storage = nullptr;
        }
        return E_NOTIMPL;
    }

    // Keyed by nameKey, so names that differ only in ASCII case are one element.
    std::map<std::u16string, SharedBuffer> streams_;
    // Starts at 1 for the reference handed out by StgCreateDocfile.
    std::atomic<ULONG> references_{1};
};

}  // namespace

extern "C" {

// With a null initial the stream starts empty whatever size says; otherwise size bytes are copied.
// Returns null when memory runs out.
COMLITE_API IStream* SHCreateMemStream(const BYTE* initial, UINT size) {
    try {
        auto buffer = std::make_shared<Buffer>();
        if (initial != nullptr) {
            buffer->bytes.assign(initial, initial + size);
        }
        return newStream(std::move(buffer));
    } catch (...) {
        return nullptr;
    }
}

// Only a null name is accepted, and it gives an empty storage held in memory. The mode and
// reserved arguments are ignored.
COMLITE_API HRESULT StgCreateDocfile(const OLECHAR* name, DWORD, DWORD, IStorage** storage) {
    if (storage == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    *storage = nullptr;
    if (name != nullptr) {
        return STG_E_INVALIDFUNCTION;  // only storages in memory are made here
    }
    *storage = new (std::nothrow) MemoryStorage();
    return *storage != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // extern "C"

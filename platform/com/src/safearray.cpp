// SAFEARRAY: a descriptor (bounds stored last dimension first) over a column-major data
// block. Every descriptor is allocated with a 16-byte header in front of it; arrays made
// for a type keep that type in the header's last 4 bytes (FADF_HAVEVARTYPE).
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "comlite/comlite.h"
#include "comlite/vartype.hpp"

namespace {

// Descriptors sit this many bytes into their calloc'd block. headerOf steps back by this amount to
// get the pointer that must be freed.
constexpr size_t kHeaderBytes = 16;
constexpr size_t kVartypeOffset = 4;  // bytes before the descriptor
// Caps the data block at 4 GiB. dataBytes returns nullopt above it, and SafeArrayAllocData then
// reports E_OUTOFMEMORY.
constexpr uint64_t kMaxDataBytes = uint64_t{4} << 30;
// cDims is a USHORT, so allocateDescriptor rejects larger counts instead of letting its cast
// truncate them.
constexpr UINT kMaxDims = std::numeric_limits<USHORT>::max();
// SafeArrayLock fails with E_UNEXPECTED once cLocks reaches this count.
constexpr ULONG kMaxLocks = 0xFFFF;
// Arrays whose memory belongs to the caller (stack, static, embedded in a structure).
constexpr USHORT kCallerOwned = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;

// VT_VARIANT elements take a whole VARIANT; every other type's size comes from com::storedSize. A
// zero result makes SafeArrayAllocDescriptorEx reject the type.
ULONG elementSize(VARTYPE vt) {
    return vt == VT_VARIANT ? static_cast<ULONG>(sizeof(VARIANT))
                            : static_cast<ULONG>(com::storedSize(vt));
}

// Only these four types get an ownership flag. With no flag, kindOf treats elements as Plain: they
// are copied bytewise and never released.
USHORT featuresOf(VARTYPE vt) {
    switch (vt) {
        case VT_BSTR:
            return FADF_BSTR;
        case VT_UNKNOWN:
            return FADF_UNKNOWN;
        case VT_DISPATCH:
            return FADF_DISPATCH;
        case VT_VARIANT:
            return FADF_VARIANT;
        default:
            return 0;
    }
}

// How elements are copied and released; the flag must agree with the element size.
enum class ElementKind { Plain, Bstr, Interface, Variant };

// Both the flag and cbElements must match. FADF_BSTR with a cbElements other than sizeof(BSTR)
// falls through to Plain. When several flags are set, VARIANT wins, then BSTR, then the interface
// flags.
ElementKind kindOf(const SAFEARRAY* array) {
    const USHORT features = array->fFeatures;
    if ((features & FADF_VARIANT) && array->cbElements == sizeof(VARIANT)) {
        return ElementKind::Variant;
    }
    if ((features & FADF_BSTR) && array->cbElements == sizeof(BSTR)) {
        return ElementKind::Bstr;
    }
    if ((features & (FADF_UNKNOWN | FADF_DISPATCH)) && array->cbElements == sizeof(IUnknown*)) {
        return ElementKind::Interface;
    }
    return ElementKind::Plain;
}

SAFEARRAYBOUND* boundsOf(SAFEARRAY* array) {
    return array->rgsabound;
}

const SAFEARRAYBOUND* boundsOf(const SAFEARRAY* array) {
    return array->rgsabound;
}

// The bound of API dimension dim (1-based).
const SAFEARRAYBOUND& boundOfDimension(const SAFEARRAY* array, UINT dim) {
    // Maps the 1-based API dimension onto reversed storage. With cDims 3, dimension 1 reads index
    // 2 and dimension 3 reads index 0. The caller must keep dim within 1..cDims.
    return boundsOf(array)[array->cDims - dim];
}

// Sized from the offset of rgsabound, so exactly dims bounds follow the fixed fields.
size_t descriptorBytes(UINT dims) {
    return offsetof(SAFEARRAY, rgsabound) + size_t{dims} * sizeof(SAFEARRAYBOUND);
}

// Only valid for descriptors made by allocateDescriptor, whose header precedes them.
char* headerOf(SAFEARRAY* array) {
    return reinterpret_cast<char*>(array) - kHeaderBytes;
}

// Clears *out before any check, so every failure leaves it null. calloc zeroes the header and
// descriptor, so features, element size, lock count, data pointer, bounds and stored vartype all
// start at zero.
HRESULT allocateDescriptor(UINT dims, SAFEARRAY** out) {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    *out = nullptr;
    if (dims == 0 || dims > kMaxDims) {
        return E_INVALIDARG;
    }
    auto* block = static_cast<char*>(std::calloc(1, kHeaderBytes + descriptorBytes(dims)));
    if (block == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Callers only ever see this offset pointer. Passing it straight to free would be invalid; use
    // headerOf.
    auto* array = reinterpret_cast<SAFEARRAY*>(block + kHeaderBytes);
    array->cDims = static_cast<USHORT>(dims);
    *out = array;
    return S_OK;
}

// Widens the type to 32 bits, writes it into the 4 bytes just before the descriptor, and sets the
// flag that SafeArrayGetVartype checks before reading it back.
void storeVartype(SAFEARRAY* array, VARTYPE vt) {
    const uint32_t value = vt;
    std::memcpy(reinterpret_cast<char*>(array) - kVartypeOffset, &value, sizeof value);
    array->fFeatures |= FADF_HAVEVARTYPE;
}

// Does not check FADF_HAVEVARTYPE itself. Both callers test the flag first, because otherwise
// these bytes are just zeroed header.
VARTYPE loadVartype(const SAFEARRAY* array) {
    uint32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(array) - kVartypeOffset, sizeof value);
    return static_cast<VARTYPE>(value);
}

// Number of elements; nullopt when the product overflows.
std::optional<uint64_t> elementCount(const SAFEARRAY* array) {
    // Product of every dimension's cElements. Bounds of 3 and 4 give 12, and any zero-length
    // dimension gives 0.
    uint64_t count = 1;
    for (UINT i = 0; i < array->cDims; ++i) {
        // The builtin stores the wrapped product and returns true on overflow, which is reported
        // as nullopt.
        if (__builtin_mul_overflow(count, uint64_t{boundsOf(array)[i].cElements}, &count)) {
            return std::nullopt;
        }
    }
    return count;
}

// Bytes of the data block; nullopt when it overflows or exceeds the cap.
std::optional<size_t> dataBytes(const SAFEARRAY* array) {
    // For example, 12 elements of 16 bytes give 192 bytes. An overflowing count, an overflowing
    // multiply, or more than kMaxDataBytes all yield nullopt.
    const std::optional<uint64_t> count = elementCount(array);
    uint64_t bytes = 0;
    if (!count || __builtin_mul_overflow(*count, uint64_t{array->cbElements}, &bytes) ||
        bytes > kMaxDataBytes) {
        return std::nullopt;
    }
    return static_cast<size_t>(bytes);
}

// Every dimension's upper bound must be a LONG.
bool boundsFit(const SAFEARRAY* array) {
    for (UINT i = 0; i < array->cDims; ++i) {
        const SAFEARRAYBOUND& bound = boundsOf(array)[i];
        // Computed in int64_t so the sum cannot overflow LONG. A lower bound of LONG max with 2
        // elements lands one past the maximum and is rejected. An empty dimension yields lLbound -
        // 1, which fails when lLbound is LONG min.
        const int64_t upper = int64_t{bound.lLbound} + bound.cElements - 1;
        if (upper > std::numeric_limits<LONG>::max() || upper < std::numeric_limits<LONG>::min()) {
            return false;
        }
    }
    return true;
}

char* elementAt(SAFEARRAY* array, uint64_t index) {
    // index is a linear element number and is not range-checked; callers keep it below
    // elementCount.
    return static_cast<char*>(array->pvData) + index * array->cbElements;
}

// After releasing, the slot is zeroed so a later release finds nothing to free; a zeroed VARIANT
// reads as VT_EMPTY. Plain returns early and leaves its bytes untouched.
void releaseElement(char* element, ElementKind kind) {
    switch (kind) {
        case ElementKind::Bstr: {
            BSTR text = nullptr;
            std::memcpy(&text, element, sizeof text);
            SysFreeString(text);
            break;
        }
        case ElementKind::Interface: {
            IUnknown* object = nullptr;
            std::memcpy(&object, element, sizeof object);
            if (object != nullptr) {
                object->Release();
            }
            break;
        }
        case ElementKind::Variant:
            VariantClear(reinterpret_cast<VARIANT*>(element));
            break;
        case ElementKind::Plain:
            return;
    }
    std::memset(element, 0, kind == ElementKind::Variant ? sizeof(VARIANT) : sizeof(void*));
}

// Does nothing without data, for Plain elements, or when the count overflows. Otherwise every
// element is released in storage order, leaving zeroed slots behind.
void releaseElements(SAFEARRAY* array) {
    const ElementKind kind = kindOf(array);
    const std::optional<uint64_t> count = elementCount(array);
    if (array->pvData == nullptr || kind == ElementKind::Plain || !count) {
        return;
    }
    for (uint64_t i = 0; i < *count; ++i) {
        releaseElement(elementAt(array, i), kind);
    }
}

// Byte offset of the element at indices (indices[0] is dimension 1, the fastest).
HRESULT elementOffset(const SAFEARRAY* array, const LONG* indices, size_t& offset) {
    // Rejecting an overflowing element count first keeps every stride product below within
    // uint64_t.
    if (!elementCount(array)) {
        return E_INVALIDARG;
    }
    uint64_t cell = 0;
    uint64_t stride = 1;
    // Worked example: dimension 1 has lLbound 1 and 3 elements, dimension 2 has lLbound 0 and 4
    // elements, and indices are {2,3}. Dimension 1 gives relative 1, so cell 1 and stride 3.
    // Dimension 2 gives relative 3, so cell 1+9=10, and offset is 10*cbElements.
    for (UINT dim = 1; dim <= array->cDims; ++dim) {
        const SAFEARRAYBOUND& bound = boundOfDimension(array, dim);
        // Subtracting in int64_t keeps negative indices and extreme lower bounds from wrapping, so
        // every out-of-range index returns DISP_E_BADINDEX.
        const int64_t relative = int64_t{indices[dim - 1]} - bound.lLbound;
        if (relative < 0 || relative >= int64_t{bound.cElements}) {
            return DISP_E_BADINDEX;
        }
        cell += static_cast<uint64_t>(relative) * stride;
        stride *= bound.cElements;
    }
    offset = static_cast<size_t>(cell * array->cbElements);
    return S_OK;
}

BSTR duplicateBstr(BSTR text) {
    // Copying by byte length preserves embedded nulls and odd byte counts.
    return SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
}

// Copies one element out of the array, as an owned value.
HRESULT readElement(const char* element, ElementKind kind, ULONG size, void* value) {
    switch (kind) {
        case ElementKind::Bstr: {
            BSTR text = nullptr;
            std::memcpy(&text, element, sizeof text);
            BSTR copy = text != nullptr ? duplicateBstr(text) : nullptr;
            if (text != nullptr && copy == nullptr) {
                return E_OUTOFMEMORY;
            }
            std::memcpy(value, &copy, sizeof copy);
            return S_OK;
        }
        case ElementKind::Interface: {
            IUnknown* object = nullptr;
            std::memcpy(&object, element, sizeof object);
            if (object != nullptr) {
                object->AddRef();
            }
            std::memcpy(value, &object, sizeof object);
            return S_OK;
        }
        case ElementKind::Variant:
            // VariantCopy clears its destination, and value points at caller memory of unknown
            // content, so that memory is initialised first.
            VariantInit(static_cast<VARIANT*>(value));
            return VariantCopy(static_cast<VARIANT*>(value),
                               reinterpret_cast<const VARIANT*>(element));
        case ElementKind::Plain:
            std::memmove(value, element, size);
            return S_OK;
    }
    return E_UNEXPECTED;
}

// Replaces one element: value is the BSTR or interface pointer itself for those kinds, and
// points at the value otherwise.
HRESULT writeElement(char* element, ElementKind kind, ULONG size, const void* value) {
    switch (kind) {
        case ElementKind::Bstr: {
            auto text = static_cast<BSTR>(const_cast<void*>(value));
            BSTR copy = text != nullptr ? duplicateBstr(text) : nullptr;
            if (text != nullptr && copy == nullptr) {
                return E_OUTOFMEMORY;
            }
            releaseElement(element, kind);
            std::memcpy(element, &copy, sizeof copy);
            return S_OK;
        }
        case ElementKind::Interface: {
            auto* object = static_cast<IUnknown*>(const_cast<void*>(value));
            if (object != nullptr) {
                object->AddRef();
            }
            releaseElement(element, kind);
            std::memcpy(element, &object, sizeof object);
            return S_OK;
        }
        // VariantCopy clears the old element contents itself, so there is no releaseElement here.
        // A null source is rejected for VARIANT and Plain only.
        case ElementKind::Variant:
            if (value == nullptr) {
                return E_INVALIDARG;
            }
            return VariantCopy(reinterpret_cast<VARIANT*>(element),
                               static_cast<const VARIANT*>(value));
        case ElementKind::Plain:
            if (value == nullptr) {
                return E_INVALIDARG;
            }
            std::memmove(element, value, size);
            return S_OK;
    }
    return E_UNEXPECTED;
}

// Fills the freshly zeroed data of target with owned copies of source's elements.
HRESULT copyElements(const SAFEARRAY* source, SAFEARRAY* target, size_t bytes) {
    const ElementKind kind = kindOf(source);
    if (kind == ElementKind::Plain) {
        std::memcpy(target->pvData, source->pvData, bytes);
        return S_OK;
    }
    const auto* from = static_cast<const char*>(source->pvData);
    auto* to = static_cast<char*>(target->pvData);
    for (size_t offset = 0; offset < bytes; offset += source->cbElements) {
        const HRESULT hr = readElement(from + offset, kind, source->cbElements, to + offset);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

// Runs an element access with the array locked, so it cannot be destroyed meanwhile.
template <class Access>
HRESULT withElement(SAFEARRAY* array, const LONG* indices, Access access) {
    if (array == nullptr || indices == nullptr || array->pvData == nullptr) {
        return E_INVALIDARG;
    }
    size_t offset = 0;
    HRESULT hr = elementOffset(array, indices, offset);
    if (FAILED(hr)) {
        return hr;
    }
    hr = SafeArrayLock(array);
    if (FAILED(hr)) {
        return hr;
    }
    hr = access(static_cast<char*>(array->pvData) + offset);
    SafeArrayUnlock(array);
    return hr;
}

}  // namespace

extern "C" {

// The descriptor comes back with zero element size, no features and no vartype. The caller fills
// these and the bounds before SafeArrayAllocData.
COMLITE_API HRESULT SafeArrayAllocDescriptor(UINT dims, SAFEARRAY** out) {
    return allocateDescriptor(dims, out);
}

// Unsupported types are rejected before any allocation. On success the element size, ownership
// flag and stored vartype are all set.
COMLITE_API HRESULT SafeArrayAllocDescriptorEx(VARTYPE type, UINT dims, SAFEARRAY** out) {
    const ULONG size = elementSize(type);
    if (size == 0) {
        if (out != nullptr) {
            *out = nullptr;
        }
        return E_INVALIDARG;
    }
    const HRESULT hr = allocateDescriptor(dims, out);
    if (FAILED(hr)) {
        return hr;
    }
    (*out)->cbElements = size;
    (*out)->fFeatures = featuresOf(type);
    storeVartype(*out, type);
    return S_OK;
}

// Bounds must already be in the descriptor. An upper bound outside LONG is E_INVALIDARG, while
// size overflow or the cap is E_OUTOFMEMORY. An empty array still gets one byte, so pvData is
// non-null and passes the element-access checks.
COMLITE_API HRESULT SafeArrayAllocData(SAFEARRAY* array) {
    if (array == nullptr || !boundsFit(array)) {
        return E_INVALIDARG;
    }
    const std::optional<size_t> bytes = dataBytes(array);
    if (!bytes) {
        return E_OUTOFMEMORY;
    }
    void* data = std::calloc(*bytes == 0 ? 1 : *bytes, 1);
    if (data == nullptr) {
        return E_OUTOFMEMORY;
    }
    array->pvData = data;
    return S_OK;
}

// Any failure returns null. A freshly made descriptor has no caller-owned flags, so
// SafeArrayDestroyDescriptor really frees it.
COMLITE_API SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, const SAFEARRAYBOUND* bounds) {
    SAFEARRAY* array = nullptr;
    if (bounds == nullptr || FAILED(SafeArrayAllocDescriptorEx(type, dims, &array))) {
        return nullptr;
    }
    // The caller lists dimension 1 first; the descriptor stores it last.
    for (UINT i = 0; i < dims; ++i) {
        boundsOf(array)[dims - 1 - i] = bounds[i];
    }
    if (FAILED(SafeArrayAllocData(array))) {
        SafeArrayDestroyDescriptor(array);
        return nullptr;
    }
    return array;
}

COMLITE_API SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements) {
    // Braced in member order: element count first, then lower bound.
    const SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(type, 1, &bound);
}

// Owned elements are released even in caller-owned arrays, but their memory is never freed. Static
// arrays are also zeroed. Heap data is freed and pvData nulled, so a second call frees null.
COMLITE_API HRESULT SafeArrayDestroyData(SAFEARRAY* array) {
    if (array == nullptr) {
        return E_INVALIDARG;
    }
    if (array->cLocks > 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    releaseElements(array);
    if (array->fFeatures & kCallerOwned) {
        if (array->fFeatures & FADF_STATIC) {
            if (const std::optional<size_t> bytes = dataBytes(array); bytes && array->pvData) {
                std::memset(array->pvData, 0, *bytes);
            }
        }
        return S_OK;
    }
    std::free(array->pvData);
    array->pvData = nullptr;
    return S_OK;
}

// Only the descriptor block is freed here, never pvData, so data must be destroyed first.
// Caller-owned descriptors are left alone.
COMLITE_API HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* array) {
    if (array == nullptr) {
        return E_INVALIDARG;
    }
    if (array->cLocks > 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    if ((array->fFeatures & kCallerOwned) == 0) {
        std::free(headerOf(array));
    }
    return S_OK;
}

// Unlike the two halves it calls, a null array counts as success here. If destroying the data
// fails, the descriptor is kept.
COMLITE_API HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (array == nullptr) {
        return S_OK;
    }
    if (array->cLocks > 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    const HRESULT hr = SafeArrayDestroyData(array);
    return FAILED(hr) ? hr : SafeArrayDestroyDescriptor(array);
}

COMLITE_API UINT SafeArrayGetDim(SAFEARRAY* array) {
    // A null array reports zero.
    return array == nullptr ? 0 : array->cDims;
}

COMLITE_API UINT SafeArrayGetElemsize(SAFEARRAY* array) {
    return array == nullptr ? 0 : array->cbElements;
}

// dim is 1-based and counted from the caller's first dimension.
COMLITE_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (array == nullptr || bound == nullptr) {
        return E_INVALIDARG;
    }
    if (dim < 1 || dim > array->cDims) {
        return DISP_E_BADINDEX;
    }
    *bound = boundOfDimension(array, dim).lLbound;
    return S_OK;
}

COMLITE_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (array == nullptr || bound == nullptr) {
        return E_INVALIDARG;
    }
    if (dim < 1 || dim > array->cDims) {
        return DISP_E_BADINDEX;
    }
    const SAFEARRAYBOUND& stored = boundOfDimension(array, dim);
    // lLbound -2 with 5 elements gives 2. An empty dimension gives lLbound - 1, and results
    // outside LONG return DISP_E_OVERFLOW.
    const int64_t upper = int64_t{stored.lLbound} + stored.cElements - 1;
    if (upper > std::numeric_limits<LONG>::max() || upper < std::numeric_limits<LONG>::min()) {
        return DISP_E_OVERFLOW;
    }
    *bound = static_cast<LONG>(upper);
    return S_OK;
}

// A stored vartype wins. Otherwise the type is inferred from the ownership flags in the order
// BSTR, UNKNOWN, DISPATCH, VARIANT. Plain arrays without a stored type yield E_INVALIDARG.
COMLITE_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
    if (array == nullptr || type == nullptr) {
        return E_INVALIDARG;
    }
    const USHORT features = array->fFeatures;
    if (features & FADF_HAVEVARTYPE) {
        *type = loadVartype(array);
    } else if (features & FADF_BSTR) {
        *type = VT_BSTR;
    } else if (features & FADF_UNKNOWN) {
        *type = VT_UNKNOWN;
    } else if (features & FADF_DISPATCH) {
        *type = VT_DISPATCH;
    } else if (features & FADF_VARIANT) {
        *type = VT_VARIANT;
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

// Each successful Lock needs a matching Unlock. The destroy functions refuse to run while the
// count is nonzero.
COMLITE_API HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (array == nullptr) {
        return E_INVALIDARG;
    }
    if (array->cLocks >= kMaxLocks) {
        return E_UNEXPECTED;
    }
    ++array->cLocks;
    return S_OK;
}

COMLITE_API HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (array == nullptr) {
        return E_INVALIDARG;
    }
    // A zero count is an error rather than a wrap-around.
    if (array->cLocks == 0) {
        return E_UNEXPECTED;
    }
    --array->cLocks;
    return S_OK;
}

// Locks, then exposes pvData; on lock failure *data is null. Pair each success with
// SafeArrayUnaccessData.
COMLITE_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (array == nullptr || data == nullptr) {
        return E_INVALIDARG;
    }
    const HRESULT hr = SafeArrayLock(array);
    *data = SUCCEEDED(hr) ? array->pvData : nullptr;
    return hr;
}

COMLITE_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    return SafeArrayUnlock(array);
}

// No lock is taken, so the pointer stays usable only while the array lives. *element is left
// unchanged on failure.
COMLITE_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element) {
    if (array == nullptr || indices == nullptr || element == nullptr || array->pvData == nullptr) {
        return E_INVALIDARG;
    }
    size_t offset = 0;
    const HRESULT hr = elementOffset(array, indices, offset);
    if (SUCCEEDED(hr)) {
        *element = static_cast<char*>(array->pvData) + offset;
    }
    return hr;
}

// withElement does not look at value, so the output pointer is checked here.
COMLITE_API HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value) {
    if (value == nullptr) {
        return E_INVALIDARG;
    }
    return withElement(array, indices, [&](char* element) {
        return readElement(element, kindOf(array), array->cbElements, value);
    });
}

COMLITE_API HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value) {
    return withElement(array, indices, [&](char* element) {
        return writeElement(element, kindOf(array), array->cbElements, value);
    });
}

// A null source gives success with a null copy. Caller-owned flags are dropped so the copy is
// heap-owned and freed by SafeArrayDestroy. Bounds are copied in stored order, and a source
// without data yields a descriptor-only copy.
COMLITE_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** target) {
    if (target == nullptr) {
        return E_INVALIDARG;
    }
    *target = nullptr;
    if (source == nullptr) {
        return S_OK;
    }
    SAFEARRAY* copy = nullptr;
    HRESULT hr = allocateDescriptor(source->cDims, &copy);
    if (FAILED(hr)) {
        return hr;
    }
    copy->fFeatures = static_cast<USHORT>(source->fFeatures & ~kCallerOwned);
    copy->cbElements = source->cbElements;
    if (source->fFeatures & FADF_HAVEVARTYPE) {
        storeVartype(copy, loadVartype(source));
    }
    std::memcpy(boundsOf(copy), boundsOf(source), source->cDims * sizeof(SAFEARRAYBOUND));
    if (source->pvData != nullptr) {
        hr = SafeArrayAllocData(copy);
        if (FAILED(hr)) {
            SafeArrayDestroyDescriptor(copy);
            return hr;
        }
        // The dereference holds because SafeArrayAllocData succeeded, which required dataBytes to
        // have a value for these same bounds and element size.
        hr = copyElements(source, copy, *dataBytes(copy));
        if (FAILED(hr)) {
            // Destroying the whole copy releases the elements already duplicated; the untouched
            // slots are zero.
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *target = copy;
    return S_OK;
}

}  // extern "C"

/*
 * Serialises a control's extent and mapped dispatch properties to a stream and back. Saving reads
 * each property with a property-get Invoke, coerces it to the map's type, and writes the type word
 * and raw bytes. Loading first reads every entry into a buffer of VARIANTs, then sets the extent
 * and puts each property. The stream carries no property count, so the map used to load must match
 * the one used to save.
 */
#include "controls/persistence.hpp"

#include <cstring>
#include <vector>

#include "comlite/vartype.hpp"

namespace controls {

namespace {

// Bytes a value of a fixed-size type takes in the stream; 0 for types it cannot carry.
size_t valueSize(VARTYPE type) {
    return com::scalarSize(type);
}

HRESULT writeBytes(IStream* stream, const void* data, ULONG size) {
    ULONG written = 0;
    const HRESULT hr = stream->Write(data, size, &written);
    if (FAILED(hr)) {
        return hr;
    }
    // A short write is reported as a full medium even when Write itself succeeded.
    return written == size ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT readBytes(IStream* stream, void* data, ULONG size) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(data, size, &read);
    if (FAILED(hr)) {
        return hr;
    }
    // A short read means the stream is truncated, and the load fails.
    return read == size ? S_OK : E_FAIL;
}

template <class T>
HRESULT writeValue(IStream* stream, T value) {
    return writeBytes(stream, &value, sizeof(value));  // the platform is little-endian
}

template <class T>
HRESULT readValue(IStream* stream, T& value) {
    return readBytes(stream, &value, sizeof(value));
}

HRESULT getProperty(IDispatch* control, DISPID id, VARTYPE type, VARIANT& value) {
    // A property get takes no arguments.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                 &result, nullptr, nullptr);
    if (SUCCEEDED(hr)) {
        // Coerces the returned value to the map's type, so a property that cannot convert fails
        // the save.
        hr = VariantChangeType(&value, &result, 0, type);
    }
    VariantClear(&result);
    return hr;
}

HRESULT putProperty(IDispatch* control, DISPID id, VARIANT& value) {
    DISPID named = DISPID_PROPERTYPUT;
    // A property put must name its single argument DISPID_PROPERTYPUT.
    DISPPARAMS params{&value, &named, 1, 1};
    return control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params,
                           nullptr, nullptr, nullptr);
}

}  // namespace

ULONGLONG controlStreamSize(std::span<const PersistedProperty> properties) {
    // The version, cx and cy take four bytes each, so 12 bytes come before the properties. Each
    // property then adds its two-byte VARTYPE plus its value size.
    ULONGLONG size = 12;
    for (const PersistedProperty& p : properties) {
        size += sizeof(VARTYPE) + valueSize(p.type);
    }
    return size;
}

HRESULT saveControlStream(IStream* stream, IDispatch* control, const SIZEL& extent,
                          std::span<const PersistedProperty> properties) {
    if (stream == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = writeValue(stream, kStreamVersion);
    if (SUCCEEDED(hr)) {
        hr = writeValue(stream, static_cast<uint32_t>(extent.cx));
    }
    if (SUCCEEDED(hr)) {
        hr = writeValue(stream, static_cast<uint32_t>(extent.cy));
    }
    for (const PersistedProperty& p : properties) {
        if (FAILED(hr)) {
            break;
        }
        VARIANT value;
        VariantInit(&value);
        hr = getProperty(control, p.id, p.type, value);
        if (SUCCEEDED(hr)) {
            hr = writeValue(stream, value.vt);
        }
        if (SUCCEEDED(hr)) {
            // The scalar starts at the beginning of the VARIANT's value union, so llVal addresses
            // it whatever its width.
            hr = writeBytes(stream, &value.llVal, static_cast<ULONG>(valueSize(value.vt)));
        }
        VariantClear(&value);
    }
    return hr;
}

HRESULT loadControlStream(IStream* stream, IDispatch* control, SIZEL& extent,
                          std::span<const PersistedProperty> properties) {
    if (stream == nullptr) {
        return E_POINTER;
    }
    uint32_t version = 0;
    if (HRESULT hr = readValue(stream, version); FAILED(hr)) {
        return hr;
    }
    // Older versions are read with the same layout; only newer versions are refused.
    if (version > kStreamVersion) {
        return E_FAIL;
    }
    uint32_t cx = 0;
    uint32_t cy = 0;
    if (HRESULT hr = readValue(stream, cx); FAILED(hr)) {
        return hr;
    }
    if (HRESULT hr = readValue(stream, cy); FAILED(hr)) {
        return hr;
    }
    // Values are staged here so that a truncated or unsupported entry fails before the extent or
    // any property changes.
    std::vector<VARIANT> values(properties.size());
    for (VARIANT& value : values) {
        VariantInit(&value);
        VARTYPE type = VT_EMPTY;
        if (HRESULT hr = readValue(stream, type); FAILED(hr)) {
            return hr;
        }
        // A zero size marks a type the stream cannot carry, such as a string or an object.
        const size_t size = valueSize(type);
        if (size == 0) {
            return E_FAIL;
        }
        if (HRESULT hr = readBytes(stream, &value.llVal, static_cast<ULONG>(size)); FAILED(hr)) {
            return hr;
        }
        value.vt = type;
    }
    // From here on the control changes. A failing put returns E_FAIL with the extent and the
    // earlier properties already applied.
    extent.cx = static_cast<LONG>(cx);
    extent.cy = static_cast<LONG>(cy);
    for (size_t i = 0; i < properties.size(); ++i) {
        if (FAILED(putProperty(control, properties[i].id, values[i]))) {
            return E_FAIL;
        }
    }
    return S_OK;
}

}  // namespace controls

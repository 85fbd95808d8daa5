// Helpers of the view control's tests: a host widget with the control active in it, calls
// by dispatch identifier as the program makes them, images as byte arrays, and an event
// sink that records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "comlite-qt/window_handle.hpp"
#include "comlite/interfaces.hpp"
#include "dispatch_call.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "server_library.hpp"

namespace view_test {

using namespace testing_support;

using namespace quarvo::view;

inline void ensureApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "quarvo_view_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the process
    }
}

// Calls a method with its arguments in declaration order.
inline HRESULT call(IDispatch* object, DISPID id, std::vector<VARIANT> args = {}) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

// A byte array of the given extents, lower bounds 0.
inline SAFEARRAY* byteArray(ULONG channels, ULONG width, ULONG height) {
    const SAFEARRAYBOUND bounds[3] = {{channels, 0}, {width, 0}, {height, 0}};
    return SafeArrayCreate(VT_UI1, 3, bounds);
}

// An image whose pixel (x, row) — row 0 the bottom row — has the colour `color(x, row)`
// (0x00RRGGBB as bytes B, G, R).
inline SAFEARRAY* imageArray(int width, int height,
                             const std::function<uint32_t(int, int)>& color) {
    SAFEARRAY* array = byteArray(4, static_cast<ULONG>(width), static_cast<ULONG>(height));
    auto* data = static_cast<uint8_t*>(array->pvData);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = color(x, row);
            uint8_t* p = data + 4 * (x + width * row);
            p[0] = static_cast<uint8_t>(c & 0xFF);
            p[1] = static_cast<uint8_t>(c >> 8 & 0xFF);
            p[2] = static_cast<uint8_t>(c >> 16 & 0xFF);
            p[3] = 0x77;
        }
    }
    return array;
}

inline HRESULT passArray(IDispatch* view, DISPID id, SAFEARRAY* array) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = array;
    return call(view, id, {v});
}

// Clears the image as the program does when a frame cannot be decoded: a 1 x 1 x 1 array.
inline void clearImage(IDispatch* view) {
    SAFEARRAY* array = byteArray(1, 1, 1);
    passArray(view, DISPID_SetImage, array);
    SafeArrayDestroy(array);
}

// What GetScreen returns: pixels as 0x00RRGGBB, addressed from the top line.
struct Screen {
    bool success = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;  // as returned: B, G, R, fourth byte; bottom row first

    uint32_t at(int x, int line) const {
        const uint8_t* p = bytes.data() + 4 * (x + width * (height - 1 - line));
        return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
};

inline Screen getScreen(IDispatch* view) {
    SAFEARRAY* array = nullptr;
    VARIANT_BOOL success = VARIANT_FALSE;
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BYREF | VT_BOOL;  // Success (last argument first)
    args[0].pboolVal = &success;
    args[1].vt = VT_BYREF | VT_ARRAY | VT_UI1;
    args[1].pparray = &array;
    DISPPARAMS params{args, nullptr, 2, 0};
    Screen screen;
    if (view->Invoke(DISPID_GetScreen, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                     nullptr) != S_OK) {
        return screen;
    }
    screen.success = success == VARIANT_TRUE;
    if (array != nullptr) {
        screen.width = static_cast<int>(array->rgsabound[1].cElements);
        screen.height = static_cast<int>(array->rgsabound[0].cElements);
        const auto* data = static_cast<const uint8_t*>(array->pvData);
        screen.bytes.assign(data, data + static_cast<size_t>(screen.width) * screen.height * 4);
        SafeArrayDestroy(array);
    }
    return screen;
}

template <class T>
T* query(IUnknown* object, const IID& iid) {
    void* result = nullptr;
    return object->QueryInterface(iid, &result) == S_OK ? static_cast<T*>(result) : nullptr;
}

// HIMETRIC for a number of pixels at 96 dpi.
inline LONG himetric(int pixels) {
    return MulDiv(pixels, 2540, 96);
}

// One event as a sink received it.
struct ReceivedEvent {
    DISPID id = 0;
    std::vector<VARIANT> args;  // in declaration order, copies the sink owns
};

// An IImageViewEvents sink that records every event; it may change the point arrays it
// receives to show that they are its own.
class RecordingSink final : public IDispatch {
  public:
    ~RecordingSink() { clear(); }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_IImageViewEvents) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        EXPECT_EQ(flags, DISPATCH_METHOD);
        ReceivedEvent event;
        event.id = id;
        for (UINT i = params->cArgs; i > 0; --i) {
            VARIANT copy;
            VariantInit(&copy);
            VariantCopy(&copy, &params->rgvarg[i - 1]);
            event.args.push_back(copy);
            VARIANT& given = params->rgvarg[i - 1];
            if (scribble && given.vt == (VT_ARRAY | VT_R8) && given.parray != nullptr) {
                static_cast<double*>(given.parray->pvData)[0] = -12345.0;
            }
        }
        events.push_back(std::move(event));
        return S_OK;
    }
    void clear() {
        for (ReceivedEvent& e : events) {
            for (VARIANT& v : e.args) {
                VariantClear(&v);
            }
        }
        events.clear();
    }
    // The events with one dispatch identifier, in order.
    std::vector<const ReceivedEvent*> named(DISPID id) const {
        std::vector<const ReceivedEvent*> result;
        for (const ReceivedEvent& e : events) {
            if (e.id == id) {
                result.push_back(&e);
            }
        }
        return result;
    }

    ULONG references = 1;
    bool scribble = false;
    std::vector<ReceivedEvent> events;
};

// The view control active in a host widget, at a window size of `width` × `height`.
class ViewFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureApplication();
        host = std::make_unique<QWidget>();
        host->resize(800, 700);
        host->show();  // the view's window gets its move and resize events at once
        view = library.create<IDispatch>(CLSID_ImageView, IID_IDispatch);
        ASSERT_NE(view, nullptr);
        ole = query<IOleObject>(view, IID_IOleObject);
        inPlace = query<IOleInPlaceObject>(view, IID_IOleInPlaceObject);
        ASSERT_NE(ole, nullptr);
        ASSERT_NE(inPlace, nullptr);
    }
    void TearDown() override {
        for (auto& [point, cookie] : connections) {
            point->Unadvise(cookie);
            point->Release();
        }
        if (inPlace != nullptr) {
            inPlace->InPlaceDeactivate();
            inPlace->Release();
        }
        if (ole != nullptr) {
            ole->Release();
        }
        if (view != nullptr) {
            view->Release();
        }
        host.reset();
    }

    // Sets the extent and activates the control in a window of that size.
    void activate(int width, int height, int left = 10, int top = 20) {
        SIZEL extent{himetric(width), himetric(height)};
        ASSERT_EQ(ole->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
        RECT position{left, top, left + width, top + height};
        ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0,
                              comqt::handleFromWidget(host.get()), &position),
                  S_OK);
        ASSERT_NE(window(), nullptr);
    }

    QWidget* window() const {
        HWND handle = nullptr;
        inPlace->GetWindow(&handle);
        return comqt::widgetFromHandle(handle);
    }

    void connect(RecordingSink& sink) {
        auto* container = query<IConnectionPointContainer>(view, IID_IConnectionPointContainer);
        ASSERT_NE(container, nullptr);
        IConnectionPoint* point = nullptr;
        ASSERT_EQ(container->FindConnectionPoint(DIID_IImageViewEvents, &point), S_OK);
        container->Release();
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
        connections.emplace_back(point, cookie);
    }

    // Sends a mouse event to the view's window at a client position.
    void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = window();
        const QPointF local(x, y);
        QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, modifiers);
        QApplication::sendEvent(target, &event);
    }
    void press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, x, y, button, button);
    }
    void release(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, x, y, button, Qt::NoButton);
    }
    void move(int x, int y, Qt::MouseButtons buttons = Qt::LeftButton) {
        mouse(QEvent::MouseMove, x, y, Qt::NoButton, buttons);
    }
    void click(int x, int y) {
        press(x, y);
        release(x, y);
    }

    testing_support::ServerLibrary library{"QuarvoImageView"};
    std::unique_ptr<QWidget> host;
    IDispatch* view = nullptr;
    IOleObject* ole = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    std::vector<std::pair<IConnectionPoint*, DWORD>> connections;
};

}  // namespace view_test

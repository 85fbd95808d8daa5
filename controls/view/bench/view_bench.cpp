// The preview tick of the program: SetImage and ShrinkToFit of a 640 x 480 frame shown in a
// 640 x 480 window, measured beside a plain copy of the frame's bytes; the window's picture
// is rendered when the window paints.
// The "ratio" counter of BM_PreviewTickToCopy is the tick's cost in copies (at most 20).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comlite-qt/window_handle.hpp"
#include "comlite/interfaces.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "server_library.hpp"

namespace {

using namespace quarvo::view;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr size_t kBytes = size_t{kWidth} * kHeight * 4;

HRESULT invoke(IDispatch* view, DISPID id, WORD flags, VARIANT* args, UINT count) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args, flags == DISPATCH_PROPERTYPUT ? &named : nullptr, count,
                      flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    return view->Invoke(id, IID_NULL, 0, flags, &params, nullptr, nullptr, nullptr);
}

// The offscreen application every widget needs, made before the first one.
struct Application {
    Application() {
        setenv("QUARVO_BIN_DIR", QUARVO_BIN_DIR, 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "view_bench";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) {
            new QApplication(argc, argv);
        }
    }
};

// The view active in a host, showing 640 x 480 frames.
struct Preview {
    Preview() {
        host.resize(800, 600);
        host.show();
        view = library.create<IDispatch>(CLSID_ImageView, IID_IDispatch);
        void* object = nullptr;
        view->QueryInterface(IID_IOleObject, &object);
        ole = static_cast<IOleObject*>(object);
        SIZEL extent{MulDiv(kWidth, 2540, 96), MulDiv(kHeight, 2540, 96)};
        ole->SetExtent(DVASPECT_CONTENT, &extent);
        RECT position{0, 0, kWidth, kHeight};
        ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, comqt::handleFromWidget(&host),
                    &position);
        const SAFEARRAYBOUND bounds[3] = {{4, 0}, {kWidth, 0}, {kHeight, 0}};
        frame = SafeArrayCreate(VT_UI1, 3, bounds);
        auto* bytes = static_cast<uint8_t*>(frame->pvData);
        for (size_t i = 0; i < kBytes; ++i) {
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 2560);
        }
    }
    ~Preview() {
        SafeArrayDestroy(frame);
        ole->Release();
        view->Release();
    }
    void setAutoRefresh(bool on) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
        invoke(view, DISPID_AutoRefresh, DISPATCH_PROPERTYPUT, &v, 1);
    }
    // SetImage renders once whatever AutoRefresh says; ShrinkToFit does not while it is off.
    void tick() {
        VARIANT image;
        VariantInit(&image);
        image.vt = VT_ARRAY | VT_UI1;
        image.parray = frame;
        invoke(view, DISPID_SetImage, DISPATCH_METHOD, &image, 1);
        invoke(view, DISPID_ShrinkToFit, DISPATCH_METHOD, nullptr, 0);
    }

    // The view's window inside the host.
    QWidget* window() { return host.findChild<QWidget*>(QStringLiteral("ImageView")); }

    Application application;
    testing_support::ServerLibrary library{"QuarvoImageView"};
    QWidget host;
    IDispatch* view = nullptr;
    IOleObject* ole = nullptr;
    SAFEARRAY* frame = nullptr;
};

Preview& preview() {
    static Preview* instance = new Preview;
    return *instance;
}

void BM_CopyFrameBytes(benchmark::State& state) {
    Preview& p = preview();
    std::vector<uint8_t> target(kBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), p.frame->pvData, kBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_CopyFrameBytes);

void BM_PreviewTick(benchmark::State& state) {
    Preview& p = preview();
    p.setAutoRefresh(false);
    for (auto _ : state) {
        p.tick();
    }
    p.setAutoRefresh(true);
}
BENCHMARK(BM_PreviewTick);

// The program's own sequence per frame: AutoRefresh off, SetImage, ShrinkToFit, AutoRefresh
// on (two renderings).
void BM_ProgramFrameUpdate(benchmark::State& state) {
    Preview& p = preview();
    for (auto _ : state) {
        p.setAutoRefresh(false);
        p.tick();
        p.setAutoRefresh(true);
    }
}
BENCHMARK(BM_ProgramFrameUpdate);

// The same with the window painted after every frame, as a frame loop that lets the window
// paint each frame shows it.
void BM_ProgramFrameUpdateAndPaint(benchmark::State& state) {
    Preview& p = preview();
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        p.setAutoRefresh(false);
        p.tick();
        p.setAutoRefresh(true);
        p.window()->render(&screen);
    }
}
BENCHMARK(BM_ProgramFrameUpdateAndPaint);

// Both measured in the same iterations, so the ratio compares like with like.
void BM_PreviewTickToCopy(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Preview& p = preview();
    std::vector<uint8_t> target(kBytes);
    p.setAutoRefresh(false);
    Clock::duration copies{};
    Clock::duration ticks{};
    for (auto _ : state) {
        // The copy is timed with its bytes in the cache, as in BM_CopyFrameBytes.
        std::memcpy(target.data(), p.frame->pvData, kBytes);
        benchmark::ClobberMemory();
        const auto start = Clock::now();
        std::memcpy(target.data(), p.frame->pvData, kBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const auto copied = Clock::now();
        p.tick();
        ticks += Clock::now() - copied;
        copies += copied - start;
    }
    p.setAutoRefresh(true);
    state.counters["ratio"] = copies.count() > 0 ? std::chrono::duration<double>(ticks) /
                                                       std::chrono::duration<double>(copies)
                                                 : 0.0;
}
BENCHMARK(BM_PreviewTickToCopy)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

// Saves every frame of a GIF as a BMP file through the frame pipeline, as a video run writes
// its temporary frames: decode, the adjustment sequence at neutral values (the frame resized
// to its own size), the view update and the BMP writer. The libraries of the program folder
// are registered in the registry that COMLITE_REGISTRY_DIR names.
// Usage: pipeline_save_frame_bench FILE.gif OUTPUT_FOLDER
// Prints the number of frames written.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "codec/ImageCodecLib.hpp"
#include "comlite-qt/window_handle.hpp"
#include "comlite/interfaces.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "pipeline/HostedControls.hpp"
#include "quarvo/ImageTransformLib.hpp"
#include "quarvo/ImageUtilityLib.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "server_library.hpp"

namespace {

IDispatch* Create(const char* library, const CLSID& clsid) {
    auto* server = new testing_support::ServerLibrary(library);  // stays loaded
    if (server->handle == nullptr || server->registerServer() != S_OK) {
        std::fprintf(stderr, "cannot register %s\n", server->path.c_str());
        return nullptr;
    }
    IDispatch* object = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&object));
    return object;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE.gif OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    // The libraries lie beside the program.
    setenv("QUARVO_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit().constData(), 0);
    pipeline::HostedControls& hosted = pipeline::Hosted();
    hosted.codec = Create("ImageCodec", quarvo::imagecodec::CLSID_ImageCodec);
    hosted.transform = Create("QuarvoImageTransform", quarvo::transform::CLSID_ImageTransform);
    hosted.view = Create("QuarvoImageView", quarvo::view::CLSID_ImageView);
    hosted.utility = Create("QuarvoImageUtility", quarvo::utility::CLSID_ImageUtility);
    if (hosted.codec == nullptr || hosted.transform == nullptr || hosted.view == nullptr ||
        hosted.utility == nullptr) {
        return 1;
    }
    // The view active in a window of the player's size.
    QWidget host;
    host.resize(480, 360);
    host.show();
    IOleObject* ole = nullptr;
    hosted.view->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole));
    SIZEL extent{MulDiv(480, 2540, 96), MulDiv(360, 2540, 96)};
    ole->SetExtent(DVASPECT_CONTENT, &extent);
    RECT position{0, 0, 480, 360};
    ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, comqt::handleFromWidget(&host),
                &position);

    const QString gif = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]) + u'/';
    if (!pipeline::LoadAnimatedGif(gif)) {
        return 1;
    }
    pipeline::FrameEffects effects;
    effects.Width = pipeline::Gif().GifWidth;
    effects.Height = pipeline::Gif().GifHeight;
    const int32_t count = pipeline::Gif().GifFrameCount;
    for (int32_t n = 1; n <= count; ++n) {
        if (!pipeline::SaveGifFrame(gif, folder + QString::number(n) + QStringLiteral(".bmp"), n,
                                    effects, pipeline::kImageBmp)) {
            return 1;
        }
    }
    std::printf("%d\n", count);
    ole->Release();
    return 0;
}

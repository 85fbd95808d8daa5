#include "pipeline/EncoderRun.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "DispatchCall.hpp"
#include "pipeline/HostedControls.hpp"
#include "shell/Folders.hpp"

namespace pipeline {
namespace {

constexpr DISPID kEncoderCloseOutput = 208;

}  // namespace

void FinishEncoding() {
    try {
        dispatch::CallVoid(Hosted().encoder, kEncoderCloseOutput);
    } catch (const RunTimeError&) {
        // The run goes on whatever the encoder says.
    }
}

QString FrameFilePath(int64_t n) {
    const QString& folder = shell::Folders().TempFolder;
    if (folder.isEmpty()) {
        return {};  // without its folder the name would point into the working folder
    }
    return folder + QString::number(n) + QStringLiteral(".bmp");
}

void DeleteFrameFiles(int32_t first, int32_t last) {
    if (shell::Folders().TempFolder.isEmpty()) {
        return;
    }
    for (int64_t n = first; n <= last; ++n) {
        const QByteArray path = QFile::encodeName(FrameFilePath(n));
        // lstat: a link named like a frame is not a frame of ours, and what it points to is
        // never reached.
        struct stat info {};
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
            ::unlink(path.constData());
        }
    }
}

int64_t MakeInt64(uint32_t low, uint32_t high) {
    return static_cast<int64_t>(uint64_t{high} << 32 | low);
}

double Int64ToDouble(uint32_t low, uint32_t high) {
    // The value as a fixed-point number of four decimals, then over 100.
    return static_cast<double>(MakeInt64(low, high)) / 10000.0 / 100.0;
}

}  // namespace pipeline

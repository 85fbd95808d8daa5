// A conversion run that is ended before it can clean up: it makes its run folder in the Temp
// folder named by its first argument, writes three frame bitmaps there, notes and starts the
// unfinished video named by its second argument, prints "ready" and waits to be killed.
#include <unistd.h>

#include <QFile>

#include <cstdio>

#include "pipeline/HeldTempFolder.hpp"
#include "pipeline/RunFolder.hpp"

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    pipeline::RunFolder run =
        pipeline::RunFolder::MakeIn(pipeline::HeldTempFolder(QString::fromLocal8Bit(argv[1])));
    if (!run.isOpen()) {
        return 1;
    }
    for (int n = 1; n <= 3; ++n) {
        if (!Write(run.frameFilePath(n), "a frame")) {
            return 1;
        }
    }
    const QString unfinished = QString::fromLocal8Bit(argv[2]);
    run.recordUnfinishedVideo(unfinished);
    if (!Write(unfinished, "the first megabytes of a video")) {
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}

// The peer for whole-process GIF loading: reads every frame of a GIF with Qt's own reader, as
// `korvel frames GIF` loads one (walk, cut, decode every frame). Prints the frame count.
#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel_qt_gif_reader GIF\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "gif");
    int frames = 0;
    for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
        ++frames;
    }
    std::printf("%d frames\n", frames);
    return frames > 0 ? 0 : 1;
}

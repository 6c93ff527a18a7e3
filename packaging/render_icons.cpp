// Build-time tool: renders the program's SVG logo into the PNG sizes of the hicolor theme.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s logo.svg outdir size...\n", argv[0]);
        return 2;
    }
    // Set before the application object, which picks its platform when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "%s: not a valid SVG\n", argv[1]);
        return 1;
    }
    const QString outdir = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        // A size that is no number becomes 0, which gives a null image: saving it fails and the
        // tool ends with 1.
        const int size = QByteArray(argv[i]).toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the logo does not
        // paint.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        // The painter must let go of the image before it is saved.
        painter.end();
        const QString file = u"%1/kelumbar-%2.png"_s.arg(outdir).arg(size);
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

// Build-time tool: draws the SVG logo at the sizes given, the same way for both uses:
//   logo.svg out.cpp size...   the pixels as C++ arrays, so that the program shows its logo
//                              without loading the SVG renderer;
//   logo.svg --png dir size... PNG files kelumbar-<size>.png, the icons of the desktop theme.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// As the SVG icon engine draws it: premultiplied ARGB, antialiased, transparent ground.
QImage draw(QSvgRenderer& svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    return image;
}

int writePngs(QSvgRenderer& svg, const QString& dir, int argc, char** argv)
{
    for (int i = 4; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QString file = u"%1/kelumbar-%2.png"_s.arg(dir).arg(size);
        if (!draw(svg, size).save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s logo.svg (out.cpp | --png dir) size...\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "%s: not a valid SVG\n", argv[1]);
        return 1;
    }
    if (qstrcmp(argv[2], "--png") == 0)
        return argc < 5 ? 2 : writePngs(svg, QString::fromLocal8Bit(argv[3]), argc, argv);
    QString text;
    QTextStream out(&text);
    out << "// Drawn from data/logo.svg at build time by logo_pixels.\n#include \"app/logo.h\"\n\n"
           "namespace kelumbar::app {\n\nnamespace {\n\n";
    QStringList entries;
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QImage image = draw(svg, size);
        out << "const unsigned int kPixels" << size << "[] = {";
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x)
                out << ((x % 8) ? " " : "\n    ") << u"0x%1,"_s.arg(line[x], 8, 16, QChar(u'0'));
        }
        out << "\n};\n\n";
        entries << u"    {%1, kPixels%1},"_s.arg(size);
    }
    out << "} // namespace\n\nconst QList<LogoPixels>& logoPixels()\n{\n    static const QList<LogoPixels> all{\n"
        << entries.join(u'\n') << "\n    };\n    return all;\n}\n\n} // namespace kelumbar::app\n";
    out.flush();
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}

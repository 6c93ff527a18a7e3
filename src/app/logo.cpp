/*
 * Wraps the built-in pixel arrays as images without copying and turns them into pixmaps, for one
 * requested size or a whole icon.
 */
#include "logo.h"

#include <QImage>

namespace kelumbar::app {

namespace {

QImage imageOf(const LogoPixels& p)
{
    // The pixels are the program's own constants: the image only reads them.
    return QImage(reinterpret_cast<const uchar*>(p.argb), p.size, p.size, p.size * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QPixmap logoPixmap(int size)
{
    const QList<LogoPixels>& all = logoPixels();
    // The list must not be empty and must end with its largest size: asking for 100 scales that
    // one up.
    const LogoPixels* best = &all.last();
    for (const LogoPixels& p : all) {
        if (p.size == size)
            return QPixmap::fromImage(imageOf(p));
        // With 16, 32, 48, 56 and 64, asking for 40 moves best from 64 to 48.
        if (p.size > size && p.size < best->size)
            best = &p;
    }
    return QPixmap::fromImage(imageOf(*best).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QIcon logoIcon()
{
    QIcon icon;
    for (const LogoPixels& p : logoPixels())
        icon.addPixmap(QPixmap::fromImage(imageOf(p)));
    return icon;
}

} // namespace kelumbar::app

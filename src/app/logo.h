#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The program's logo, drawn from data/logo.svg at build time at the sizes it is shown.
namespace kelumbar::app {

struct LogoPixels
{
    int size;
    const unsigned int* argb; // size * size premultiplied ARGB pixels, row by row
};
const QList<LogoPixels>& logoPixels();

// The logo at one of the drawn sizes (16, 32, 48, 56, 64), scaled from the nearest larger
// one otherwise.
QPixmap logoPixmap(int size);
// Every drawn size, for the window icon.
QIcon logoIcon();

} // namespace kelumbar::app

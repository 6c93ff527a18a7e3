#pragma once

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace poppler {
class document;
}

// A PDF file read back with poppler, to see where the print landed. Positions are points
// from the top-left corner of the page, Y downwards.
class PdfCheck
{
public:
    struct Word
    {
        QString text;
        QRectF box;
        int turns; // the direction of the text, in quarter turns (poppler's rotation)
    };

    explicit PdfCheck(const QString& file);
    ~PdfCheck();

    bool ok() const { return m_doc != nullptr; }
    int pages() const;
    QSizeF pageSize(int page) const;
    QString title() const;
    // The names of the fonts the document uses.
    QStringList fonts() const;
    // The words of a page, in reading order.
    QList<Word> words(int page) const;
    // The page drawn at `dpi` without antialiasing.
    QImage render(int page, double dpi) const;

private:
    std::unique_ptr<poppler::document> m_doc;
};

// Pixels of a rendered page that are drawn (dark), measured against lines given in points.
struct Ink
{
    QImage image;
    double dpi;

    bool darkAt(int x, int y) const;
    // Share of the points along `line` (one per pixel) that have a dark pixel within
    // `tolerance` points across the line.
    double along(const QLineF& line, double tolerance) const;
    // Dark pixels farther than `tolerance` points from every line given.
    int strays(const QList<QLineF>& lines, double tolerance) const;
};

namespace kelumbar::printing {
class QtSurface;
}

// Where the words of a bill printed on `surface` at (kiri, atas) should land on its page:
// the top-left of each word, in points, by the layout, the printable area of the surface's
// printer and its font metrics, a money item ending where "00000000" at its column would
// end. `value` gives the account's texts, short enough for their columns.
struct PlacedWord
{
    QString text;
    QPointF topLeft;
};
QList<PlacedWord> billWords(kelumbar::printing::QtSurface& surface,
                            const std::function<QString(const QString&)>& value, int kiri, int atas);
// The five guide lines of the test page at (kiri, atas), in points on the surface's page.
QList<QLineF> guideLines(kelumbar::printing::QtSurface& surface, int kiri, int atas);
// The placed words not found on the page within `dx` and `dy` points, and the page's words
// that no placed word accounts for; empty when all is where it should be.
QStringList misplaced(const QList<PlacedWord>& placed, QList<PdfCheck::Word> page, double dx, double dy);

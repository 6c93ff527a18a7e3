/*
 * Reads a printed PDF back through poppler and works out where its words and lines ought to be, so
 * that tests can compare the two. PdfCheck supplies the words and a rendered image of a page;
 * billWords and guideLines calculate the expected places from the surface's own printer, in the
 * same points from the top-left corner. misplaced then matches the words by text and place, while
 * Ink measures dark pixels against the lines. Callers must see ok() return true before asking for
 * a page's size, words or image, since these go straight to the document.
 */
#include "pdf_check.h"

#include "printing/bill.h"
#include "printing/qt_surface.h"

#include <QFontMetricsF>
#include <QPrinter>

#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The byte array has no closing zero, so its length is passed along.
QString fromUstring(const poppler::ustring& s)
{
    const poppler::byte_array utf8 = s.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Distance to the nearest point of the segment, not of the endless line through it. For the line
// (0, 0) to (10, 0) and the point (13, 4), t is 1.3, clamped to 1; the nearest point is (10, 0)
// and the distance 5.
double distanceTo(const QLineF& line, const QPointF& p)
{
    const QPointF d = line.p2() - line.p1();
    const double len2 = d.x() * d.x() + d.y() * d.y();
    // A line of no length would divide by zero; with t = 0 it is measured as the point p1.
    double t = len2 > 0 ? ((p - line.p1()).x() * d.x() + (p - line.p1()).y() * d.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF nearest = line.p1() + t * d;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

} // namespace

PdfCheck::PdfCheck(const QString& file) : m_doc(poppler::document::load_from_file(file.toStdString()))
{
    // A document that needs a password is dropped, so ok() treats it like a file that could not be
    // read.
    if (m_doc && m_doc->is_locked())
        m_doc.reset();
}

// Defined here, where poppler::document is a complete type; the header only declares it, and
// unique_ptr cannot delete it there.
PdfCheck::~PdfCheck() = default;

int PdfCheck::pages() const { return m_doc ? m_doc->pages() : 0; }

QSizeF PdfCheck::pageSize(int page) const
{
    // Pages count from 0. The caller owns the page returned, and a number out of range gives null.
    std::unique_ptr<poppler::page> p(m_doc->create_page(page));
    if (!p)
        return {};
    const poppler::rectf r = p->page_rect();
    // page_rect() is the media box; a page turned by /Rotate shows it turned.
    const bool turned = p->orientation() == poppler::page::landscape || p->orientation() == poppler::page::seascape;
    // A media box of 595 by 842 turned by a quarter is seen as 842 by 595.
    return turned ? QSizeF(r.height(), r.width()) : QSizeF(r.width(), r.height());
}

QString PdfCheck::title() const { return m_doc ? fromUstring(m_doc->info_key("Title")) : QString(); }

QStringList PdfCheck::fonts() const
{
    QStringList out;
    if (m_doc)
        for (const poppler::font_info& f : m_doc->fonts())
            out << QString::fromStdString(f.name());
    return out;
}

QList<PdfCheck::Word> PdfCheck::words(int page) const
{
    QList<Word> out;
    std::unique_ptr<poppler::page> p(m_doc->create_page(page));
    if (!p)
        return out;
    for (const poppler::text_box& box : p->text_list()) {
        const poppler::rectf r = box.bbox();
        out.append({fromUstring(box.text()), QRectF(r.x(), r.y(), r.width(), r.height()), box.rotation()});
    }
    return out;
}

QImage PdfCheck::render(int page, double dpi) const
{
    std::unique_ptr<poppler::page> p(m_doc->create_page(page));
    if (!p)
        return {};
    poppler::page_renderer renderer;
    // Without smoothing, edges have no grey rim that would blur what the threshold of 128 in Ink
    // counts as drawn.
    renderer.set_render_hint(poppler::page_renderer::antialiasing, false);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, false);
    renderer.set_image_format(poppler::image::format_argb32);
    const poppler::image img = renderer.render_page(p.get(), dpi, dpi);
    if (!img.is_valid())
        return {};
    // This QImage merely borrows the pixels of img, which are freed on return; copy() gives the
    // result its own.
    return QImage(reinterpret_cast<const uchar*>(img.const_data()), img.width(), img.height(), img.bytes_per_row(),
                  QImage::Format_ARGB32)
        .copy();
}

bool Ink::darkAt(int x, int y) const
{
    // Outside the image nothing is dark, so along() may probe past the edges.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return false;
    return qGray(image.pixel(x, y)) < 128;
}

double Ink::along(const QLineF& line, double tolerance) const
{
    const double scale = dpi / 72.0;
    const QLineF px(line.p1() * scale, line.p2() * scale);
    // A line of 72 points at 144 dpi is 144 pixels long: 144 steps, 145 samples. At least one step
    // keeps the division below valid for a line of no length.
    const int steps = std::max(1, int(std::ceil(px.length())));
    // Unit vector at right angles to the line, the direction in which the tolerance is searched.
    const QPointF across = px.length() > 0 ? QPointF(-px.dy(), px.dx()) / px.length() : QPointF(0, 1);
    // Rounded up to whole pixels: 0.4 points at 144 dpi are 0.8 pixels, so offsets -1, 0 and 1 are
    // tried.
    const int reach = int(std::ceil(tolerance * scale));
    int hit = 0;
    for (int i = 0; i <= steps; ++i) {
        const QPointF c = px.pointAt(double(i) / steps);
        for (int k = -reach; k <= reach; ++k) {
            const QPointF q = c + across * k;
            // floor, because a plain cast would turn -0.4 into 0 and count the edge pixel for a
            // point outside the page.
            if (darkAt(int(std::floor(q.x())), int(std::floor(q.y())))) {
                ++hit;
                // One dark pixel settles a sample, so a thick line cannot push the share above 1.
                break;
            }
        }
    }
    return double(hit) / (steps + 1);
}

int Ink::strays(const QList<QLineF>& lines, double tolerance) const
{
    const double scale = dpi / 72.0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Reads the row as 32-bit pixels, so the image must have such a format, as the one from
        // render() has.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(row[x]) >= 128)
                continue;
            // The centre of the pixel, turned back into points: at 144 dpi pixel 0 lies at 0.25.
            const QPointF p((x + 0.5) / scale, (y + 0.5) / scale);
            bool near = false;
            for (const QLineF& l : lines)
                if (distanceTo(l, p) <= tolerance) {
                    near = true;
                    break;
                }
            if (!near)
                ++n;
        }
    }
    return n;
}

QList<PlacedWord> billWords(kelumbar::printing::QtSurface& surface,
                            const std::function<QString(const QString&)>& value, int kiri, int atas)
{
    using namespace kelumbar::printing;
    QPrinter& printer = surface.printer();
    // Offsets count from the corner of the printable area, not of the paper.
    const QPointF origin = printer.pageLayout().paintRect(QPageLayout::Point).topLeft();
    QFont font(u"Verdana"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(10);
    // Measured for the printer, so widths come in its pixels and need the factor below: at 1200
    // dpi, 600 pixels are 36 points.
    const QFontMetricsF fm(font, &printer);
    const double pointsPerPixel = 72.0 / printer.resolution();
    QList<PlacedWord> out;
    for (const BillItem& item : billLayout()) {
        // Joined before it is split at blanks, since texts printed without a gap read back as one
        // word: "No.", "12, " and "Pasar" give "No.12," and "Pasar".
        const QString line = billItemTexts(item, value).join(QString());
        // Twenty twips make a point: column 1355 lies 67.75 points in.
        QPointF at = origin + QPointF(kiri + item.column, atas + item.row) / 20.0;
        // Wider texts than eight digits make the shift negative and begin left of the column.
        if (item.money) // ends where eight digits at the column end
            at.rx() += (fm.horizontalAdvance(u"00000000"_s) - fm.horizontalAdvance(line)) * pointsPerPixel;
        for (qsizetype i = 0; i < line.size();) {
            if (line[i] == u' ') {
                ++i;
                continue;
            }
            qsizetype end = line.indexOf(u' ', i);
            if (end < 0)
                end = line.size();
            out.append({line.mid(i, end - i), at + QPointF(fm.horizontalAdvance(line.left(i)) * pointsPerPixel, 0)});
            i = end;
        }
    }
    return out;
}

QList<QLineF> guideLines(kelumbar::printing::QtSurface& surface, int kiri, int atas)
{
    const QPointF origin = surface.printer().pageLayout().paintRect(QPageLayout::Point).topLeft();
    // Takes a start and an extent in twips, not two end points.
    const auto line = [&](double x, double y, double dx, double dy) {
        return QLineF(origin + QPointF(x, y) / 20.0, origin + QPointF(x + dx, y + dy) / 20.0);
    };
    const double x = kiri + 1355;
    return {line(x, atas, 0, 6600), line(x, atas, 4500, 0), line(x, atas + 1800, 4500, 0),
            line(x, atas + 2950, 4500, 0), line(x, atas + 4700, 4500, 0)};
}

// The words of `placed` not found on the page within `dx`, `dy` points, and the page's
// words that no placed word accounts for.
QStringList misplaced(const QList<PlacedWord>& placed, QList<PdfCheck::Word> page, double dx, double dy)
{
    // `page` is a copy to cross words off from: each one accounts for a single placed word, so an
    // amount printed twice must be found twice.
    QStringList problems;
    for (const PlacedWord& w : placed) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < page.size() && found < 0; ++i)
            if (page[i].text == w.text && std::abs(page[i].box.left() - w.topLeft.x()) <= dx &&
                std::abs(page[i].box.top() - w.topLeft.y()) <= dy)
                found = i;
        if (found < 0) {
            QString near;
            for (const auto& p : page)
                if (p.text == w.text)
                    near += u" (%1, %2)"_s.arg(p.box.left()).arg(p.box.top());
            problems << u"%1 expected at (%2, %3), found at%4"_s.arg(w.text)
                            .arg(w.topLeft.x())
                            .arg(w.topLeft.y())
                            .arg(near.isEmpty() ? u" no place"_s : near);
        } else {
            page.removeAt(found);
        }
    }
    for (const auto& p : page)
        problems << u"unexpected %1 at (%2, %3)"_s.arg(p.text).arg(p.box.left()).arg(p.box.top());
    return problems;
}

#include "qt_surface.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

namespace kelumbar::printing {

QtSurface::QtSurface(const QString& what, const QString& pdfFolder, const QString& pdfFile)
    : m_what(what), m_folder(pdfFolder), m_forcedFile(pdfFile),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    m_font.setStyleHint(QFont::SansSerif);
    // Qt quietly turns a printer into a PDF writer when the system has none: ask first.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter().isNull()
                                  ? QPrinterInfo::availablePrinters().value(0)
                                  : QPrinterInfo::defaultPrinter();
    m_pdf = !pdfFile.isEmpty() || info.isNull();
    if (m_pdf) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
    } else {
        m_printer->setPrinterName(info.printerName());
        const QPageSize size = info.defaultPageSize();
        m_printer->setPageSize(size.isValid() ? size : QPageSize(QPageSize::A4));
    }
    m_printer->setFullPage(false);
    m_printer->setDocName(u"Kelumbar - %1"_s.arg(what));
}

QtSurface::~QtSurface()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

bool QtSurface::systemHasPrinter() { return !QPrinterInfo::availablePrinters().isEmpty(); }

void QtSurface::Orientation(int code)
{
    m_orientation = code;
    if (!m_painter)
        applyOrientation();
}

void QtSurface::applyOrientation()
{
    m_printer->setPageOrientation(m_orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void QtSurface::FontName(const QString& name) { m_font.setFamily(name); }
void QtSurface::FontSize(float points) { m_font.setPointSizeF(points); }
void QtSurface::FontBold(bool bold) { m_font.setBold(bold); }

double QtSurface::toDevice(float twips) const
{
    return double(twips) * m_printer->resolution() / 1440.0;
}

bool QtSurface::beginOutput()
{
    if (m_failed)
        return false;
    if (m_pageOpen)
        return true;
    if (!m_painter) {
        if (m_pdf) {
            if (!m_forcedFile.isEmpty()) {
                m_file = m_forcedFile;
            } else {
                QDir().mkpath(m_folder);
                m_file = QDir(m_folder).filePath(
                    u"%1-%2.pdf"_s.arg(m_what, QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s)));
                for (int n = 2; QFileInfo::exists(m_file); ++n)
                    m_file = QDir(m_folder).filePath(u"%1-%2-%3.pdf"_s.arg(
                        m_what, QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s)).arg(n));
            }
            m_printer->setOutputFileName(m_file);
        }
        applyOrientation();
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_printer.get())) {
            m_failed = true;
            m_error = m_pdf ? u"Fail \"%1\" tidak dapat ditulis."_s.arg(m_file)
                            : u"Pencetak \"%1\" tidak dapat digunakan."_s.arg(m_printer->printerName());
            return false;
        }
    } else {
        applyOrientation();
        if (!m_printer->newPage()) {
            m_failed = true;
            m_error = u"Halaman baharu tidak dapat dimulakan."_s;
            return false;
        }
    }
    m_pageOpen = true;
    return true;
}

void QtSurface::Print(const QString& a, const QString& b, const QString& c)
{
    if (!beginOutput())
        return;
    QFont font(m_font);
    m_painter->setFont(font);
    const QFontMetricsF fm(font, m_printer.get());
    double x = toDevice(m_left + m_x);
    const double baseline = toDevice(m_top + m_y) + fm.ascent();
    for (const QString* t : {&a, &b, &c}) {
        if (t->isEmpty())
            continue;
        m_painter->drawText(QPointF(x, baseline), *t);
        x += fm.horizontalAdvance(*t);
    }
}

float QtSurface::ScaleHeight()
{
    const int res = m_printer->resolution();
    QPageLayout layout = m_printer->pageLayout();
    if (!m_painter)
        layout.setOrientation(m_orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return float(layout.paintRectPixels(res).height() * 1440.0 / res);
}

void QtSurface::Line(float x, float y, float dx, float dy)
{
    if (!beginOutput())
        return;
    QPen pen(Qt::black);
    pen.setWidth(0); // cosmetic: the thinnest line the device draws
    m_painter->setPen(pen);
    m_painter->drawLine(QPointF(toDevice(m_left + x), toDevice(m_top + y)),
                        QPointF(toDevice(m_left + x + dx), toDevice(m_top + y + dy)));
}

void QtSurface::NewPage() { m_pageOpen = false; }

PrintResult QtSurface::EndDoc()
{
    PrintResult result;
    if (m_painter) {
        const bool ended = m_painter->end();
        if (m_failed || !ended) {
            result.outcome = PrintResult::Outcome::Failed;
            result.error = m_error.isEmpty() ? u"Dokumen tidak dapat dihantar ke pencetak."_s : m_error;
        } else {
            result.outcome = m_pdf ? PrintResult::Outcome::SavedAsPdf : PrintResult::Outcome::Printed;
            result.file = m_file;
        }
    } else if (m_failed) {
        result.outcome = PrintResult::Outcome::Failed;
        result.error = m_error;
    }
    m_painter.reset();
    m_pageOpen = false;
    m_failed = false;
    return result;
}

std::function<std::unique_ptr<Surface>(const QString&)> systemPrinters(const QString& databasePath)
{
    const QString folder = QFileInfo(databasePath).absoluteDir().filePath(u"cetakan"_s);
    return [folder](const QString& what) -> std::unique_ptr<Surface> {
        return std::make_unique<QtSurface>(what, folder);
    };
}

} // namespace kelumbar::printing

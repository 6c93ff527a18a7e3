#include "qt_surface.h"

#include "store/engine/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLibrary>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kelumbar::printing {

namespace {

// Why the print queue refused the job just handed to it, or nothing. Qt hands a document to
// CUPS without looking at the answer, so the answer is read from CUPS itself, which keeps the
// status of the last request of this thread.
QString cupsRefusal()
{
    using LastError = int (*)();
    using LastErrorString = const char* (*)();
    static QLibrary cups(u"cups"_s, 2);
    static const auto lastError = reinterpret_cast<LastError>(cups.resolve("cupsLastError"));
    static const auto lastErrorString =
        reinterpret_cast<LastErrorString>(cups.resolve("cupsLastErrorString"));
    if (!lastError)
        return {};
    const int status = lastError();
    if (status < 0x0400) // the successes and redirections
        return {};
    const char* text = lastErrorString ? lastErrorString() : nullptr;
    return text && *text ? QString::fromUtf8(text) : u"kod %1"_s.arg(status, 4, 16, QChar(u'0'));
}

// A new PDF file of `what` in `folder`, made empty and its owner's alone (0600) whatever the
// umask before the printer writes into it, so that no one else can read it at any moment.
// `file` is set to the name even when it could not be made.
bool ownersFile(const QString& folder, const QString& what, QString& file)
{
    for (int tries = 0; tries < 100; ++tries) {
        file = QtSurface::pdfFileName(folder, what, QDateTime::currentDateTime());
        const QByteArray path = QFile::encodeName(file);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue; // taken since the name was chosen
        if (fd < 0)
            return false;
        const bool owned = ::fchmod(fd, 0600) == 0; // a umask may have taken the owner's bits too
        ::close(fd);
        if (!owned)
            ::unlink(path.constData());
        return owned;
    }
    return false;
}

} // namespace

// One font of the document as the printer measures it. Every distinct text is shaped once for
// its width. Whether a text fits a column is mostly plain without shaping it: a Latin text is as
// wide as its characters and the corrections of its pairs of characters (kerning, a ligature of
// two letters), each shaped once; a margin of half a line and a sixteenth of a line a character
// takes what longer runs do (in DejaVu Sans, Debian's Verdana, a run of three f moves a text by a
// twentieth of a line at most), and a text within that margin of its limit is shaped after all.
class QtSurface::Face
{
public:
    Face(const QFont& font, QPrinter* device)
        : font(font), resolution(device->resolution()), m_metrics(font, device),
          m_ascent(m_metrics.ascent()), m_margin(m_metrics.height() / 2),
          m_marginPerCharacter(m_metrics.height() / 16)
    {
        m_advances.fill(std::nan(""));
        m_asciiPairs.fill(std::nan(""));
    }

    const QFont font;
    const int resolution; // of the printer, to which the widths belong
    qreal ascent() const { return m_ascent; }
    float twips(qreal pixels) const { return float(pixels * 1440.0 / resolution); }

    // The width of `text` as shaped for printing, in device pixels; `shaped` counts the texts
    // shaped for it.
    qreal width(const QString& text, qint64& shaped)
    {
        if (const auto known = m_widths.constFind(text); known != m_widths.cend())
            return *known;
        ++shaped;
        const qreal w = m_metrics.horizontalAdvance(text);
        if (m_widths.size() >= kKeptWidths)
            m_widths.clear(); // a long document's texts, kept again from here on
        m_widths.insert(text, w);
        return w;
    }
    // The width of `text`: figures' without shaping them, else as shaped.
    qreal measure(const QString& text, qint64& shaped)
    {
        if (const auto figures = figuresWidth(text))
            return *figures;
        return width(text, shaped);
    }
    // The width of `text` when it was shaped already.
    std::optional<qreal> known(const QString& text) const
    {
        const auto w = m_widths.constFind(text);
        return w == m_widths.cend() ? std::nullopt : std::optional<qreal>(*w);
    }
    // A width that `text` does not exceed: its characters and their pairs with the margin; none
    // for a text with a character that is shaped with its neighbours (combining marks, other
    // scripts, controls).
    std::optional<qreal> bound(const QString& text)
    {
        qreal sum = 0;
        char16_t previous = 0;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (!simple(c))
                return std::nullopt;
            sum += advance(c);
            if (previous)
                sum += pair(previous, c);
            previous = c;
        }
        return sum + m_margin + m_marginPerCharacter * qreal(text.size());
    }

    // The width of figures (an amount "1,234.56", "-0.05", a stall's "112, ") without shaping
    // them: their characters and pairs added, which is what shaping gives them where the font only
    // kerns in pairs; that is shown once per font on figures of every digit before it is trusted.
    // None for other texts.
    std::optional<qreal> figuresWidth(const QString& text)
    {
        if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                return (c >= u'0' && c <= u'9') || c == u',' || c == u'.' || c == u'-' || c == u' ';
            }))
            return std::nullopt;
        if (!m_figuresAdd) {
            m_figuresAdd = true;
            for (const QString& sample :
                 {u"1,234,567.89"_s, u"-90,817.26"_s, u"5,540.03"_s, u"-0.05"_s, u"11.11"_s,
                  u"7,777,777.70"_s, u"4,414.44"_s, u"22,332.20"_s, u"669.96"_s, u"88.08"_s,
                  u"112, "_s, u"3 - 40"_s})
                if (added(sample) != m_metrics.horizontalAdvance(sample))
                    m_figuresAdd = false;
        }
        if (!*m_figuresAdd)
            return std::nullopt;
        return added(text);
    }

private:
    static constexpr qsizetype kKeptWidths = 20000;

    qreal added(const QString& text)
    {
        qreal sum = 0;
        char16_t previous = 0;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            sum += advance(c);
            if (previous)
                sum += pair(previous, c);
            previous = c;
        }
        return sum;
    }
    static constexpr int kAscii = 0x7f - 0x20; // the printable characters of ASCII

    static constexpr char16_t kEllipsis = 0x2026;
    static constexpr char16_t kSimpleEnd = 0x250; // the Latin letters end before it

    // Printable ASCII, the Latin letters after it and "…": one glyph each, left to right.
    static bool simple(char16_t c)
    {
        return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < kSimpleEnd && c != 0xad) ||
               c == kEllipsis;
    }
    qreal advance(char16_t c)
    {
        qreal& a = m_advances[c == kEllipsis ? kSimpleEnd : c];
        if (std::isnan(a))
            a = m_metrics.horizontalAdvance(QString(QChar(c)));
        return a;
    }
    // What a pair prints less (or more) than its two characters alone.
    qreal pair(char16_t first, char16_t second)
    {
        if (first < 0x7f && second < 0x7f) {
            qreal& p = m_asciiPairs[(first - 0x20) * kAscii + (second - 0x20)];
            if (std::isnan(p))
                p = measuredPair(first, second);
            return p;
        }
        const quint32 key = quint32(first) << 16 | second;
        auto known = m_pairs.constFind(key);
        if (known == m_pairs.cend())
            known = m_pairs.insert(key, measuredPair(first, second));
        return *known;
    }
    qreal measuredPair(char16_t first, char16_t second)
    {
        const QChar both[] = {QChar(first), QChar(second)};
        return m_metrics.horizontalAdvance(QString(both, 2)) - advance(first) - advance(second);
    }

    QFontMetricsF m_metrics;
    const qreal m_ascent;
    const qreal m_margin, m_marginPerCharacter;
    QHash<QString, qreal> m_widths;
    std::array<qreal, kSimpleEnd + 1> m_advances; // and "…" last
    std::array<qreal, kAscii * kAscii> m_asciiPairs;
    QHash<quint32, qreal> m_pairs;    // the others
    std::optional<bool> m_figuresAdd; // whether figures measure as their characters and pairs
};

bool QtSurface::setUp(QPrinter& printer, Output output)
{
    // Qt quietly turns a printer into a PDF writer when the system has none: ask first.
    QPrinterInfo info;
    if (output == Output::DefaultPrinter) {
        info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            info = QPrinterInfo::availablePrinters().value(0);
    }
    const bool pdf = info.isNull();
    if (pdf) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
    } else {
        printer.setPrinterName(info.printerName());
        const QPageSize size = info.defaultPageSize();
        printer.setPageSize(size.isValid() ? size : QPageSize(QPageSize::A4));
    }
    printer.setFullPage(false);
    return pdf;
}

QtSurface::QtSurface(const QString& what, const QString& pdfFolder, Output output)
    : m_what(what), m_folder(pdfFolder),
      m_own(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_printer(m_own.get())
{
    m_pdf = setUp(*m_printer, output);
    m_printer->setDocName(u"Kelumbar - %1"_s.arg(what));
    m_font.setStyleHint(QFont::SansSerif);
}

QtSurface::QtSurface(const QString& what, const QString& pdfFolder, const QString& pdfFile)
    : QtSurface(what, pdfFolder, Output::PdfFolder)
{
    m_forcedFile = pdfFile;
}

QtSurface::QtSurface(QPrinter& device) : m_printer(&device), m_preview(true)
{
    m_font.setStyleHint(QFont::SansSerif);
}

QtSurface::~QtSurface()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    dropTemporary();
}

bool QtSurface::systemHasPrinter()
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

QString QtSurface::pdfFileName(const QString& folder, const QString& what, const QDateTime& when)
{
    const QString stem = u"%1-%2"_s.arg(what, when.toString(u"yyyyMMdd-HHmmss"_s));
    const QDir dir(folder);
    QString file = dir.filePath(stem + u".pdf"_s);
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = dir.filePath(u"%1-%2.pdf"_s.arg(stem).arg(n));
    return file;
}

void QtSurface::Orientation(int code)
{
    m_orientation = code;
}

QPageSize QtSurface::paperFor(PaperSize size, const QList<QPageSize>& supported)
{
    const QPageSize::PageSizeId wanted = size == PaperSize::A5 ? QPageSize::A5 : QPageSize::A4;
    const bool has =
        supported.isEmpty() || std::any_of(supported.cbegin(), supported.cend(),
                                           [&](const QPageSize& p) { return p.id() == wanted; });
    return QPageSize(has ? wanted : QPageSize::A4);
}

void QtSurface::Paper(PaperSize size)
{
    const QPageSize paper =
        m_pdf ? paperFor(size, {})
              : paperFor(size,
                         QPrinterInfo::printerInfo(m_printer->printerName()).supportedPageSizes());
    if (m_pageOpen)
        m_paper = paper; // the page open keeps its paper
    else
        setPaper(paper);
}

// By value: the paper given may be the one kept for the next page, which this lets go of.
void QtSurface::setPaper(QPageSize size)
{
    m_paper.reset();
    if (m_printer->pageLayout().pageSize().isEquivalentTo(size))
        return;
    m_printer->setPageSize(size);
    m_paintRects[0].reset();
    m_paintRects[1].reset();
}

QPageLayout::Orientation QtSurface::orientation() const
{
    return m_orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// A report sets the same font again before every line: only a real change resolves it anew.
void QtSurface::FontName(const QString& name)
{
    if (m_font.family() != name || !(m_font.resolveMask() & QFont::FamilyResolved)) {
        m_font.setFamily(name);
        m_fontChanged = true;
        m_face = nullptr;
    }
}

void QtSurface::FontSize(float points)
{
    if (m_font.pointSizeF() != double(points) || !(m_font.resolveMask() & QFont::SizeResolved)) {
        m_font.setPointSizeF(points);
        m_fontChanged = true;
        m_face = nullptr;
    }
}

void QtSurface::FontBold(bool bold)
{
    if (m_font.bold() != bold || !(m_font.resolveMask() & QFont::WeightResolved)) {
        m_font.setBold(bold);
        m_fontChanged = true;
        m_face = nullptr;
    }
}

double QtSurface::toDevice(float twips) const
{
    return double(twips) * m_resolution / 1440.0;
}

bool QtSurface::fail(const QString& error)
{
    m_failed = true;
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

// Opens the page that the next output goes on: the document's first, or a new sheet after
// a NewPage, each in the orientation set last.
bool QtSurface::beginOutput()
{
    if (m_failed)
        return false;
    if (m_pageOpen)
        return true;
    if (m_paper)
        setPaper(*m_paper);
    m_printer->setPageOrientation(orientation());
    m_openOrientation = orientation();
    if (!m_painter) {
        if (m_pdf) {
            if (!m_forcedFile.isEmpty()) {
                if (!openForcedFile())
                    return false;
            } else {
                if (const QString why = store::files::ownersFolder(m_folder); !why.isEmpty())
                    return fail(why);
                if (!ownersFile(m_folder, m_what, m_file))
                    return fail(u"Fail \"%1\" tidak dapat ditulis."_s.arg(
                        QDir::toNativeSeparators(m_file)));
            }
            m_printer->setOutputFileName(m_file);
        }
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_printer)) {
            const QString shown = m_forcedFile.isEmpty() ? m_file : m_forcedFile;
            if (m_forcedFile.isEmpty() && m_pdf)
                QFile::remove(m_file); // the empty file made for it
            dropTemporary();
            return fail(
                m_pdf ? u"Fail \"%1\" tidak dapat ditulis."_s.arg(QDir::toNativeSeparators(shown))
                      : u"Pencetak \"%1\" tidak dapat digunakan."_s.arg(m_printer->printerName()));
        }
        // Black, cosmetic: the thinnest line the device draws; texts take its colour.
        m_painter->setPen(QPen(Qt::black, 0));
        m_fontChanged = true; // a new painter has the default font
    } else if (!m_printer->newPage()) {
        // A PDF writer refuses a new page when the file no longer takes what it writes.
        return fail(
            m_pdf ? store::files::incompleteWrite(m_forcedFile.isEmpty() ? m_file : m_forcedFile)
                  : u"Halaman baharu tidak dapat dimulakan."_s);
    }
    m_resolution = m_printer->resolution();
    m_pageOpen = true;
    return true;
}

// The temporary file beside the PDF file asked for, made its owner's alone before the printer
// writes into it.
bool QtSurface::openForcedFile()
{
    const QFileInfo target(m_forcedFile);
    const QString shown = QDir::toNativeSeparators(m_forcedFile);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(u"Fail \"%1\" tidak dapat ditulis: folder \"%2\" tidak wujud."_s.arg(
            shown, QDir::toNativeSeparators(folder)));
    if (target.isDir())
        return fail(u"Fail \"%1\" tidak dapat ditulis: nama itu ialah sebuah folder."_s.arg(shown));
    QByteArray path =
        QFile::encodeName(QDir(folder).filePath(u".%1-XXXXXX"_s.arg(target.fileName())));
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return fail(
            u"Fail \"%1\" tidak dapat ditulis: folder \"%2\" tidak membenarkan fail ditulis di dalamnya."_s
                .arg(shown, QDir::toNativeSeparators(folder)));
    const bool owned = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    m_file = QFile::decodeName(path);
    if (!owned) {
        dropTemporary();
        return fail(u"Fail \"%1\" tidak dapat ditulis."_s.arg(shown));
    }
    m_printer->setOutputFileName(m_file);
    return true;
}

// The whole PDF on the disk under the name asked for; false (the reason kept) when it is not.
bool QtSurface::placeForcedFile()
{
    const QString shown = QDir::toNativeSeparators(m_forcedFile);
    // A PDF ends with its end-of-file marker: a disk that filled up cut it short.
    QFile written(m_file);
    if (!written.open(QIODevice::ReadWrite))
        return fail(u"Fail \"%1\" tidak dapat dibaca semula untuk disemak: %2"_s.arg(
            shown, written.errorString()));
    bool whole = written.size() > 0;
    if (whole) {
        written.seek(std::max<qint64>(0, written.size() - 64));
        whole = written.readAll().contains("%%EOF") && ::fsync(written.handle()) == 0;
    }
    written.close();
    if (!whole)
        return fail(store::files::incompleteWrite(m_forcedFile));
    if (::rename(QFile::encodeName(m_file).constData(),
                 QFile::encodeName(m_forcedFile).constData()) != 0)
        return fail(u"Fail \"%1\" tidak dapat diganti."_s.arg(shown));
    m_file.clear();
    return true;
}

// The temporary file of a PDF file asked for, when one is left.
void QtSurface::dropTemporary()
{
    if (!m_forcedFile.isEmpty() && !m_file.isEmpty()) {
        QFile::remove(m_file);
        m_file.clear();
    }
}

void QtSurface::Print(const QString& a, const QString& b, const QString& c)
{
    if (!beginOutput())
        return;
    if (m_fontChanged) {
        m_painter->setFont(m_font);
        m_fontChanged = false;
    }
    Face& f = face();
    double x = toDevice(m_x - m_left);
    const double baseline = toDevice(m_y - m_top) + f.ascent();
    const QString* parts[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        if (parts[i]->isEmpty())
            continue;
        m_painter->drawText(QPointF(x, baseline), *parts[i]);
        if ((i < 1 && !b.isEmpty()) || (i < 2 && !c.isEmpty()))
            x += f.measure(*parts[i], m_shaped); // only a text that follows needs it
    }
}

// The printable area of the page in force: the open one, else the one the next output begins.
QRectF QtSurface::paintRect() const
{
    // The page in force: the open one, else the one the next output begins. Asked for every
    // line of a report, it is worked out once for each orientation: the paper does not change.
    const QPageLayout::Orientation o = m_pageOpen ? m_openOrientation : orientation();
    std::optional<QRectF>& known = m_paintRects[o == QPageLayout::Landscape ? 1 : 0];
    if (!known) {
        QPageLayout layout = m_printer->pageLayout();
        layout.setOrientation(o);
        known = layout.paintRect(QPageLayout::Inch);
    }
    return *known;
}

float QtSurface::ScaleHeight()
{
    return float(paintRect().height() * 1440.0);
}

float QtSurface::ScaleWidth()
{
    return float(paintRect().width() * 1440.0);
}

// The painter resolves the font for the printer; the metrics are the printer's too, and do not
// need the painter. A report goes from font to font: each is measured once for the document.
QtSurface::Face& QtSurface::face()
{
    if (!m_face) {
        const auto same =
            std::find_if(m_faces.cbegin(), m_faces.cend(),
                         [&](const std::unique_ptr<Face>& f) { return f->font == m_font; });
        if (same != m_faces.cend()) {
            m_face = same->get();
        } else {
            m_faces.push_back(std::make_unique<Face>(m_font, m_printer));
            m_face = m_faces.back().get();
        }
    }
    return *m_face;
}

float QtSurface::TextWidth(const QString& text)
{
    Face& f = face();
    return f.twips(f.measure(text, m_shaped));
}

// The bound is rounded to twips as the width is: what it lets through, the width would have too.
bool QtSurface::TextFits(const QString& text, float width)
{
    Face& f = face();
    if (const auto known = f.known(text))
        return f.twips(*known) <= width;
    if (const auto bound = f.bound(text); bound && f.twips(*bound) <= width)
        return true;
    return TextWidth(text) <= width;
}

void QtSurface::Line(float x, float y, float dx, float dy)
{
    if (!beginOutput())
        return;
    m_painter->drawLine(QPointF(toDevice(x - m_left), toDevice(y - m_top)),
                        QPointF(toDevice(x + dx - m_left), toDevice(y + dy - m_top)));
}

void QtSurface::Fill(float x, float y, float width, float height)
{
    if (!beginOutput())
        return;
    m_painter->fillRect(QRectF(QPointF(toDevice(x - m_left), toDevice(y - m_top)),
                               QPointF(toDevice(x + width - m_left), toDevice(y + height - m_top))),
                        Qt::black);
}

void QtSurface::NewPage()
{
    m_pageOpen = false;
}

PrintResult QtSurface::EndDoc()
{
    PrintResult result;
    if (m_painter) {
        const bool ended = !m_painter->isActive() || m_painter->end();
        if (ended && !m_failed && !m_pdf && !m_preview &&
            m_printer->outputFormat() == QPrinter::NativeFormat) {
            if (const QString why = cupsRefusal(); !why.isEmpty())
                fail(u"Pencetak \"%1\" tidak menerima cetakan ini: %2"_s.arg(
                    m_printer->printerName(), why));
        }
        const auto state = m_printer->printerState();
        const bool whole =
            !m_failed && ended && state != QPrinter::Error && state != QPrinter::Aborted;
        if (!whole || (m_pdf && !m_forcedFile.isEmpty() && !placeForcedFile())) {
            dropTemporary();
            result.outcome = PrintResult::Outcome::Failed;
            result.error =
                m_error.isEmpty() ? u"Dokumen tidak dapat dihantar ke pencetak."_s : m_error;
        } else {
            result.outcome =
                m_pdf ? PrintResult::Outcome::SavedAsPdf : PrintResult::Outcome::Printed;
            result.file = m_pdf ? (m_forcedFile.isEmpty() ? m_file : m_forcedFile) : QString();
        }
    } else if (m_failed) {
        result.outcome = PrintResult::Outcome::Failed;
        result.error = m_error;
    }
    m_painter.reset();
    m_face = nullptr;
    m_faces.clear();
    m_pageOpen = false;
    m_failed = false;
    m_error.clear();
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

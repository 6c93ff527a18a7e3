#pragma once

#include "surface.h"

#include <QFont>
#include <QPageLayout>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDateTime;
class QPainter;
class QPrinter;

namespace kelumbar::printing {

// The real surface: the system's default printer (the first printer when none is set as the
// default) through Qt's print support, or, when the system has no printer at all, a PDF file
// in the folder given.
class QtSurface : public Surface
{
public:
    enum class Output {
        DefaultPrinter, // the default printer; the PDF folder when the system has none
        PdfFolder,      // the PDF folder, as when the system has no printer
    };
    // `what` names the document ("bil", "laporan", "ujian"); `pdfFolder` takes the PDF
    // when there is no printer.
    QtSurface(const QString& what, const QString& pdfFolder, Output output = Output::DefaultPrinter);
    // Writes every document to the PDF file given, whatever printers the system has: through a
    // temporary file beside it, its owner's alone (0600) from before the first byte, renamed
    // into place once the document is whole, so that a failure leaves nothing under that name
    // (a file already there stays as it was).
    QtSurface(const QString& what, const QString& pdfFolder, const QString& pdfFile);
    // Draws on a printer that is not its own, as it is set up, for a preview that it records:
    // no file is written and nothing goes to a print queue.
    explicit QtSurface(QPrinter& device);
    ~QtSurface() override;

    void Orientation(int code) override;
    void Paper(PaperSize size) override;
    void ScaleLeft(float value) override { m_left = value; }
    void ScaleTop(float value) override { m_top = value; }
    void FontName(const QString& name) override;
    void FontSize(float points) override;
    void FontBold(bool bold) override;
    void CurrentX(float x) override { m_x = x; }
    void CurrentY(float y) override { m_y = y; }
    void Print(const QString& a, const QString& b = {}, const QString& c = {}) override;
    float ScaleHeight() override;
    float ScaleWidth() override;
    float TextWidth(const QString& text) override;
    bool TextFits(const QString& text, float width) override;
    void Line(float x, float y, float dx, float dy) override;
    void Fill(float x, float y, float width, float height) override;
    void NewPage() override;
    PrintResult EndDoc() override;

    // The paper a printer that takes the sizes given uses for `size`: A5 where it has it, else
    // A4; the size asked for when the printer names none.
    static QPageSize paperFor(PaperSize size, const QList<QPageSize>& supported);

    // Whether this system has any printer at all.
    static bool systemHasPrinter();
    // A free name in `folder` for a PDF of `what` made at `when`: bil-20261222-093015.pdf,
    // then bil-20261222-093015-2.pdf and so on.
    static QString pdfFileName(const QString& folder, const QString& what, const QDateTime& when);

    // Sets up a printer as every printout's: the system's default printer (the first printer
    // when none is the default) with its paper, or a PDF writer on A4 when the system has no
    // printer or `output` asks for the PDF folder. True when it writes PDF.
    static bool setUp(QPrinter& printer, Output output = Output::DefaultPrinter);

    // The device, for its page layout and printer name.
    QPrinter& printer() const { return *m_printer; }

    // How many texts this surface has shaped to measure them: each distinct text once per font
    // and document, and none that TextFits could tell fits without it.
    qint64 shapedTexts() const { return m_shaped; }

private:
    bool beginOutput();
    bool openForcedFile();
    bool placeForcedFile();
    void dropTemporary();
    void setPaper(QPageSize size);
    bool fail(const QString& error);
    double toDevice(float twips) const;
    QPageLayout::Orientation orientation() const;
    QRectF paintRect() const;
    mutable std::optional<QRectF> m_paintRects[2]; // portrait, landscape
    QPageLayout::Orientation m_openOrientation = QPageLayout::Portrait; // of the page open

    class Face;
    Face& face();

    QString m_what, m_folder, m_forcedFile, m_file;
    std::unique_ptr<QPrinter> m_own;
    QPrinter* m_printer = nullptr; // m_own, or the preview's
    bool m_preview = false;
    std::unique_ptr<QPainter> m_painter;
    bool m_pdf = false;
    bool m_pageOpen = false;
    bool m_failed = false;
    QString m_error;
    int m_orientation = 1;
    std::optional<QPageSize> m_paper; // asked for while a page was open: for the next one
    float m_left = 0, m_top = 0, m_x = 0, m_y = 0;
    int m_resolution = 1200; // of the printer, read as each page begins
    QFont m_font;
    bool m_fontChanged = true;                  // the painter's font is not m_font
    std::vector<std::unique_ptr<Face>> m_faces; // the fonts of the document, measured
    Face* m_face = nullptr;                     // of m_font, once asked for
    qint64 m_shaped = 0;
};

// The printers of the running program: the folder "cetakan" beside the database takes
// the PDF files written when the system has no printer.
std::function<std::unique_ptr<Surface>(const QString&)> systemPrinters(const QString& databasePath);

} // namespace kelumbar::printing

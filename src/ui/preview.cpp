// The preview of a printout: Qt's preview widget on a printer set up as every printout's,
// drawn through the printer surface, with the program's own Malay buttons.
#include "dialogs.h"

#include "printing/page_foot.h"
#include "printing/qt_surface.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelumbar::ui {

namespace {

// Auto-default is on for push buttons inside a QDialog, so the one with focus would take Enter.
// With it off, Enter goes to "Cetak", the button made default before the box is shown.
QPushButton* previewButton(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

PreviewChoice MessageBoxDialogs::preview(QWidget* parent, const QString& title, const Drawing& draw)
{
    // Declared before the box because the preview widget keeps a pointer to this printer; locals
    // are destroyed in reverse order, so the widget goes first.
    QPrinter printer(QPrinter::HighResolution);
    printing::QtSurface::setUp(printer);

    QDialog box(parent);
    box.setObjectName(u"Pratonton"_s);
    box.setWindowTitle(title);
    auto* pages = new QPrintPreviewWidget(&printer, &box);
    pages->setObjectName(u"Halaman"_s);
    pages->setAccessibleName(u"Pratonton"_s);
    // Each repaint request runs the whole drawing again on a fresh surface, so draw must give the
    // same pages each time it is called. It is held by reference, which holds good because exec()
    // below returns before this method does.
    QObject::connect(pages, &QPrintPreviewWidget::paintRequested, &box, [&draw](QPrinter* device) {
        printing::QtSurface surface(*device);
        draw(surface);
        surface.EndDoc();
    });
    pages->setSinglePageViewMode();
    pages->setZoomMode(QPrintPreviewWidget::FitInView);
    // Makes the pages now, before the box is shown, so that the page count below is a real one.
    pages->updatePreview();
    // A document without pages counts as closed, with no box shown. This return stands before the
    // label and buttons are made, since these have no parent until the layout takes them.
    if (pages->pageCount() == 0)
        return PreviewChoice::Tutup;

    auto* where = new QLabel;
    where->setObjectName(u"Label1"_s);
    const auto showPage = [pages, where] {
        where->setText(printing::pageFootText(pages->currentPage(), pages->pageCount()));
    };
    showPage();
    QObject::connect(pages, &QPrintPreviewWidget::previewChanged, where, showPage);

    QPushButton* before = previewButton(u"Command1"_s, u"Sebelum"_s);
    QPushButton* after = previewButton(u"Command2"_s, u"Seterusnya"_s);
    QPushButton* cetak = previewButton(u"Command3"_s, u"Cetak"_s);
    QPushButton* pdf = previewButton(u"Command4"_s, u"Simpan PDF"_s);
    QPushButton* tutup = previewButton(u"Command5"_s, u"Tutup"_s);
    // The widget tells a page scrolled to, not one set.
    QObject::connect(before, &QPushButton::clicked, pages, [pages, showPage] {
        // The widget ignores a number outside 1 to pageCount(), so on the first page this leaves
        // page and label as they are.
        pages->setCurrentPage(pages->currentPage() - 1);
        showPage();
    });
    QObject::connect(after, &QPushButton::clicked, pages, [pages, showPage] {
        pages->setCurrentPage(pages->currentPage() + 1);
        showPage();
    });
    auto answer = PreviewChoice::Tutup;
    for (auto [button, choice] : {std::pair{cetak, PreviewChoice::Cetak}, std::pair{pdf, PreviewChoice::SimpanPdf},
                                  std::pair{tutup, PreviewChoice::Tutup}})
        QObject::connect(button, &QPushButton::clicked, &box, [&box, &answer, choice] {
            answer = choice;
            box.accept();
        });

    auto* row = new QHBoxLayout;
    row->addWidget(before);
    row->addWidget(after);
    row->addWidget(where);
    row->addStretch();
    row->addWidget(cetak);
    row->addWidget(pdf);
    row->addWidget(tutup);
    // Laying out the box gives it the label and buttons as children; they are deleted with it.
    auto* top = new QVBoxLayout(&box);
    top->addWidget(pages, 1);
    top->addLayout(row);
    box.resize(760, 900);
    cetak->setDefault(true);
    if (box.exec() != QDialog::Accepted)
        return PreviewChoice::Tutup;
    return answer;
}

} // namespace kelumbar::ui

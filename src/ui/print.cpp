#include "print.h"

#include "printing/qt_surface.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace kelumbar::ui {

namespace {

// Reads the setting over a connection that lives for this call alone. A database that does not
// open counts as "no preview", so printing still goes ahead.
bool previewWantedIn(const QString& databasePath)
{
    store::Connection conn(databasePath);
    return conn.open(nullptr) && ui::previewWanted(conn.database());
}

// The document on the context's printer, its outcome told.
bool toPrinter(const Context& context, QWidget* parent, const QString& what, const Drawing& draw,
               const Sent& sent)
{
    // A context without a printer function and one whose function returns null end alike: a failed
    // result is told and nothing is drawn.
    auto surface = context.printers ? context.printers(what) : nullptr;
    if (!surface)
        return tellPrintResult(*context.dialogs, parent,
                               {printing::PrintResult::Outcome::Failed, {}, u"Tiada pencetak."_s});
    draw(*surface);
    const printing::PrintResult result = surface->EndDoc();
    if (sent && result.outcome != printing::PrintResult::Outcome::Failed)
        sent();
    return tellPrintResult(*context.dialogs, parent, result);
}

// "Simpan PDF": the document in a PDF file the clerk picks, told where or why not.
void toPdfFile(const Context& context, QWidget* parent, const QString& what, const Drawing& draw)
{
    const QString suggested =
        u"%1-%2.pdf"_s.arg(what, QDate::currentDate().toString(u"yyyyMMdd"_s));
    const QString file =
        context.dialogs->saveFile(parent, u"Simpan PDF"_s, u"Fail PDF (*.pdf)"_s, suggested);
    if (file.isEmpty())
        return;
    printing::QtSurface pdf(what, QFileInfo(file).absolutePath(), file);
    // The paper of the preview, the default printer's: the pages break where they were shown.
    QPrinter shown(QPrinter::HighResolution);
    printing::QtSurface::setUp(shown);
    pdf.printer().setPageLayout(shown.pageLayout());
    draw(pdf);
    const printing::PrintResult result = pdf.EndDoc();
    if (result.outcome == printing::PrintResult::Outcome::Failed)
        context.dialogs->notice(parent, u"Mesej"_s,
                                u"Fail PDF tidak dapat disimpan. %1"_s.arg(result.error),
                                Icon::Critical);
    else
        context.dialogs->notice(
            parent, u"Mesej"_s,
            u"Cetakan telah disimpan sebagai fail PDF:\r\n%1"_s.arg(QDir::toNativeSeparators(file)),
            Icon::Information);
}

} // namespace

// Spaces around the stored value are dropped, so " 1 " turns the preview on, while "0", "01" or an
// empty text leave it off.
bool previewWanted(const QSqlDatabase& db)
{
    return store::settings::value(db, kPratonton, kPratontonDefault).trimmed() == u"1";
}

bool print(const Context& context, QWidget* parent, const QString& what, const Drawing& draw,
           const Sent& sent)
{
    if (!previewWantedIn(context.databasePath))
        return toPrinter(context, parent, what, draw, sent);
    switch (context.dialogs->preview(parent, u"Pratonton Cetakan"_s, draw)) {
    case PreviewChoice::Cetak:
        return toPrinter(context, parent, what, draw, sent);
    case PreviewChoice::SimpanPdf:
        toPdfFile(context, parent, what, draw);
        return false;
    case PreviewChoice::Tutup:
        break;
    }
    return false;
}

} // namespace kelumbar::ui

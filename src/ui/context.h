#pragma once

#include "dialogs.h"
#include "printing/surface.h"

#include <QColor>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace kelumbar::ui {

// A new printer surface for one print job; `what` names the job ("bil", "laporan",
// "ujian") for the PDF written when the system has no printer.
using PrinterFactory = std::function<std::unique_ptr<printing::Surface>(const QString& what)>;

// What every window is given: the database file, the dialogs and the printers.
struct Context
{
    QString databasePath;
    Dialogs* dialogs = nullptr;
    PrinterFactory printers;
    // A checked backup of the database now, before a change to every account; false with the
    // Malay reason when none could be made. Unset: no backup is made.
    std::function<bool(QString* error)> backup = {};
    // Shows an account (by its key) on the account screen, opening the screen when it is not
    // open. Unset: no window offers the way there.
    std::function<void(qint64 account)> showAccount = {};
};

// Colours of the input boxes.
inline const QColor kRed{255, 0, 0};
inline const QColor kGreen{0, 255, 0};
inline const QColor kWhite{255, 255, 255};
void setBackground(QWidget* box, const QColor& colour);
// A box that is disabled while browsing still draws its text in the normal text colour.
void readableWhenDisabled(QWidget* box);

// Title and text of the about box "Tentang Kami".
QString aboutText();
// The about box, as the login and settings windows show it.
void tentang(Dialogs& dialogs, QWidget* parent);

// Tells the operator how a print ended when it needs telling: a PDF written for want of a
// printer, or a failure. True when the document was printed or saved.
bool tellPrintResult(Dialogs& dialogs, QWidget* parent, const printing::PrintResult& result);

// A failed store: the Malay reason and that the screen keeps what was typed.
void tellStoreFailure(Dialogs& dialogs, QWidget* parent, const QString& reason);

} // namespace kelumbar::ui

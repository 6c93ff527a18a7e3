#pragma once

#include "selection.h"
#include "ui/dialogs.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;

namespace kelumbar::checks {

class ListModel;

// The window "Semakan Sebelum Cetak": the accounts of the selection that the checks name, in
// the selection's order, with their reasons. Before a batch of bills it offers "Cetak Juga"
// (go on to the printing), "Batal" (print nothing) and "Eksport" (the list as a CSV file);
// shown by "Semak" it offers "Eksport" and "Tutup". It blocks the window it belongs to while
// it is open. A double click on an account shows it on the account screen.
class Semakan : public QDialog
{
    Q_OBJECT
public:
    // `lihatSemula`, when given and an account changed after the selection copied it, is offered
    // as "Lihat Semula": the window closes and it runs. `showAccount` shows an account (by its
    // key) on the account screen.
    Semakan(ui::Dialogs& dialogs, QList<Listed> listed, bool beforePrint, QWidget* parent,
            std::function<void()> lihatSemula = {}, std::function<void(qint64)> showAccount = {});
    ~Semakan() override;

private:
    void Command3_Click(); // "Eksport"
    void List1_DblClick(const QModelIndex& index);

    ui::Dialogs& m_dialogs;
    QList<Listed> m_listed;
    std::unique_ptr<ListModel> m_model;
    std::function<void(qint64)> m_showAccount;
    QLabel* Label1;        // how many accounts are named
    QTableView* List1;     // the accounts: No, Gerai, Nama, Sebab
    QPushButton* Command1; // "Cetak Juga"
    QPushButton* Command2; // "Batal", or "Tutup" when nothing is to be printed
    QPushButton* Command3; // "Eksport"
    QPushButton* Command4; // "Lihat Semula": the same blocks copied again
};

inline const QString kSemakanSebelumCetak = QStringLiteral("Semakan Sebelum Cetak");

// "Cetak Bil": the checks over the selection first. With nothing found, `print` runs at once;
// else the window names the accounts and "Cetak Juga" runs it. A selection or journal that
// cannot be read is told, and nothing is printed.
// `lihatSemula` copies the selection's blocks again; offered when an account changed after it.
void beforePrint(ui::Dialogs& dialogs, QWidget* parent, const QSqlDatabase& db,
                 const std::function<void()>& print, const std::function<void()>& lihatSemula = {},
                 const std::function<void(qint64)>& showAccount = {});

// "Semak": the same list, without printing; a notice when the checks name no account.
void semak(ui::Dialogs& dialogs, QWidget* parent, const QSqlDatabase& db,
           const std::function<void(qint64)>& showAccount = {});

} // namespace kelumbar::checks

#pragma once

#include "accounts_model.h"
#include "store/schema/connection.h"
#include "ui/context.h"
#include "ui/table_model.h"
#include "umur.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kelumbar::arrears {

// "Umur Tunggakan": how old every account's arrears are on a date, for a block or all, with the
// totals; its printout and export, the notices of arrears, and the list for the enforcement
// officers.
class Tunggakan : public QWidget
{
    Q_OBJECT
public:
    explicit Tunggakan(const ui::Context& context, QWidget* parent = nullptr);
    ~Tunggakan() override;

    // Opens its connection and shows today's ages of the block given ("Semua" when empty); false
    // (with a notice shown) when it cannot.
    bool load(const QString& gerai = {});
    const Umur& umur() const { return m_umur; }

private:
    // The ages for the date, block and minimum in the boxes, read again.
    void reload();
    void Text1_LostFocus(); // the minimum amount typed
    void Command1_Click();  // "Cetak"
    void Command2_Click();  // "Eksport"
    void Command3_Click();  // "Cetak Notis"
    void Command4_Click();  // "Senarai Pemotongan"
    void Command5_Click();  // "Eksport Senarai"
    // Writes tables through the exporter to a file the clerk picks; asks before writing over a
    // file beside it.
    void exportTables(const QString& title, const QString& suggested,
                      const QList<exporting::Table>& tables);
    void fail(const QString& error);
    // The file's count of changes by other connections, as this window's connection sees it.
    qint64 dataVersion();

    ui::Context m_ctx;
    store::Connection m_conn;
    Umur m_umur;
    Sen m_minimum;
    qint64 m_readVersion = -1; // the file's change count when the ages were last read
    QDate m_readOn;            // and the day then
    AccountsModel m_accounts{m_umur};
    ui::TableModel m_totals;

    QDateEdit* DTPicker1;  // "Pada"
    QComboBox* Combo1;     // "Gerai": "Semua" and every block
    QLineEdit* Text1;      // "Amaun minimum (RM)": accounts owing less are left out
    QTableView* DataGrid1; // the accounts and the ages of their arrears
    QTableView* DataGrid2; // the totals of each block and of all
    QLabel* Label5;        // how many accounts are shown
    QPushButton* Command1; // "Cetak"
    QPushButton* Command2; // "Eksport"
    QPushButton* Command3; // "Cetak Notis"
    QPushButton* Command4; // "Senarai Pemotongan"
    QPushButton* Command5; // "Eksport Senarai"
    QPushButton* Command6; // "Tutup"
};

} // namespace kelumbar::arrears

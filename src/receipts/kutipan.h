#pragma once

#include "collection.h"
#include "store/schema/connection.h"
#include "ui/context.h"
#include "ui/table_model.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace kelumbar::receipts {

// "Laporan Kutipan Harian": the receipts of a day (today at first) or of a range of days, the
// totals the cashier counts the money against, the receipts cancelled apart, and the first and
// last number; printed on A4 or written as CSV.
class Kutipan : public QWidget
{
    Q_OBJECT
public:
    explicit Kutipan(const ui::Context& context, QWidget* parent = nullptr);
    ~Kutipan() override;

    // Opens its connection and reads today's receipts; false (with a notice shown) when it cannot.
    bool load();
    const Collection& collection() const { return m_collection; }

private:
    // The collection of the dates in the boxes, read again.
    void reload();
    // Shows the collection of the counter chosen in Combo1.
    void showCounter();
    void Command1_Click(); // "Cetak"
    void Command2_Click(); // "Eksport CSV"
    void Command4_Click(); // "Import Bayaran Bank..."

    ui::Context m_ctx;
    store::Connection m_conn;
    Collection m_collection; // as shown: every counter's, or one counter's
    Collection m_all;        // every counter's
    ui::TableModel m_receipts, m_cancelled;

    QDateEdit* DTPicker1;  // "Dari"
    QDateEdit* DTPicker2;  // "Hingga"
    QLabel* Label7;        // "Kaunter"
    QComboBox* Combo1;     // "Kaunter": "Semua", or one counter of a server's; hidden on the file
    QTableView* DataGrid1; // the receipts counted, in number order
    QLabel* Label5;        // the totals, the first and last number
    QTableView* DataGrid2; // the receipts cancelled, with their reasons
    QPushButton* Command1; // "Cetak"
    QPushButton* Command2; // "Eksport CSV"
    QPushButton* Command3; // "Tutup"
    QPushButton* Command4; // "Import Bayaran Bank...": the bank's file of payments
};

} // namespace kelumbar::receipts

#pragma once

#include "receipts/actions.h"
#include "statement.h"
#include "store/schema/connection.h"
#include "ui/context.h"
#include "ui/table_model.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace kelumbar::history {

class UsageChart;

// "Sejarah Akaun": the statement of one account, a live one or a deleted one, from the journal.
class Sejarah : public QWidget
{
    Q_OBJECT
public:
    // `shown`: the version of the account as the window that opened this one shows it.
    Sejarah(const ui::Context& context, qint64 account, QWidget* parent = nullptr,
            receipts::ShownVersion shown = {});
    ~Sejarah() override;

    // Reads the account and its whole history; false (with a notice shown) when it cannot.
    bool load();
    const Statement& statement() const { return m_statement; }

Q_SIGNALS:
    // The window is closing: what it changed is stored.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The statement of the dates in the boxes, read again.
    void reload();
    void Command1_Click();  // "Cetak Penyata"
    void Command2_Click();  // "Eksport CSV"
    void Command6_Click();  // "Eksport Excel"
    void Command3_Click();  // "Akaun Dipadam"
    void Command4_Click();  // "Semak"
    void Command7_Click();  // "Cetak Semula Resit"
    void Command8_Click();  // "Batal Bayaran"
    void Command9_Click();  // "Semak Cetakan"
    void Command10_Click(); // "Batal Bacaan"
    void DataGrid1_DblClick(int row);
    // The entry of the row chosen in the list; none (with a notice shown) when no row is.
    const store::journal::Entry* chosen();
    void fail(const QString& error);

    ui::Context m_ctx;
    qint64 m_key;
    receipts::ShownVersion m_shownVersion;
    store::Connection m_conn;
    Account m_account;
    Statement m_statement;
    ui::TableModel m_model;

    QLabel* Label1;         // the account: Nama, No, Gerai
    UsageChart* Picture1;   // usage of the last twelve readings
    QDateEdit* DTPicker1;   // "Dari"
    QDateEdit* DTPicker2;   // "Hingga"
    QTableView* DataGrid1;  // the entries, oldest first
    QLabel* Label5;         // opening and closing balance
    QPushButton* Command1;  // "Cetak Penyata"
    QPushButton* Command2;  // "Eksport CSV"
    QPushButton* Command6;  // "Eksport Excel"
    QPushButton* Command3;  // "Akaun Dipadam"
    QPushButton* Command4;  // "Semak"
    QPushButton* Command5;  // "Tutup"
    QPushButton* Command7;  // "Cetak Semula Resit": a payment's receipt again, as a copy
    QPushButton* Command8;  // "Batal Bayaran": the account's last entry, when it is a payment
    QPushButton* Command9;  // "Semak Cetakan": a journal end typed from a printed collection
    QPushButton* Command10; // "Batal Bacaan": the account's last entry, when it is a reading
};

// Opens the statement window of an account, modal over the window given; nullptr (with a
// notice shown) when it cannot be read.
Sejarah* showStatement(const ui::Context& context, qint64 account, QWidget* parent,
                       receipts::ShownVersion shown = {});

} // namespace kelumbar::history

#pragma once

#include "posting.h"
#include "store/schema/connection.h"
#include "ui/context.h"
#include "ui/table_model.h"

#include <QSet>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace kelumbar::store {
class Accounts;
}

namespace kelumbar::bank {

// "Import Bayaran Bank": the bank's file of payments, the profile that maps its columns (the
// one last used at first), the preview of every row with its status, "Rekod" that posts the rows
// "akan direkod", and the rows not posted exported for the finance office. The reading, the
// preview and the posting are the core's; the window only wires them.
class ImportBank : public QWidget
{
    Q_OBJECT
public:
    explicit ImportBank(const ui::Context& context, QWidget* parent = nullptr);
    ~ImportBank() override;

    // Opens its connection and reads the file; false (with a notice shown) when it cannot.
    bool load(const QString& file);
    const Preview& preview() const { return m_preview; }

private:
    Profile typedProfile() const;
    void showProfile(const Profile& p);
    void showRaw();
    // The preview of the file by the profile in the boxes, against the database now.
    void reread();
    void Command1_Click(); // "Rekod"
    void Command2_Click(); // "Eksport Pengecualian..."
    void Command3_Click(); // "Simpan Profil"
    bool storeProfile();

    ui::Context m_ctx;
    store::Connection m_conn;
    std::unique_ptr<store::Accounts> m_accounts;
    QString m_file;
    csv::Parsed m_parsed;
    Preview m_preview;
    QSet<int> m_posted; // rows of the preview this window posted
    bool m_showing = false;
    ui::TableModel m_raw, m_rows;

    QLabel* Label1;        // the file
    QComboBox* Combo1;     // "Profil"
    QSpinBox* Spin1;       // "Lajur ID Transaksi"
    QSpinBox* Spin2;       // "Lajur Tarikh"
    QSpinBox* Spin3;       // "Lajur Masa" (0: none)
    QSpinBox* Spin4;       // "Lajur Amaun"
    QSpinBox* Spin5;       // "Lajur Ref-1"
    QSpinBox* Spin6;       // "Langkau Baris Atas"
    QSpinBox* Spin7;       // "Langkau Baris Bawah"
    QComboBox* Combo2;     // "Format Tarikh"
    QCheckBox* Check1;     // "Baris Treler"
    QSpinBox* Spin8;       // "Lajur Bilangan Treler"
    QSpinBox* Spin9;       // "Lajur Jumlah Treler"
    QTableView* DataGrid1; // the file's first rows as they are
    QTableView* DataGrid2; // every row with its status
    QLabel* Label2;        // the counts and the trailer
    QPushButton* Command1; // "Rekod"
    QPushButton* Command2; // "Eksport Pengecualian..."
    QPushButton* Command3; // "Simpan Profil"
    QPushButton* Command4; // "Tutup"
};

// "Import Bayaran Bank...": asks for the bank's file and opens the window on it. The window, or
// nullptr when no file was chosen or it could not be read.
ImportBank* importPayments(const ui::Context& context, QWidget* parent);

} // namespace kelumbar::bank

#pragma once

#include "store/operations/cursor.h"
#include "store/schema/connection.h"
#include "ui/bound.h"
#include "ui/context.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelumbar::bank {
class SettingsGroup;
}
namespace kelumbar::arrears {
class TetapanNotis;
}

namespace kelumbar::settings {

// The settings window: print offsets and orientation, their alignment in millimetres, the
// preview before printing, minimum charge, password change, and what receipts print beside the
// council's name: the collecting officer and the revenue code; and the notices of arrears.
class Form4 : public QWidget
{
    Q_OBJECT
public:
    explicit Form4(const ui::Context& context, QWidget* parent = nullptr);
    ~Form4() override;

    // Opens the cursors; false (with a notice shown) when the database cannot be read.
    bool load();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Checks the six setting boxes; shows a notice and gives false on a value refused.
    bool settingsAreValid();
    // The limits of the reading checks, kept beside the Harga row: changed since shown, and
    // stored (false, with a notice shown, when that fails).
    bool limitsChanged() const;
    bool storeLimits();
    // "Ok" without closing: checks, then stores the Harga row, the preview tick, the
    // receipts' settings and the limits of the checks.
    bool saveSettings();
    // Whether the tick differs from what is stored.
    bool previewChanged() const;
    // The receipts' boxes differ from what is stored.
    bool receiptSettingsChanged() const;
    bool storeReceiptSettings();
    // The group "Bayaran Bank", in one transaction (false, with a notice shown, when that fails).
    bool storeBankSettings();
    void Command1_Click();
    void Command7_Click(); // "Batal"
    // Closes the window without the question of the close box.
    void leave();
    // A setting box or tick differs from what is stored.
    bool anythingChanged() const;
    void Command2_Click();
    void Command3_Click();
    void Command5_Click();
    void Command6_Click();
    // Stores the password hashed; false (with a notice shown) when that fails.
    bool storePassword(const QString& typed);

    ui::Context m_ctx;
    store::Cursor Data1;      // Harga
    store::Cursor Data2;      // password
    store::Connection m_conn; // the settings beyond the Harga row
    bool m_pratonton = false; // the preview setting as stored
    QString m_pegawai,
        m_kodHasil; // the receipts' settings as stored when the window opened or last stored
    std::unique_ptr<ui::BoundLineEdit> m_kiri, m_atas, m_kadar;
    std::unique_ptr<ui::BoundComboBox> m_jenis;
    QString m_kali, m_hari; // the limits of the checks as stored when shown
    bool m_leaving = false; // closed by "Ok" or "Batal": the close box asks nothing

    QLabel* Label8;              // heading
    QLineEdit* Text1;            // kiri: offset from the left
    QLineEdit* Text2;            // atas: offset from the top
    QComboBox* Combo1;           // jenis_kedudukan: 1 portrait, 2 landscape
    QLineEdit* Text3;            // kadar_tetap: minimum charge
    QLineEdit* Text10;           // had_kegunaan: a usage this many times the median is unusual
    QLineEdit* Text11;           // had_hari: a reading older than this many days is none this cycle
    QLineEdit* Text4;            // old password
    QLineEdit* Text5;            // new password
    QLineEdit* Text6;            // "Jajaran (mm)": how far right of its place the test page printed
    QLineEdit* Text7;            // and how far below it
    QPushButton* Command6;       // "Jajar": new offsets from those distances
    QCheckBox* Check1;           // "Pratonton sebelum mencetak"
    QLineEdit* Text8;            // pegawai_penerima: the collecting officer printed on receipts
    QLineEdit* Text9;            // kod_hasil: the revenue code printed on receipts
    QPushButton* Command2;       // "Cuba": alignment test page
    QPushButton* Command3;       // "Set": change the password
    QPushButton* Command1;       // "Ok": save and close
    QPushButton* Command7;       // "Batal": close without storing
    QPushButton* Command4;       // "Pilihan": about box
    QPushButton* Command5;       // "Susun Semula": the accounts in order of their blocks
    bank::SettingsGroup* Frame9; // "Bayaran Bank": JomPAY and DuitNow QR on the bill
    arrears::TetapanNotis* m_notis; // "Set Notis": the notices of arrears
};

} // namespace kelumbar::settings

#pragma once

#include "kiraan.h"
#include "store/operations/accounts.h"
#include "store/operations/cursor.h"
#include "store/schema/connection.h"
#include "ui/context.h"

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelumbar::blocks {
class Cari;
}

namespace kelumbar::accounts {

// The account screen: one stall account at a time, with its maintenance and billing actions.
// The boxes show the account as stored; every step that changes it is one operation of the
// store, and the screen then shows what the store returned. The Harga row is written explicitly.
class Form6 : public QWidget
{
    Q_OBJECT
public:
    explicit Form6(const ui::Context& context, QWidget* parent = nullptr);
    ~Form6() override;

    // Opens the cursors; false (with a notice shown) when the database cannot be read.
    bool load();
    // Shows the account with that key, as a move does; refused (and said) while an entry is open.
    void showAccount(qint64 key);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The procedures the actions share.
    void text(bool flag);
    void butang(bool flag);
    void bentuk(bool flag);

    void Form_Activate();
    void Command5_Click();      // "Kemaskini" / "Simpan"
    void Command10_Click();     // "Padam"
    void Command6_Click();      // "Baru" / "Ok"
    void Command1_Click();      // "Bacaan Baru" / "Ok"
    void Command4_Click();      // "Bil Tetap" / "Ok"
    void Command2_Click();      // "Bayaran" / "Ok"
    void Command12_Click();     // "Ubah Harga" / "Ok"
    void Command3_Click();      // "Cetak Bil"
    void Command7_Click();      // go to a stall block
    void Command18_Click();     // "Harga Gerai": a price for a whole block
    void Label12_DblClick();    // minimum charge
    void Check4_Click(bool on); // "Terus ke akaun berikutnya"
    void openReading(bool ask);
    void nextReading();
    void offerSpelling(qint64 self);
    void navigate(int button);

    // The cancels of the open entries; closing the window uses them too.
    bool openEntry(QPushButton* button, const QString& title,
                   std::initializer_list<QLineEdit*> entry);
    void beginEntry(QPushButton* button, std::initializer_list<QLineEdit*> entry);
    void closeEntry(QPushButton* button, const QString& caption,
                    std::initializer_list<QLineEdit*> entry);
    void cancelBacaan();
    void cancelBilTetap();
    void cancelBayaran();
    void cancelHarga();
    void cancelBaru();
    void cancelKemaskini();
    // The entry that is open cancelled by its own way back; false when none is open.
    bool cancelEntry();
    bool entryOpen() const;
    void focusInto(QLineEdit* box);
    bool keyPressed(QObject* watched, int key);

    // What is shown: the account as stored, and what the clerk typed over it.
    void display(const store::Account& a);
    // The current row of the cursor read from the store and shown; false (told) when it cannot
    // be read, and then nothing is shown.
    bool showCurrent();
    // The account shown read again, unless an entry is open on it.
    void reread();
    store::Account typed() const;
    enum class Result
    {
        Done,
        Refused,
        Stale,
        Failed
    };
    Result stored(const store::Stored& s, const QString& typedTexts);
    bool endEntry(const store::Stored& s, std::initializer_list<QLineEdit*> entry,
                  QPushButton* button, const QString& caption, void (Form6::*cancel)(),
                  std::initializer_list<int> typedBoxes);
    QString typedText(std::initializer_list<int> boxes) const;

    // Helpers of the actions.
    bool needAccount();
    int boxOf(const QString& field) const;
    void refuse(const store::figures::Refusal& refusal);
    // The boxes given hold numbers or nothing; else the notice naming the first that does not.
    bool numbersAreNumbers(std::initializer_list<int> boxes);
    // A refused step of an open entry; when the box named is not one the clerk can type
    // into, the entry closes as its cancel does, after the notice.
    void refuseIn(const store::figures::Refusal& r, std::initializer_list<QLineEdit*> entry,
                  void (Form6::*cancel)());
    bool moved(bool result);
    Boxes boxes() const;
    void apply(const Boxes& b);
    void browsingState();

    ui::Context m_ctx;
    store::Cursor Data1;                         // bil_air: the accounts
    store::Cursor Data2;                         // Harga: the system values
    std::unique_ptr<store::Accounts> m_accounts; // the stores, on Data1's connection
    store::Account m_shown;                      // the account shown, as stored
    int m_usageBox = 10;                         // of Text10 and Text11, the one typed into last
    bool m_displaying = false;                   // texts set by the screen, not typed

    QLabel* Label22;                    // title band
    std::array<QLineEdit*, 20> m_box{}; // Text1..Text19 by number
    QLineEdit* Text1;                   // Nama: holder's name
    QLineEdit* Text2;                   // No: stall number
    QLineEdit* Text3;                   // Gerai: stall block
    QLineEdit* Text4;                   // BTRM: amount of the last payment
    QLineEdit* Text5;                   // BTT: date of the last payment
    QLineEdit* Text6;                   // Tarikh_bacaan_dahulu: previous reading date
    QLineEdit* Text7;                   // Tarikh_bacaan_semasa: current reading date
    QLineEdit* Text8;                   // Bacaan_dahulu: previous reading
    QLineEdit* Text9;                   // Bacaan_semasa: current reading
    QLineEdit* Text10;                  // kegunaan: usage
    QLineEdit* Text11;                  // kegunaan again: the quantity charged
    QLineEdit* Text12;                  // harga: unit price
    QLineEdit* Text13;                  // unbound: charge, follows Text14
    QLineEdit* Text14;                  // Bil_semasa: current bill
    QLineEdit* Text15;                  // Tunggakan: arrears
    QLineEdit* Text16;                  // lain_lain: other charges
    QLineEdit* Text17;                  // Jumlah_perlu_bayar: total payable
    QLineEdit* Text18;                  // JD: amount paid
    QLineEdit* Text19;                  // b: balance of a payment
    QLabel* Label12;                    // "Caj ": a double-click changes the minimum charge
    QLabel* Label26;                    // a block's new unit price waiting for the next reading
    QLabel* Label27;                    // "Ref-1": the payer's reference of the account shown
    QLabel* Label20;                    // "Jumlah Dibayar"
    QLabel* Label21;                    // "Baki"
    QLabel* Label23;                    // "Pergi Ke :"
    QCheckBox* Check1;                  // work the usage out again
    QCheckBox* Check2;                  // work the charge out again
    QCheckBox* Check3;                  // work the total payable out again
    QCheckBox* Check4;                  // "Terus ke akaun berikutnya": a round of readings
    QPushButton* Command5;              // "Kemaskini" / "Simpan"
    QPushButton* Command22;             // "Batal": the way back of an edit, shown while editing
    QPushButton* Command10;             // "Padam"
    QPushButton* Command6;              // "Baru" / "Ok"
    QPushButton* Command1;              // "Bacaan Baru"
    QPushButton* Command4;              // "Bil Tetap"
    QPushButton* Command2;              // "Bayaran"
    QPushButton* Command12;             // "Ubah Harga"
    QPushButton* Command3;              // "Cetak Bil"
    QPushButton* Command9;              // "Keluar"
    QPushButton* Command17;             // "Sejarah": the statement of the account shown
    QPushButton* Command13;             // "<<" first account
    QPushButton* Command14;             // "<" previous account
    QPushButton* Command15;             // ">" next account
    QPushButton* Command16;             // ">>" last account
    QComboBox* Combo1;                  // stall blocks to go to; editable
    QPushButton* Command7;              // "Ok" of the go-to
    QPushButton* Command18;             // "Harga Gerai": a new unit price for a whole block
    QPushButton* Command19;             // "Bacaan Blok": the readings of the block shown
    QPushButton* Command20;             // "Tukar Meter": the meter of the account replaced
    QPushButton* Command21;             // "Anggaran": an estimated reading, the meter not read
    blocks::Cari* m_cari;               // "Cari": finding an account by name or stall number

    // Saved texts that the cancels put back.
    QString m_bacaan6, m_bacaan8, m_bacaan10, m_bacaan11, m_bacaan13; // "Bacaan Baru"
    QString m_bilTetap14, m_bilTetapNote;                             // "Bil Tetap"
    QString m_bayaran18;                                              // "Bayaran"
    QString m_harga12;                                                // "Ubah Harga"
    // The store id of the open entry whose outcome was not known: "Ok" stores it again with it.
    QString m_unsettled;
};

} // namespace kelumbar::accounts

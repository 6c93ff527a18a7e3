#pragma once

#include "entry.h"
#include "ui/context.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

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
// store, and the screen then shows what the store returned. What each step asks, stores and
// shows is the rules' (entry.h): the screen wires its widgets to them.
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
    class Talk;
    // A step of the rules: the texts and ticks as the clerk left them go to the rules first,
    // and the screen shows what the rules say after.
    void run(const std::function<void()>& step);
    // The widgets show the state of the rules: texts, boxes, buttons, captions, notes.
    void render();
    Boxes boxes() const;
    void apply(const Boxes& b);
    QPushButton* buttonOf(Open entry) const;
    void focusInto(int box);

    void Form_Activate();
    bool keyPressed(QObject* watched, int key);

    ui::Context m_ctx;
    std::unique_ptr<Talk> m_talk;
    Entries m_entries;
    bool m_loaded = false;         // the rules have opened the database
    bool m_displaying = false;     // texts set by the screen, not typed
    Open m_shownOpen = Open::None; // the entry open as the widgets last showed it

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
};

} // namespace kelumbar::accounts

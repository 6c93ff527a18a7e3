#pragma once

#include "checks/ask.h"
#include "checks/rules.h"
#include "kiraan.h"
#include "store/operations/accounts.h"
#include "store/operations/cursor.h"
#include "store/schema/connection.h"
#include "ui/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The rules of the account screen without its widgets: the account shown and the moves between
// accounts, and every entry of the screen: what opens, what is asked, what is stored and what
// is shown after. The screen keeps the texts of its boxes here (Boxes: Text1..Text19 by number)
// and shows what this says; every question and notice goes to the window it is given.
namespace kelumbar::accounts {

// What the rules need of the window that shows them. Before each question, notice or focus the
// window shows the state as it is then, so that the clerk sees what the question is about.
class Window
{
public:
    virtual ~Window() = default;
    // "Ya" / "Tidak": true on "Ya".
    virtual bool question(const QString& title, const QString& text, ui::Asking how = {}) = 0;
    virtual void notice(const QString& title, const QString& text, ui::Icon icon) = 0;
    // "OK" / "Batal": no value on "Batal".
    virtual std::optional<QString> input(const QString& title, const QString& prompt) = 0;
    // Buttons of its own: the index of the one pressed, -1 when none was.
    virtual int choice(const QString& title, const QString& text, const QStringList& buttons) = 0;
    // The keyboard goes into the box (1..19), its text selected; 0: onto the button of the entry
    // that is open.
    virtual void focus(int box) = 0;
    // A printout of the job `what`, the way every printout goes: true when it was printed.
    virtual bool print(const QString& what, const ui::Drawing& draw) = 0;
};

// The entry that is open: "Kemaskini", "Baru", then the two-click entries, each of its own
// boxes: "Bacaan Baru" (Text7 and Text9), "Bil Tetap" (Text14), "Bayaran" (Text18) and "Ubah
// Harga" (Text12).
enum class Open
{
    None,
    Kemaskini,
    Baru,
    Bacaan,
    BilTetap,
    Bayaran,
    Harga,
};

// The boxes an entry types into, the first the one the keyboard goes into; every box for
// "Kemaskini" and "Baru", none for none.
QList<int> boxesOf(Open entry);

// The field each box shows (empty for Text13, the charge, which follows the current bill) and
// the name the clerk knows it by.
QString fieldOf(int box);
QString nameOf(int box);

// "Kemaskini", "Simpan", "Baru", "Bacaan Baru"...: the caption of an entry's button, open or not.
QString captionOf(Open entry, bool open);

// The colour a box shows: white, red while "Anda pasti?" asks whether its entry opens, green
// while the entry is open.
enum class Colour
{
    White,
    Red,
    Green,
};

// How an entry's step ended.
enum class Then
{
    Nothing,
    TukarMeter, // a reading below the previous one of a new meter: "Tukar Meter" next
};

class Entries
{
public:
    Entries(const QString& databasePath, Window& window);
    ~Entries();
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;

    // Opens the accounts and the system values, and reads the tick of "Terus ke akaun
    // berikutnya"; false (with a notice) when the database cannot be read. reread() then shows
    // the current account.
    bool load();
    bool isOpen() const;
    // The accounts' connection: the stall-block list, the go-to and "Cari" read on it.
    store::Connection& connection();
    store::Accounts& accounts() { return *m_accounts; }

    // --- What is shown ---------------------------------------------------------------------
    const store::Account& shown() const { return m_shown; }
    const Boxes& texts() const { return m_boxes; }
    // The texts as the boxes hold them now (what the clerk typed), before a step.
    void setTexts(const Boxes& texts) { m_boxes = texts; }
    // Of Text10 and Text11, the one the clerk typed into last is the usage stored.
    void typedInto(int box) { m_usageBox = box; }
    // The "Kira Semula" ticks of "Kemaskini" (usage, charge, total).
    store::figures::Recompute ticks() const { return m_ticks; }
    void setTicks(store::figures::Recompute ticks) { m_ticks = ticks; }
    // A waiting price, an estimate: the notes of the account shown; and its "Ref-1 : ...".
    const QString& notes() const { return m_notes; }
    const QString& ref1() const { return m_ref1; }
    // The blocks of the go-to list as last read.
    const QStringList& blocks() const { return m_blocks; }

    Open open() const { return m_open; }
    bool entryOpen() const { return m_open != Open::None; }
    bool enabled(int box) const;
    Colour colour(int box) const;
    // Locked to the store's id of an outcome not known: shown as typed, not typed into.
    bool readOnly(int box) const;

    // The account as stored shown (another window stored it).
    void display(const store::Account& a);

    // --- Moves -----------------------------------------------------------------------------
    // Shows the account with that key, as a move does; refused (and said) while an entry is open.
    void showAccount(qint64 key);
    // The account with that key shown (the search chose it).
    void moveTo(qint64 key);
    enum class Move
    {
        First,
        Previous,
        Next,
        Last,
    };
    void navigate(Move move);
    // The account shown read again, unless an entry is open on it.
    void reread();
    // At each activation: the stall-block list read again (no value, and said, when it cannot
    // be); then activated() shows the account shown again as it is stored now, or the first
    // when it is gone, unless an entry is open.
    std::optional<QStringList> readBlocks();
    void activated();
    // The go-to: the first account of the block typed.
    void goTo(const QString& typed);
    // An account is shown; else "Tiada akaun dipaparkan..." and false.
    bool needAccount();

    // --- The entries -----------------------------------------------------------------------
    void kemaskini();      // "Kemaskini" / "Simpan"
    void batalKemaskini(); // "Batal" of "Kemaskini"
    void padam();          // "Padam"
    void baru();           // "Baru" / "Ok"
    Then bacaanBaru();     // "Bacaan Baru" / "Ok"
    void bilTetap();       // "Bil Tetap" / "Ok"
    // "Bayaran" / "Ok": the receipt to print when the clerk asked for it.
    std::optional<store::resit::Receipt> bayaran();
    void ubahHarga();  // "Ubah Harga" / "Ok"
    void cajMinimum(); // the minimum charge ("Caj Minimum")
    void cetakBil();   // "Cetak Bil"
    // "Terus ke akaun berikutnya" ticked or cleared: stored at once; false (and said) when not.
    bool setGoesOn(bool on);
    bool goesOn() const { return m_goesOn; }

    // What Enter in a box does: in the date of a reading while the reading is empty, the
    // keyboard goes on to the reading (Text9); in a box of an open entry, the entry's button is
    // pressed; else nothing.
    enum class Enter
    {
        Nothing,
        ToReading,
        Press,
    };
    Enter enter(int box) const;
    // The entry that is open cancelled by its own way back; false when none is open.
    bool cancelEntry();
    // Closing the window: an open entry is cancelled after "Ya" to the question; false when the
    // window stays.
    bool mayClose();

private:
    enum class Result
    {
        Done,
        Refused,
        Stale,
        Failed
    };
    bool showCurrent();
    bool moved(bool result);
    store::Account typed() const;
    Result stored(const store::Stored& s, const QString& typedTexts);
    bool endEntry(const store::Stored& s, Open entry, void (Entries::*cancel)(),
                  std::initializer_list<int> typedBoxes);
    QString typedText(std::initializer_list<int> boxes) const;
    void refuse(const store::figures::Refusal& r);
    bool numbersAreNumbers(std::initializer_list<int> boxes);
    void refuseIn(const store::figures::Refusal& r, Open entry, void (Entries::*cancel)());
    void tellStoreFailure(const QString& reason);
    void bentuk();
    void browsing();
    void offerSpelling(qint64 self);
    bool openEntry(Open entry, const QString& title);
    void beginEntry(Open entry);
    void closeEntry();
    void openReading(bool ask);
    void nextReading();
    // The checks' questions put through the window.
    checks::Ask asking();
    void cancelBacaan();
    void cancelBilTetap();
    void cancelBayaran();
    void cancelHarga();
    void cancelBaru();

    Window& m_window;
    store::Cursor m_data1;                       // bil_air: the accounts
    store::Cursor m_data2;                       // Harga: the system values
    std::unique_ptr<store::Accounts> m_accounts; // the stores, on the accounts' connection
    store::Account m_shown;                      // the account shown, as stored
    Boxes m_boxes;
    int m_usageBox = 10;
    store::figures::Recompute m_ticks;
    QString m_notes, m_ref1;
    QStringList m_blocks;
    bool m_goesOn = false;

    Open m_open = Open::None;
    Open m_asking = Open::None; // the entry "Anda pasti?" asks about
    bool m_locked = false;      // the open entry's outcome is not known

    // Saved texts that the cancels put back.
    QString m_bacaan6, m_bacaan8, m_bacaan10, m_bacaan11, m_bacaan13; // "Bacaan Baru"
    QString m_bilTetap14, m_bilTetapNote;                             // "Bil Tetap"
    QString m_bayaran18;                                              // "Bayaran"
    QString m_harga12;                                                // "Ubah Harga"
    // The store id of the open entry whose outcome was not known: "Ok" stores it again with it.
    QString m_unsettled;
};

} // namespace kelumbar::accounts

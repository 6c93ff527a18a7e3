#include "entry.h"

#include "bank/bill_block.h"
#include "bank/ref1.h"
#include "checks/ask.h"
#include "checks/past.h"
#include "counter/round.h"
#include "counter/spelling.h"
#include "counter/texts.h"
#include "printing/bill.h"
#include "readings/block.h"
#include "senarai.h"
#include "store/figures/numbers.h"
#include "store/operations/blocks.h"

#include <QDate>
#include <array>

using namespace Qt::StringLiterals;

namespace kelumbar::accounts {

namespace {

const QString kOk = u"Ok"_s;
const QString kBacaanBaru = u"Bacaan Baru"_s;
const QString kBilTetap = u"Bil Tetap"_s;
const QString kBayaran = u"Bayaran"_s;
const QString kMesej = u"Mesej"_s;
const QString kPasti = u"Anda pasti?"_s;
const QString kPastiNilai = u"Anda pasti dengan nilai yang telah dimasukkan?"_s;

// Field and name of each box; Text13 has no field.
struct BoxInfo
{
    const char16_t* field;
    const char16_t* name;
};
constexpr std::array<BoxInfo, 20> kBoxes{{
    {nullptr, nullptr},
    {u"Nama", u"Nama"},
    {u"No", u"No"},
    {u"Gerai", u"Gerai"},
    {u"BTRM", u"Bayaran Terakhir RM"},
    {u"BTT", u"Bayaran Terakhir Tarikh"},
    {u"Tarikh_bacaan_dahulu", u"Tarikh Bacaan Dahulu"},
    {u"Tarikh_bacaan_semasa", u"Tarikh Bacaan Semasa"},
    {u"Bacaan_dahulu", u"Bacaan Dahulu"},
    {u"Bacaan_semasa", u"Bacaan Semasa"},
    {u"kegunaan", u"Kegunaan"},
    {u"Kegunaan", u"Caj Kadar"},
    {u"harga", u"Caj Harga"},
    {nullptr, u"Caj Jumlah"},
    {u"Bil_semasa", u"Bil Semasa"},
    {u"Tunggakan", u"Tunggakan"},
    {u"lain_lain", u"Lain-lain"},
    {u"Jumlah_perlu_bayar", u"Jumlah perlu bayar"},
    {u"JD", u"Jumlah Dibayar"},
    {u"b", u"Baki"},
}};

bool twoClick(Open entry)
{
    return entry == Open::Bacaan || entry == Open::BilTetap || entry == Open::Bayaran ||
           entry == Open::Harga;
}

// The box a refusal names: kKadarTetap for the stored minimum charge, 0 for none.
int boxOf(const QString& field)
{
    if (field == store::figures::kKadarTetap)
        return kKadarTetap;
    // The spelling names the box: "Kegunaan" is the quantity charged (Text11), "kegunaan" the
    // usage.
    for (auto cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (int n = 1; n <= 19; ++n)
            if (const char16_t* f = kBoxes[size_t(n)].field;
                f && field.compare(QStringView(f), cs) == 0)
                return n;
    return 0;
}

} // namespace

QList<int> boxesOf(Open entry)
{
    switch (entry) {
    case Open::None:
        return {};
    case Open::Kemaskini:
    case Open::Baru: {
        QList<int> all;
        for (int n = 1; n <= 19; ++n)
            all << n;
        return all;
    }
    case Open::Bacaan:
        return {7, 9};
    case Open::BilTetap:
        return {14};
    case Open::Bayaran:
        return {18};
    case Open::Harga:
        return {12};
    }
    return {};
}

QString fieldOf(int box)
{
    const char16_t* f = box >= 1 && box <= 19 ? kBoxes[size_t(box)].field : nullptr;
    return f ? QString::fromUtf16(f) : QString();
}

QString nameOf(int box)
{
    return box >= 1 && box <= 19 ? QString::fromUtf16(kBoxes[size_t(box)].name) : QString();
}

QString captionOf(Open entry, bool open)
{
    switch (entry) {
    case Open::None:
        break;
    case Open::Kemaskini:
        return open ? u"Simpan"_s : u"Kemaskini"_s;
    case Open::Baru:
        return open ? kOk : u"Baru"_s;
    case Open::Bacaan:
        return open ? kOk : kBacaanBaru;
    case Open::BilTetap:
        return open ? kOk : kBilTetap;
    case Open::Bayaran:
        return open ? kOk : kBayaran;
    case Open::Harga:
        return open ? kOk : u"Ubah Harga"_s;
    }
    return {};
}

Entries::Entries(const QString& databasePath, Window& window)
    : m_window(window), m_data1(databasePath, store::bilAir()),
      m_data2(databasePath, store::harga())
{
    m_boxes.set(13, u"x"_s);
}

Entries::~Entries() = default;

bool Entries::load()
{
    QString error;
    // The block lists, the go-to and "Cari" read through the accounts' own connection.
    if (!m_data1.open(&error) || !m_data2.open(&error)) {
        m_window.notice(kMesej, error, ui::Icon::Critical);
        return false;
    }
    m_accounts = std::make_unique<store::Accounts>(m_data1.connection());
    m_goesOn = counter::goesOn(m_data1.connection().database());
    return true;
}

bool Entries::isOpen() const
{
    return m_data1.isOpen();
}

store::Connection& Entries::connection()
{
    return m_data1.connection();
}

bool Entries::enabled(int box) const
{
    if (m_open == Open::Kemaskini || m_open == Open::Baru)
        return true;
    return twoClick(m_open) && boxesOf(m_open).contains(box);
}

Colour Entries::colour(int box) const
{
    if (m_asking != Open::None && boxesOf(m_asking).contains(box))
        return Colour::Red;
    if (twoClick(m_open) && boxesOf(m_open).contains(box))
        return Colour::Green;
    return Colour::White;
}

bool Entries::readOnly(int box) const
{
    return m_locked && boxesOf(m_open).contains(box);
}

bool Entries::setGoesOn(bool on)
{
    QString error;
    if (counter::storeGoesOn(m_data1.connection(), on, &error)) {
        m_goesOn = on;
        return true;
    }
    tellStoreFailure(error);
    return false;
}

// --- What is shown is what is stored ------------------------------------------------------

void Entries::bentuk()
{
    accounts::bentuk(m_boxes);
}

void Entries::display(const store::Account& a)
{
    m_shown = a;
    for (int n = 1; n <= 19; ++n)
        if (const char16_t* field = kBoxes[size_t(n)].field)
            m_boxes.set(n, a.isValid() ? a.value(QStringView(field)) : QString());
    if (!a.isValid())
        m_boxes.set(13, QString());
    m_usageBox = 10;
    QStringList notes;
    if (!a.hargaBaru.isEmpty())
        notes << u"Harga baru %1 mulai bacaan berikutnya"_s.arg(a.hargaBaru);
    if (!a.anggaran.isEmpty())
        notes << u"Bacaan semasa ialah ANGGARAN"_s;
    m_notes = notes.join(u"; ");
    m_ref1 = a.isValid() && a.key > 0 ? u"Ref-1 : %1"_s.arg(bank::ref1(a.key)) : QString();
}

bool Entries::showCurrent()
{
    if (!m_data1.hasRow()) {
        display({});
        return true;
    }
    QString error;
    auto a = m_accounts->read(m_data1.currentKey(), &error);
    if (!a) {
        // Nothing is shown that could be stored back: the steps refuse until an account is read.
        display({});
        m_window.notice(kMesej,
                        error.isEmpty() ? u"Akaun ini tiada lagi dalam pangkalan data."_s
                                        : u"Akaun ini tidak dapat dibaca. %1"_s.arg(error),
                        ui::Icon::Critical);
        return false;
    }
    display(*a);
    return true;
}

void Entries::reread()
{
    if (entryOpen())
        return;
    if (m_shown.isValid())
        moved(m_data1.MoveTo(m_shown.key));
    else
        showCurrent();
}

bool Entries::moved(bool result)
{
    if (!result) {
        // The screen leaves nothing for a move to store: what failed is the reading.
        display({});
        m_window.notice(kMesej, u"Akaun ini tidak dapat dibaca. %1"_s.arg(m_data1.lastError()),
                        ui::Icon::Critical);
        return false;
    }
    return showCurrent();
}

store::Account Entries::typed() const
{
    store::Account a = m_shown.isValid() ? m_shown : store::Account::blank();
    for (int n = 1; n <= 19; ++n)
        if (const char16_t* field = kBoxes[size_t(n)].field; field && n != 11)
            a.set(QStringView(field), m_boxes[n]);
    a.set(u"kegunaan", m_boxes[m_usageBox]);
    return a;
}

void Entries::tellStoreFailure(const QString& reason)
{
    m_window.notice(kMesej, store::failureNotice(reason), ui::Icon::Critical);
}

checks::Ask Entries::asking()
{
    return [this](const QString& title, const QString& text, const ui::Asking& how) {
        return m_window.question(title, text, how);
    };
}

// The end of a store: done (the account as stored is shown), or why not. A store refused as
// stale shows the stored figures and names what was typed; `typedTexts` says it.
Entries::Result Entries::stored(const store::Stored& s, const QString& typedTexts)
{
    using S = store::Stored::Status;
    switch (s.status) {
    case S::Stored:
        display(s.account);
        return Result::Done;
    case S::Refused:
        refuse(*s.refusal);
        return Result::Refused;
    case S::Stale:
        m_window.notice(kMesej,
                        s.error + (typedTexts.isEmpty()
                                       ? QString()
                                       : u"\r\nYang ditaip tidak disimpan: %1"_s.arg(typedTexts)),
                        ui::Icon::Exclamation);
        if (s.account.isValid())
            display(s.account);
        else
            moved(m_data1.MoveTo(m_shown.key)); // gone: the account that followed it
        return Result::Stale;
    case S::Unknown: // says itself that it may have been stored
        m_window.notice(kMesej, s.error, ui::Icon::Critical);
        return Result::Failed;
    case S::Failed:
        break;
    }
    tellStoreFailure(s.error);
    return Result::Failed;
}

QString Entries::typedText(std::initializer_list<int> boxes) const
{
    QStringList out;
    for (int n : boxes)
        out << u"%1 \"%2\""_s.arg(nameOf(n), m_boxes[n]);
    return out.join(u", ");
}

bool Entries::needAccount()
{
    if (m_shown.isValid() && m_data1.hasRow())
        return true;
    m_window.notice(kMesej, u"Tiada akaun dipaparkan. Sila pilih akaun dahulu."_s,
                    ui::Icon::Exclamation);
    return false;
}

void Entries::refuse(const store::figures::Refusal& r)
{
    const int box = boxOf(r.field);
    m_window.notice(kMesej, refusalText(r, box == kKadarTetap ? QString() : nameOf(box)),
                    ui::Icon::Exclamation);
}

bool Entries::numbersAreNumbers(std::initializer_list<int> boxes)
{
    for (int n : boxes) {
        const QString& t = m_boxes[n];
        if (!t.isEmpty() && !numbers::readDouble(t)) {
            refuse({numbers::tooLargeForDouble(t) ? money::Why::TooLarge : money::Why::NotANumber,
                    fieldOf(n)});
            return false;
        }
    }
    return true;
}

// A refused step of an open entry; when the box named is not one the clerk can type into, the
// entry closes as its cancel does, after the notice.
void Entries::refuseIn(const store::figures::Refusal& r, Open entry, void (Entries::*cancel)())
{
    refuse(r);
    const int box = boxOf(r.field);
    if (box == kKadarTetap || box <= 0 || !boxesOf(entry).contains(box))
        (this->*cancel)(); // the clerk cannot mend that box here: the entry closes
    else
        m_window.focus(box);
}

void Entries::browsing()
{
    m_open = Open::None;
}

// --- Moves, the go-to, closing --------------------------------------------------------------

void Entries::showAccount(qint64 key)
{
    if (entryOpen()) {
        m_window.notice(kMesej, u"Selesaikan atau batalkan kemasukan yang terbuka dahulu."_s,
                        ui::Icon::Exclamation);
        return;
    }
    moved(m_data1.MoveTo(key));
}

void Entries::moveTo(qint64 key)
{
    moved(m_data1.MoveTo(key));
}

void Entries::navigate(Move move)
{
    switch (move) {
    case Move::First:
        moved(m_data1.MoveFirst());
        break;
    case Move::Previous:
        if (!m_data1.isBOF() && moved(m_data1.MovePrevious()) && m_data1.isBOF())
            moved(m_data1.MoveNext());
        break;
    case Move::Next:
        if (!m_data1.isEOF() && moved(m_data1.MoveNext()) && m_data1.isEOF())
            moved(m_data1.MovePrevious());
        break;
    case Move::Last:
        moved(m_data1.MoveLast());
        break;
    }
}

std::optional<QStringList> Entries::readBlocks()
{
    QStringList gerai;
    QString error;
    if (!geraiRuns(m_data1.connection(), &gerai, &error)) {
        m_window.notice(kMesej, error, ui::Icon::Critical);
        return std::nullopt;
    }
    m_blocks = blockList(gerai);
    return m_blocks;
}

void Entries::activated()
{
    // An open entry stays on its own account; else the account shown is shown again as it is
    // stored now, or the first when it is gone.
    if (entryOpen())
        return;
    if (m_shown.isValid()) {
        if (!m_data1.MoveTo(m_shown.key)) {
            tellStoreFailure(m_data1.lastError());
            return;
        }
        if (m_data1.hasRow()) {
            showCurrent();
            return;
        }
    }
    moved(m_data1.MoveFirst());
}

void Entries::goTo(const QString& typed)
{
    const QString block = store::blocks::key(typed);
    if (block.isEmpty())
        return;
    std::optional<qint64> key;
    QString error;
    if (!firstOfBlock(m_data1.connection(), block, &key, &error)) {
        m_window.notice(kMesej, error, ui::Icon::Critical);
        return;
    }
    if (key) // no such block: the account shown stays
        moved(m_data1.MoveTo(*key));
    else
        m_window.notice(kMesej, counter::noBlock(), ui::Icon::Exclamation);
}

bool Entries::mayClose()
{
    if (!isOpen() || !entryOpen())
        return true;
    if (!m_window.question(u"Keluar"_s, u"Kemasukan belum selesai akan dibatalkan. Tutup juga?"_s))
        return false;
    // An open entry is cancelled as its own cancel does: nothing typed is stored.
    cancelEntry();
    return true;
}

Entries::Enter Entries::enter(int box) const
{
    if (box == 7 && m_open == Open::Bacaan && m_boxes[9].isEmpty())
        return Enter::ToReading;
    return m_open == Open::None ? Enter::Nothing : Enter::Press;
}

bool Entries::cancelEntry()
{
    switch (m_open) {
    case Open::None:
        return false;
    case Open::Kemaskini:
        batalKemaskini();
        break;
    case Open::Bacaan:
        cancelBacaan();
        break;
    case Open::BilTetap:
        cancelBilTetap();
        break;
    case Open::Bayaran:
        cancelBayaran();
        break;
    case Open::Harga:
        cancelHarga();
        break;
    case Open::Baru:
        cancelBaru();
        break;
    }
    return true;
}

// --- Account maintenance ----------------------------------------------------------------

void Entries::kemaskini()
{
    if (m_open != Open::Kemaskini) {
        if (!needAccount())
            return;
        m_open = Open::Kemaskini;
        bentuk();
        m_window.focus(1);
        return;
    }
    // Readings, usage, price and money: an empty box may stay, letters may not.
    if (!numbersAreNumbers({4, 8, 9, 10, 11, 12, 14, 15, 16, 17}))
        return;
    if (m_boxes[3] != m_shown.value(u"Gerai")) // a block typed anew
        offerSpelling(m_shown.key);
    const bool charge = m_ticks.charge, total = m_ticks.total;
    const store::Stored s = m_accounts->edit(m_shown, typed(), m_ticks);
    if (s.follows >= 0)
        m_data1.placed(s.account.key);
    const Result r = stored(s, typedText({1, 2, 3}));
    if (r == Result::Refused || r == Result::Failed)
        return; // the edit stays open for the clerk to correct or try again
    browsing();
    m_ticks = {};
    if (r == Result::Done && charge && !total && s.charge) // worked out and shown, not billed
        m_boxes.set(13, money::text(*s.charge));
}

// A block typed that differs from the spelling of an existing block only in letter case or in
// blanks at its ends: "Ya" takes that spelling, so that the accounts form one block.
void Entries::offerSpelling(qint64 self)
{
    const auto usual =
        counter::spellingToOffer(m_data1.connection().database(), m_boxes[3], self, m_blocks);
    if (usual &&
        m_window.question(u"Gerai"_s, counter::spellingQuestion(*usual), {ui::Icon::Question}))
        m_boxes.set(3, *usual);
}

void Entries::batalKemaskini()
{
    display(m_shown); // the boxes show the account as stored
    browsing();
    m_ticks = {};
    bentuk();
}

void Entries::padam()
{
    if (!m_window.question(u"Padam..."_s, counter::deleteQuestion(m_shown),
                           {ui::Icon::None, /*defaultNo=*/true})) {
        m_window.notice(kMesej, u"Rekod Tidak Dipadam!"_s, ui::Icon::Information);
        return;
    }
    const store::Stored s = m_accounts->remove(m_shown);
    if (!s.ok()) {
        if (stored(s, {}) == Result::Stale)
            browsing();
        return;
    }
    m_data1.removed(m_shown.key);
    if (moved(m_data1.MoveNext()) && m_data1.isEOF())
        moved(m_data1.MovePrevious());
    browsing(); // the ticks stay for the next edit
    m_window.notice(kMesej, u"Rekod Dipadam"_s, ui::Icon::Information);
}

void Entries::baru()
{
    if (m_open != Open::Baru) {
        m_open = Open::Baru;
        for (int n = 1; n <= 19; ++n)
            m_boxes.set(n, n <= 3 ? u"-"_s : u"0"_s);
        m_usageBox = 10;
        m_notes.clear(); // nor the notes of the account shown before
        m_ref1.clear();  // no Ref-1 until the new account is stored
        bentuk();
        m_window.focus(1);
        return;
    }
    for (int n = 1; n <= 19; ++n) {
        if (m_boxes[n].isEmpty()) {
            m_window.notice(kMesej, u"Ada ruangan yang kosong. Sila masukkan maklumat tersebut"_s,
                            ui::Icon::Question);
            bentuk();
            return;
        }
    }
    if (!numbersAreNumbers({4, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19}))
        return;
    offerSpelling(0);
    store::Account a = typed();
    for (int n : {18, 19}) // hidden while editing, typed here
        a.set(QStringView(kBoxes[size_t(n)].field), m_boxes[n]);
    // The new account takes its place in its block and is shown there; on failure the entry
    // stays open with what was typed.
    const store::Stored s = m_accounts->create(a);
    if (!s.ok()) {
        stored(s, {});
        return;
    }
    m_data1.placed(s.account.key);
    m_shown = s.account;
    cancelBaru(); // the entry closes showing the account stored, with its Ref-1
}

void Entries::cancelBaru()
{
    display(m_shown);
    browsing();
    bentuk();
}

// --- Two-click entries ------------------------------------------------------------------

// First click of an entry: its boxes turn red while "Anda pasti?" is open; Yes opens it.
bool Entries::openEntry(Open entry, const QString& title)
{
    m_asking = entry;
    const bool yes = m_window.question(title, kPasti);
    m_asking = Open::None;
    if (!yes)
        return false;
    beginEntry(entry);
    return true;
}

// The other buttons are disabled and the boxes open in green, the button reading "Ok"; the
// keyboard goes into the first of them.
void Entries::beginEntry(Open entry)
{
    m_open = entry;
    m_window.focus(boxesOf(entry).first());
}

// The end of an entry, taken or cancelled: the buttons come back, the boxes close.
void Entries::closeEntry()
{
    browsing();
    m_unsettled.clear();
    m_locked = false;
}

// What an entry does with a store's outcome: done or stale close it (stale showing the stored
// account), a refusal or failure keeps it open with what was typed, the keyboard in `first`.
bool Entries::endEntry(const store::Stored& s, Open entry, void (Entries::*cancel)(),
                       std::initializer_list<int> typedBoxes)
{
    if (s.status == store::Stored::Status::Refused) {
        refuseIn(*s.refusal, entry, cancel);
        return false;
    }
    const QString typedTexts = typedText(typedBoxes);
    if (s.status == store::Stored::Status::Failed) {
        stored(s, typedTexts);
        m_window.focus(*typedBoxes.begin());
        return false;
    }
    // Not known whether it was stored: the entry stays open as typed, locked to its store's id,
    // and "Ok" stores it again with that id, so that it can never be stored twice.
    if (s.status == store::Stored::Status::Unknown) {
        m_unsettled = s.storeId;
        m_locked = true;
        stored(s, typedTexts);
        m_window.focus(0);
        return false;
    }
    closeEntry();
    return stored(s, typedTexts) == Result::Done;
}

// --- Meter reading ----------------------------------------------------------------------

Then Entries::bacaanBaru()
{
    if (m_open != Open::Bacaan) {
        if (needAccount())
            openReading(/*ask=*/true);
        return Then::Nothing;
    }
    const QString reading = m_boxes[9], date = m_boxes[7];
    if (reading.isEmpty()) {
        cancelBacaan();
        return Then::Nothing;
    }
    // More digits than a meter shows is no reading: refused, the entry open to correct it.
    if (const auto f = checks::notMeterReading(reading)) {
        m_window.notice(kMesej, f->reason, ui::Icon::Exclamation);
        m_window.focus(9);
        return Then::Nothing;
    }
    // The figures the reading gives, worked out on the account shown: what is refused is said
    // before any question.
    QString unread;
    const auto kadar = m_accounts->kadarTetap(&unread);
    if (!kadar) {
        tellStoreFailure(unread);
        m_window.focus(9);
        return Then::Nothing;
    }
    // Below the last reading: past its largest reading, a correction, or a new meter; the
    // questions put under "Bacaan Baru".
    const QSqlDatabase db = m_data1.connection().database();
    const readings::Taking way = readings::takeReading(
        db, m_shown, m_shown, false, reading, date, kBacaanBaru,
        [this](const QString& head, const QString& text) {
            return m_window.question(head, text, {ui::Icon::Question, false});
        },
        [this](const QString& head, const QString& text, const QStringList& buttons) {
            return m_window.choice(head, text, buttons);
        });
    if (way.then == readings::Taking::Then::Refused)
        m_window.notice(kMesej, way.said, ui::Icon::Exclamation);
    if (way.then == readings::Taking::Then::ChangeMeter) { // typed again on the new meter
        cancelBacaan();
        return Then::TukarMeter;
    }
    if (way.then != readings::Taking::Then::Store) {
        m_window.focus(9);
        return Then::Nothing;
    }
    store::Account trial = way.before;
    if (const auto r = store::figures::reading(trial, reading, date, *kadar, way.way)) {
        refuseIn(*r, Open::Bacaan, &Entries::cancelBacaan);
        return Then::Nothing;
    }
    // The checks of the reading, its past readings read from the journal; with fewer than three
    // of them, the usages of the other accounts of its block. A warning not passed leaves the
    // entry open with the reading typed, to be corrected.
    const checks::Reading seenReading{trial.value(u"Bacaan_dahulu"),
                                      trial.value(u"Bacaan_semasa"),
                                      trial.value(u"kegunaan"),
                                      date,
                                      trial.value(u"Tarikh_bacaan_dahulu"),
                                      m_shown.value(u"Gerai"),
                                      way.way.rollover,
                                      !way.before.anggaran.isEmpty()};
    const auto seen = checks::confirmReading(asking(), db, m_shown.key, seenReading);
    if (!seen) {
        m_window.focus(9);
        return Then::Nothing;
    }
    if (!m_window.question(kBacaanBaru, kPastiNilai)) {
        cancelBacaan();
        return Then::Nothing;
    }
    if (!m_unsettled.isEmpty())
        m_accounts->reuseStoreId(m_unsettled);
    const store::Stored s = m_accounts->reading(m_shown, reading, date, *seen, way.way);
    if (!endEntry(s, Open::Bacaan, &Entries::cancelBacaan, {9, 7}))
        return Then::Nothing;
    counter::readingStored(date);
    if (m_goesOn)
        nextReading();
    return Then::Nothing;
}

// The first step of a reading: asked "Anda pasti?" first unless the round goes on by itself.
// The date starts as the last one typed since the program started, or today, selected so that
// typing replaces it.
void Entries::openReading(bool ask)
{
    if (ask) {
        if (!openEntry(Open::Bacaan, kBacaanBaru)) {
            bentuk();
            return;
        }
    } else {
        beginEntry(Open::Bacaan);
    }
    m_bacaan6 = m_boxes[6];
    m_bacaan8 = m_boxes[8];
    m_bacaan10 = m_boxes[10];
    m_bacaan11 = m_boxes[11];
    m_bacaan13 = m_boxes[13];
    m_boxes.set(6, m_boxes[7]);
    m_boxes.set(7, counter::readingDate(checks::today()));
    m_boxes.set(8, m_boxes[9]);
    m_boxes.set(9, QString());
    m_boxes.set(10, QString());
    m_boxes.set(11, QString());
    m_boxes.set(13, QString());
    bentuk();
    m_window.focus(7);
}

// "Terus ke akaun berikutnya": the next account, its reading open at once; after the last
// account the round ends there.
void Entries::nextReading()
{
    if (!moved(m_data1.MoveNext()))
        return;
    if (m_data1.isEOF()) {
        moved(m_data1.MovePrevious());
        m_window.notice(kMesej, u"Tiada akaun berikutnya: bacaan akaun terakhir telah disimpan."_s,
                        ui::Icon::Information);
        return;
    }
    if (m_shown.isValid())
        openReading(/*ask=*/false);
}

void Entries::cancelBacaan()
{
    m_boxes.set(7, m_boxes[6]);
    m_boxes.set(6, m_bacaan6);
    m_boxes.set(9, m_boxes[8]);
    m_boxes.set(8, m_bacaan8);
    m_boxes.set(10, m_bacaan10);
    m_boxes.set(11, m_bacaan11);
    m_boxes.set(13, m_bacaan13);
    closeEntry();
    bentuk();
}

// --- Fixed bill -------------------------------------------------------------------------

void Entries::bilTetap()
{
    if (m_open != Open::BilTetap) {
        if (!needAccount())
            return;
        // An account already billed this cycle (a reading or a fixed bill within the checks' day
        // limit): the earlier bill is named first. A journal that cannot be read asks nothing.
        const QSqlDatabase db = m_data1.connection().database();
        const auto note = checks::confirmFixedBill(asking(), db, m_shown.key);
        if (!note)
            return;
        m_bilTetapNote = *note;
        if (openEntry(Open::BilTetap, kBilTetap))
            m_bilTetap14 = m_boxes[14];
        bentuk();
        return;
    }
    const QString amount = m_boxes[14];
    if (amount.isEmpty()) {
        cancelBilTetap();
        return;
    }
    store::Account trial = m_shown;
    if (const auto r = store::figures::fixedBill(trial, amount)) {
        refuseIn(*r, Open::BilTetap, &Entries::cancelBilTetap);
        return;
    }
    if (!m_window.question(kBilTetap, kPastiNilai)) {
        cancelBilTetap();
        return;
    }
    if (!m_unsettled.isEmpty())
        m_accounts->reuseStoreId(m_unsettled);
    const store::Stored s = m_accounts->fixedBill(m_shown, amount, m_bilTetapNote);
    endEntry(s, Open::BilTetap, &Entries::cancelBilTetap, {14});
}

void Entries::cancelBilTetap()
{
    m_boxes.set(14, m_bilTetap14);
    closeEntry();
    bentuk();
}

// --- Payment ----------------------------------------------------------------------------

std::optional<store::resit::Receipt> Entries::bayaran()
{
    if (m_open != Open::Bayaran) {
        if (!needAccount())
            return std::nullopt;
        if (openEntry(Open::Bayaran, kBayaran))
            m_bayaran18 = m_boxes[18];
        bentuk();
        return std::nullopt;
    }
    const QString amount = m_boxes[18];
    const auto paid = money::typed(amount);
    if (amount.isEmpty() || (paid && paid->count() == 0)) {
        cancelBayaran();
        return std::nullopt;
    }
    money::Sen left;
    if (const auto r = store::figures::balance(m_shown, amount, &left)) {
        refuseIn(*r, Open::Bayaran, &Entries::cancelBayaran);
        return std::nullopt;
    }
    // The check of the amount paid against the total payable.
    const auto seen =
        checks::confirmPayment(asking(), amount, m_shown.value(u"Jumlah_perlu_bayar"));
    if (!seen) {
        m_window.focus(18);
        return std::nullopt;
    }
    if (!m_window.question(kBayaran, kPastiNilai)) {
        cancelBayaran();
        return std::nullopt;
    }
    const QString today = QDate::currentDate().toString(u"dd/MM/yyyy"_s);
    if (!m_unsettled.isEmpty())
        m_accounts->reuseStoreId(m_unsettled);
    const store::Stored s = m_accounts->payment(m_shown, amount, today, *seen);
    if (!s.ok()) {
        endEntry(s, Open::Bayaran, &Entries::cancelBayaran, {18});
        return std::nullopt;
    }
    // Stored: the amount and the balance as the payment left them, then the new period.
    m_boxes.set(19, money::text(s.balance));
    bentuk();
    m_boxes.set(5, today);
    m_boxes.set(4, m_boxes[18]);
    // The last of the payment's own messages, with the question of its receipt.
    const QString said = counter::paid(s.receipt ? s.receipt->number() : QString());
    bool print = false;
    if (s.receipt)
        print = m_window.question(kMesej, said, {ui::Icon::Information});
    else
        m_window.notice(kMesej, said, ui::Icon::Information);
    closeEntry();
    display(s.account);
    if (print)
        return s.receipt;
    return std::nullopt;
}

void Entries::cancelBayaran()
{
    m_boxes.set(18, m_bayaran18);
    closeEntry();
    bentuk();
}

// --- Price and minimum charge -----------------------------------------------------------

void Entries::ubahHarga()
{
    const bool opening = m_open != Open::Harga;
    if (opening && !needAccount())
        return;
    const QString price = m_boxes[12];
    if (numbers::tooLargeForDouble(price)) {
        refuse({money::Why::TooLarge, u"harga"_s});
        return;
    }
    // A price of zero or no number neither opens nor closes the box: why, and the way on.
    if (const QString why = counter::priceRefusal(price, opening, nameOf(12)); !why.isEmpty()) {
        bentuk();
        m_window.notice(kMesej, why, ui::Icon::Exclamation);
        if (!opening)
            m_window.focus(12);
        return;
    }
    if (opening) { // no question: the box opens at once
        beginEntry(Open::Harga);
        m_harga12 = m_boxes[12];
        bentuk();
        return;
    }
    if (!m_unsettled.isEmpty())
        m_accounts->reuseStoreId(m_unsettled);
    const store::Stored s = m_accounts->price(m_shown, price);
    endEntry(s, Open::Harga, &Entries::cancelHarga, {12});
}

void Entries::cancelHarga()
{
    m_boxes.set(12, m_harga12);
    closeEntry();
    bentuk();
}

void Entries::cajMinimum()
{
    m_data2.MoveFirst(); // the stored value, as the settings window may have left it
    m_data2.Edit();
    const QString old = m_data2.Fields(u"kadar_tetap"_s);
    const auto answer =
        m_window.input(u"Caj Minimum"_s, u"Nilai caj minimum sebelum ini ialah : RM"_s + old +
                                             u"\r\nMasukkan Nilai Minimun Caj terbaru dibawah"_s);
    const QString value = answer.value_or(QString()).trimmed();
    if (answer.value_or(QString()).isEmpty()) { // Cancel or an empty answer keeps the old minimum
        m_data2.CancelUpdate();
        return;
    }
    const auto v = money::typed(value);
    if (!v || v->count() < 0) {
        m_data2.CancelUpdate();
        // Two decimals at most and twelve digits, as every amount typed; else a number of 0 or
        // more.
        const bool amountRule = !v && (v.why == money::Why::Decimals || numbers::readDouble(value));
        m_window.notice(kMesej,
                        amountRule ? money::refusal(v.why)
                                   : u"Nilai caj minimum mesti nombor, 0 atau lebih."_s,
                        ui::Icon::Exclamation);
        return;
    }
    m_data2.setField(u"kadar_tetap"_s, value);
    if (!m_data2.Update()) {
        const QString reason = m_data2.lastError();
        m_data2.CancelUpdate();
        tellStoreFailure(reason);
    }
}

// --- Single bill ------------------------------------------------------------------------

void Entries::cetakBil()
{
    if (!needAccount())
        return;
    if (!m_window.question(u"Cetak Bil"_s, kPasti))
        return;
    reread(); // the bill prints the account as stored now
    if (!m_shown.isValid())
        return;
    m_data2.MoveFirst(); // the offsets as stored now
    const int kiri = m_data2.Fields(u"kiri"_s).toInt();
    const int atas = m_data2.Fields(u"atas"_s).toInt();
    const int jenis = m_data2.Fields(u"jenis_kedudukan"_s).toInt();
    const store::Account a = m_shown;
    const printing::FieldLookup shown = [&a](const QString& field) { return a.value(field); };
    const bank::BillBlock block = bank::storedBlock(m_data1.connection().database());
    const bool printed = m_window.print(u"bil"_s, [&](printing::Surface& surface) {
        printing::beginBill(surface, jenis);
        printing::printBillItems(surface, shown, kiri, atas);
        bank::printBankBlock(surface, block, a.key, a.value(u"Jumlah_perlu_bayar"), kiri, atas);
    });
    if (!printed)
        return;
    m_window.notice(kMesej, u"Bil untuk "_s + a.value(u"Nama") + u" dicetak"_s,
                    ui::Icon::Information);
}

} // namespace kelumbar::accounts

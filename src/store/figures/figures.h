#pragma once

#include "store/figures/money.h"

#include <QString>
#include <QStringList>
#include <optional>

// The figures of one account, worked out in sen on the texts of its fields: the new reading,
// the fixed bill, the payment, the price change, the edit with its "Kira Semula" ticks and the
// new account. No database and no widgets: the store runs these inside its transactions on the
// account as stored, and a window runs the same on what it shows to ask its questions.
namespace kelumbar::store {

// One account of bil_air: its hidden key, its version (moved on by every store) and the texts
// of its seventeen fields in the schema's order. `hargaBaru` is a unit price set for a whole
// block that takes effect at the account's next reading (empty when there is none). The meter:
// its number of digits, the usage of a meter replaced since the last reading (billed with the
// next), and, when the current reading is an estimate, the last real reading it follows.
struct Account
{
    qint64 key = 0;
    qint64 version = 0;
    QStringList values;
    QString hargaBaru;
    qint64 place = 0;  // its place in the kept order (susunan) as read
    QString digits;    // digit_meter: "4" to "8"; empty when not known
    QString meterLama; // meter_lama: usage of the replaced meter, waiting for the next reading
    QString anggaran;  // anggaran: the last real reading, while the current one is an estimate

    // A field by name, letter case ignored; harga_baru, digit_meter, meter_lama and anggaran too.
    QString value(QStringView field) const;
    void set(QStringView field, const QString& text);
    bool isValid() const { return !values.isEmpty(); }
    // The seventeen fields, each "-" (Nama, No, Gerai) or "0": a new account before typing.
    static Account blank();
};

namespace figures {

// Why a step refused: a text it reads is no number, an amount too large or typed with more than
// two decimals. `field` names the field whose text stands where the screen shows it after the
// step's moves ("Bacaan_dahulu" for the reading the new one follows), or kKadarTetap.
// A refusal by the rules of readings and dates rather than of a number (a reading below the
// previous one, a date that is no date) carries its reason, in Malay, for the windows to show as
// it is.
struct Refusal
{
    money::Why why;
    QString field;
    bool typedAmount = false; // the text is an amount the clerk typed
    QString reason{};         // the rule's reason; empty for a number refused

    bool ruled() const { return !reason.isEmpty(); }
};
inline const QString kKadarTetap = QStringLiteral("kadar_tetap");
using Outcome = std::optional<Refusal>;

// The charge of a quantity at a unit price, rounded once to the sen, and the minimum charge
// when it is below the minimum set.
struct Charge
{
    money::Sen sen;
    bool minimum = false; // the minimum charge replaced it
};
std::optional<Charge> charge(const money::Exact& quantity, const money::Exact& price,
                             money::Sen minimum);

// The money format over the figures every step ends with: kegunaan, Bil_semasa, Tunggakan,
// lain_lain, Jumlah_perlu_bayar, JD and b; a text that is no number stays as it is.
void bentuk(Account& a);

// How a reading below the previous one is meant: the meter passed its largest reading (it has
// `digits`), so that the usage is what it turned through; or the reading replaces the last one
// ("Pembetulan bacaan": the store puts the account back to its figures before that reading
// first, see Accounts::reading).
struct ReadingWay
{
    bool rollover = false;
    bool correction = false;
};

// A date as the store keeps it: empty (not known yet) or a date that exists, day/month/year as
// the screens write it (meter::dateFrom). The refusal names `field` and says why; none for a
// date that may be stored.
Outcome dated(const QString& text, QStringView field);
// The dates an edit or a new account types (Tarikh_bacaan_dahulu, Tarikh_bacaan_semasa, BTT),
// each when it differs from `stored` (every one for a new account, `stored` null): a date, empty
// or "0", as a new account's boxes begin.
Outcome typedDates(const Account& typed, const Account* stored);

// A reading below the one the account stands at, that no usage may come of: the reason, in
// Malay. None for a reading that is not below, a text that is no number, and the real reading
// below an estimate but not below the real reading the estimate followed (the estimate billed
// too much: the difference is given back). Such a reading is stored only as the meter passing
// its largest reading (ReadingWay::rollover, its digits known), as a correction of the last
// reading (against the reading before it), or after "Tukar Meter" (against the new meter).
std::optional<QString> below(const Account& before, const QString& reading);

// A new reading: the current reading and its date become the previous ones, the old total the
// arrears, other charges 0, then usage, charge with the minimum charge, and the total. A unit
// price waiting for the next reading takes effect first. The usage of a meter replaced since
// the last reading is added to the usage; a negative usage after an estimate (the real reading
// below it, not below the real reading before it) is billed as a credit, without the minimum
// charge. Refused: a reading below() the previous one, unless the meter passed its largest
// reading; a date that is no date.
Outcome reading(Account& a, const QString& reading, const QString& date, const QString& kadarTetap,
                ReadingWay way = {});
// The usage a new reading would give, on the account before it (for the checks).
std::optional<money::Exact> usageOf(const Account& before, const QString& reading,
                                    ReadingWay way = {});

// A fixed bill typed by the clerk: the old total becomes the arrears; no minimum charge.
Outcome fixedBill(Account& a, const QString& amount);

// A payment: the balance (total less amount) becomes the arrears and the total, every other
// money figure 0, the amount and the date the last payment. `balance` is what the payment
// leaves. Refused: a date that is no date.
Outcome payment(Account& a, const QString& amount, const QString& date,
                money::Sen* balance = nullptr);
// The balance alone, for the screen to show before the payment is stored.
Outcome balance(const Account& a, const QString& amount, money::Sen* balance);

// A new unit price: the charge and total again at that price when there is a current bill, by
// the rule the reading billed it by: a credit (a negative usage billed below zero, after an
// estimate) stays a credit, the usage at the new price, and the minimum charge applies to any
// other bill.
Outcome price(Account& a, const QString& price, const QString& kadarTetap);

// The "Kira Semula" ticks of an edit, on the texts typed: the usage from the readings, the
// charge from the price and the quantity (with the minimum), which becomes the bill when the
// total is worked out too, and the total. `charge` receives the charge worked out (the screen
// shows it even when the bill keeps its text).
struct Recompute
{
    bool usage = false, charge = false, total = false;
};
Outcome edit(Account& a, Recompute ticks, const QString& kadarTetap,
             std::optional<money::Sen>* charge = nullptr);

// The typed money figures of an edit or a new account that may not be stored: an amount of more
// than two decimals or too many digits. Texts that are no number are left to the steps.
Outcome typedAmounts(const Account& a, const QStringList& fields);

} // namespace figures
} // namespace kelumbar::store

#include "store/figures/figures.h"

#include "store/figures/meter.h"
#include "store/figures/numbers.h"
#include "store/schema/schema.h"

#include <limits>

using namespace Qt::StringLiterals;
using kelumbar::money::Exact;
using kelumbar::money::Sen;
using kelumbar::money::Why;

namespace kelumbar::store {

namespace {

// The texts of an account beside its seventeen fields, by their column names.
QString* extra(Account& a, QStringView field)
{
    const std::pair<const char16_t*, QString Account::*> columns[] = {
        {u"harga_baru", &Account::hargaBaru},
        {u"digit_meter", &Account::digits},
        {u"meter_lama", &Account::meterLama},
        {u"anggaran", &Account::anggaran},
    };
    for (const auto& [name, member] : columns)
        if (field.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return &(a.*member);
    return nullptr;
}

} // namespace

QString Account::value(QStringView field) const
{
    const int i = bilAir().indexOf(field);
    if (i >= 0)
        return values.value(i);
    const QString* e = extra(const_cast<Account&>(*this), field);
    return e ? *e : QString();
}

void Account::set(QStringView field, const QString& text)
{
    const int i = bilAir().indexOf(field);
    if (i < 0) {
        if (QString* e = extra(*this, field))
            *e = text;
        return;
    }
    while (values.size() < bilAir().fields.size())
        values << QString();
    values[i] = text;
}

Account Account::blank()
{
    Account a;
    for (const Field& f : bilAir().fields)
        a.values << (f.name == u"Nama" || f.name == u"No" || f.name == u"Gerai" ? u"-"_s : u"0"_s);
    return a;
}

namespace figures {

namespace {

// Reads and writes the figures of one account; the first refusal is kept and every later step
// is skipped, so that a refused step changes nothing.
class Work
{
public:
    explicit Work(const Account& a) : acc(a) {}

    std::optional<Sen> amount(QStringView field)
    {
        if (refusal)
            return std::nullopt;
        const auto r = money::stored(acc.value(field));
        if (!r)
            refusal = Refusal{r.why, field.toString()};
        return r.sen;
    }
    std::optional<Sen> typedAmount(const QString& text, QStringView field)
    {
        if (refusal)
            return std::nullopt;
        const auto r = money::typed(text);
        if (!r)
            refusal = Refusal{r.why, field.toString(), true};
        return r.sen;
    }
    std::optional<Exact> number(const QString& text, QStringView field)
    {
        if (refusal)
            return std::nullopt;
        const auto e = money::exact(text);
        if (!e)
            refusal = Refusal{numbers::parseDecimal(text) ? Why::TooLarge : Why::NotANumber,
                              field.toString()};
        return e;
    }
    std::optional<Sen> minimum(const QString& kadarTetap)
    {
        if (refusal)
            return std::nullopt;
        const auto r = money::stored(kadarTetap);
        if (!r)
            refusal = Refusal{r.why, kKadarTetap};
        return r.sen;
    }
    std::optional<Sen> sum(std::initializer_list<std::optional<Sen>> parts, QStringView field)
    {
        if (refusal)
            return std::nullopt;
        Sen total;
        for (const auto& p : parts) {
            const auto next = p ? money::add(total, *p) : std::nullopt;
            if (!next) {
                refusal = Refusal{Why::TooLarge, field.toString()};
                return std::nullopt;
            }
            total = *next;
        }
        return total;
    }
    std::optional<Charge> charged(const std::optional<Exact>& quantity,
                                  const std::optional<Exact>& price,
                                  const std::optional<Sen>& least, QStringView field)
    {
        if (refusal)
            return std::nullopt;
        const auto c = charge(*quantity, *price, *least);
        if (!c)
            refusal = Refusal{Why::TooLarge, field.toString()};
        return c;
    }
    std::optional<Exact> usage(const std::optional<Exact>& now, const std::optional<Exact>& before)
    {
        if (refusal)
            return std::nullopt;
        const auto u = money::difference(*now, *before);
        if (!u)
            refusal = Refusal{Why::TooLarge, u"kegunaan"_s};
        return u;
    }
    Outcome finish(Account& out)
    {
        if (refusal)
            return refusal;
        bentuk(acc);
        out = acc;
        return std::nullopt;
    }

    Account acc;
    Outcome refusal;
};

// The least charge of a credit: none, the usage given back is charged in full.
const Sen kNoMinimum = Sen::of(std::numeric_limits<qint64>::min());

// Whether the current bill is a credit as the reading bills one: a negative usage (the real
// reading below an estimate) charged below zero, without the minimum charge. A negative usage
// that the minimum charge replaced is billed at or above it.
bool billedAsCredit(const Exact& quantity, Sen bill)
{
    return quantity.digits < 0 && bill.count() < 0;
}

// The date fields of an account, as a refusal names them.
QString dateName(QStringView field)
{
    if (field.compare(u"Tarikh_bacaan_dahulu", Qt::CaseInsensitive) == 0)
        return u"Tarikh bacaan dahulu"_s;
    if (field.compare(u"BTT", Qt::CaseInsensitive) == 0)
        return u"Tarikh bayaran terakhir"_s;
    return u"Tarikh bacaan semasa"_s;
}

// The unit price the next charge is worked out at.
QString priceNow(const Account& a)
{
    return a.hargaBaru.isEmpty() ? a.value(u"harga") : a.hargaBaru;
}

} // namespace

std::optional<Charge> charge(const Exact& quantity, const Exact& price, Sen minimum)
{
    const auto c = money::times(quantity, price);
    if (!c)
        return std::nullopt;
    if (*c < minimum)
        return Charge{minimum, true};
    return Charge{*c, false};
}

void bentuk(Account& a)
{
    for (const auto* f : {u"kegunaan", u"Bil_semasa", u"Tunggakan", u"lain_lain",
                          u"Jumlah_perlu_bayar", u"JD", u"b"})
        a.set(QStringView(f), numbers::moneyOrSame(a.value(QStringView(f))));
}

std::optional<Exact> usageOf(const Account& before, const QString& reading, ReadingWay way)
{
    const auto now = money::exact(reading);
    const auto then = money::exact(before.value(u"Bacaan_semasa"));
    if (!now || !then)
        return std::nullopt;
    const auto digits = meter::digitsFrom(before.digits);
    std::optional<Exact> used;
    if (way.rollover && digits)
        used = meter::rolledOver(*then, *now, *digits);
    if (!used)
        used = money::difference(*now, *then);
    if (used && !before.meterLama.isEmpty()) {
        const auto carried = money::exact(before.meterLama);
        used = carried ? meter::sum(*used, *carried) : std::nullopt;
    }
    return used;
}

Outcome dated(const QString& text, QStringView field)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || meter::dateFrom(t))
        return std::nullopt;
    return Refusal{Why::NotANumber, field.toString(), false,
                   u"%1 \"%2\" bukan tarikh yang sah: tidak disimpan. Tarikh ditulis hh/bb/tttt, "
                   "contohnya 01/12/2026."_s.arg(dateName(field), t)};
}

Outcome typedDates(const Account& typed, const Account* stored)
{
    for (const auto* f : {u"Tarikh_bacaan_dahulu", u"Tarikh_bacaan_semasa", u"BTT"}) {
        const QString t = typed.value(QStringView(f));
        if ((stored && t == stored->value(QStringView(f))) || t.trimmed() == u"0")
            continue;
        if (auto r = dated(t, QStringView(f)))
            return r;
    }
    return std::nullopt;
}

std::optional<QString> below(const Account& before, const QString& reading)
{
    const auto now = money::exact(reading);
    const auto then = money::exact(before.value(u"Bacaan_semasa"));
    if (!now || !then || money::compare(*now, *then) >= 0)
        return std::nullopt;
    // Below an estimate, not below the real reading it followed: the estimate was too high.
    if (!before.anggaran.isEmpty() && before.meterLama.isEmpty())
        if (const auto real = money::exact(before.anggaran);
            real && money::compare(*now, *real) >= 0)
            return std::nullopt;
    return u"Bacaan %1 lebih kecil daripada bacaan dahulu %2: tidak disimpan. Bacaan yang lebih "
           "kecil disimpan hanya bagi meter berpusing (digit meter diketahui), selepas \"Tukar "
           "Meter\", atau sebagai \"Pembetulan bacaan\" bagi bacaan dahulu yang salah."_s.arg(
               reading.trimmed(), before.value(u"Bacaan_semasa"));
}

Outcome reading(Account& a, const QString& typed, const QString& date, const QString& kadarTetap,
                ReadingWay way)
{
    Work w(a);
    const auto previous = w.number(a.value(u"Bacaan_semasa"), u"Bacaan_dahulu");
    const auto now = w.number(typed, u"Bacaan_semasa");
    const auto oldTotal = w.amount(u"Jumlah_perlu_bayar");
    const auto price = w.number(priceNow(a), u"harga");
    const auto carried =
        a.meterLama.isEmpty() ? std::optional(Exact{}) : w.number(a.meterLama, u"meter_lama");
    if (!w.refusal)
        w.refusal = dated(date, u"Tarikh_bacaan_semasa");
    std::optional<Exact> used;
    if (!w.refusal) {
        const auto digits = meter::digitsFrom(a.digits);
        if (way.rollover && digits)
            used = meter::rolledOver(*previous, *now, *digits);
        const auto lower = used ? std::nullopt : below(a, typed);
        if (lower)
            w.refusal = Refusal{Why::NotANumber, u"Bacaan_semasa"_s, false, *lower};
        else if (!used)
            used = money::difference(*now, *previous);
        used = used ? meter::sum(*used, *carried) : std::nullopt;
        if (!used && !w.refusal)
            w.refusal = Refusal{Why::TooLarge, u"kegunaan"_s};
    }
    // The real reading below an estimate: the usage billed too much is given back.
    const bool credit = !a.anggaran.isEmpty() && used && used->digits < 0;
    const auto least = credit ? std::optional(kNoMinimum) : w.minimum(kadarTetap);
    const auto c = w.charged(used, price, least, u"Bil_semasa");
    const auto total =
        w.sum({oldTotal, c ? std::optional(c->sen) : std::nullopt}, u"Jumlah_perlu_bayar");
    if (w.refusal)
        return w.refusal;
    Account& n = w.acc;
    n.set(u"Tarikh_bacaan_dahulu", a.value(u"Tarikh_bacaan_semasa"));
    n.set(u"Tarikh_bacaan_semasa", date);
    n.set(u"Bacaan_dahulu", a.value(u"Bacaan_semasa"));
    n.set(u"Bacaan_semasa", typed);
    n.set(u"kegunaan", money::shown(*used));
    n.set(u"harga", priceNow(a));
    n.hargaBaru.clear();
    n.meterLama.clear();
    n.anggaran.clear();
    n.set(u"Tunggakan", money::text(*oldTotal));
    n.set(u"lain_lain", u"0.00"_s);
    n.set(u"Bil_semasa", money::text(c->sen));
    n.set(u"Jumlah_perlu_bayar", money::text(*total));
    return w.finish(a);
}

Outcome fixedBill(Account& a, const QString& typed)
{
    Work w(a);
    const auto bill = w.typedAmount(typed, u"Bil_semasa");
    const auto oldTotal = w.amount(u"Jumlah_perlu_bayar");
    const auto other = w.amount(u"lain_lain");
    const auto total = w.sum({oldTotal, bill, other}, u"Jumlah_perlu_bayar");
    if (w.refusal)
        return w.refusal;
    w.acc.set(u"Tunggakan", money::text(*oldTotal));
    w.acc.set(u"Bil_semasa", money::text(*bill));
    w.acc.set(u"Jumlah_perlu_bayar", money::text(*total));
    return w.finish(a);
}

Outcome balance(const Account& a, const QString& typed, Sen* out)
{
    Work w(a);
    const auto paid = w.typedAmount(typed, u"JD");
    const auto total = w.amount(u"Jumlah_perlu_bayar");
    if (w.refusal)
        return w.refusal;
    const auto left = money::subtract(*total, *paid);
    if (!left)
        return Refusal{Why::TooLarge, u"b"_s};
    if (out)
        *out = *left;
    return std::nullopt;
}

Outcome payment(Account& a, const QString& typed, const QString& date, Sen* out)
{
    Sen left;
    if (auto r = balance(a, typed, &left))
        return r;
    if (auto r = dated(date, u"BTT"))
        return r;
    Work w(a);
    const Sen paid = *money::typed(typed).sen;
    w.acc.set(u"BTT", date);
    w.acc.set(u"BTRM", money::text(paid));
    w.acc.set(u"Tunggakan", money::text(left));
    for (const auto* f : {u"Bil_semasa", u"lain_lain", u"JD", u"b"})
        w.acc.set(QStringView(f), u"0.00"_s);
    w.acc.set(u"Jumlah_perlu_bayar", money::text(left));
    if (out)
        *out = left;
    return w.finish(a);
}

Outcome price(Account& a, const QString& typed, const QString& kadarTetap)
{
    Work w(a);
    const auto unit = w.number(typed, u"harga");
    const auto bill = w.amount(u"Bil_semasa");
    if (w.refusal)
        return w.refusal;
    w.acc.set(u"harga", typed);
    w.acc.hargaBaru.clear();
    if (bill->count() != 0) {
        const auto quantity = w.number(a.value(u"kegunaan"), u"Kegunaan"); // the quantity charged
        // By the rule the bill was worked out by: a credit stays a credit at the new price.
        const auto least = quantity && billedAsCredit(*quantity, *bill) ? std::optional(kNoMinimum)
                                                                        : w.minimum(kadarTetap);
        const auto arrears = w.amount(u"Tunggakan");
        const auto other = w.amount(u"lain_lain");
        const auto c = w.charged(quantity, unit, least, u"Bil_semasa");
        const auto total = w.sum({arrears, c ? std::optional(c->sen) : std::nullopt, other},
                                 u"Jumlah_perlu_bayar");
        if (w.refusal)
            return w.refusal;
        w.acc.set(u"Bil_semasa", money::text(c->sen));
        w.acc.set(u"Jumlah_perlu_bayar", money::text(*total));
    }
    return w.finish(a);
}

Outcome edit(Account& a, Recompute ticks, const QString& kadarTetap, std::optional<Sen>* chargeOut)
{
    Work w(a);
    std::optional<Exact> quantity;
    if (ticks.usage) {
        const auto now = w.number(a.value(u"Bacaan_semasa"), u"Bacaan_semasa");
        const auto before = w.number(a.value(u"Bacaan_dahulu"), u"Bacaan_dahulu");
        quantity = w.usage(now, before);
        if (quantity)
            w.acc.set(u"kegunaan", money::shown(*quantity));
    }
    std::optional<Sen> worked;
    if (ticks.charge) {
        if (!quantity)
            quantity = w.number(a.value(u"kegunaan"), u"Kegunaan"); // the quantity charged
        const auto unit = w.number(a.value(u"harga"), u"harga");
        // By the rule the bill was worked out by: a credit stays a credit.
        const auto bill = money::stored(a.value(u"Bil_semasa"));
        const auto least = quantity && bill && billedAsCredit(*quantity, *bill)
                               ? std::optional(kNoMinimum)
                               : w.minimum(kadarTetap);
        if (const auto c = w.charged(quantity, unit, least, u"Bil_semasa")) {
            worked = c->sen;
            if (ticks.total)
                w.acc.set(u"Bil_semasa", money::text(c->sen));
        }
    }
    if (ticks.total) {
        const auto arrears = w.amount(u"Tunggakan");
        const auto bill = w.amount(u"Bil_semasa");
        const auto other = w.amount(u"lain_lain");
        if (const auto total = w.sum({arrears, bill, other}, u"Jumlah_perlu_bayar"))
            w.acc.set(u"Jumlah_perlu_bayar", money::text(*total));
    }
    if (auto r = w.finish(a))
        return r;
    if (chargeOut)
        *chargeOut = worked;
    return std::nullopt;
}

Outcome typedAmounts(const Account& a, const QStringList& fields)
{
    for (const QString& f : fields) {
        const QString t = a.value(f);
        if (t.isEmpty() || !numbers::parseDecimal(t))
            continue;
        if (const auto r = money::typed(t); !r)
            return Refusal{r.why, f, true};
    }
    return std::nullopt;
}

} // namespace figures
} // namespace kelumbar::store

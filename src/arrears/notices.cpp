#include "notices.h"

#include "store/operations/settings.h"
#include "store/schema/connection.h"

#include <QMap>

using namespace Qt::StringLiterals;
using kelumbar::exporting::Cell;
using kelumbar::store::notis::Jenis;
using kelumbar::store::notis::Notice;

namespace kelumbar::arrears {

namespace {

std::optional<int> wholeWithin(QStringView text, int low, int high)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // A number out of range is refused, not moved to the nearest limit.
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// An amount a notice is sent for: something owed, and no less than the minimum.
bool reaches(Sen amount, const Settings& s)
{
    // The first test matters when the minimum is 0: without it an account owing nothing would
    // reach it.
    return amount.count() > 0 && amount >= s.minimum;
}

QString day(const QDate& d)
{
    return d.toString(u"dd/MM/yyyy"_s);
}

QString accountsNamed(const QList<Notice>& notices, std::optional<Jenis> jenis)
{
    QStringList names;
    int more = 0;
    for (const Notice& n : notices) {
        if (jenis && n.jenis != *jenis)
            continue;
        // Ten accounts are named and the rest counted, so thirteen end with "dan 3 lagi".
        if (names.size() < 10)
            names << u"%1 (%2 / %3)"_s.arg(n.nama, n.gerai, n.no);
        else
            ++more;
    }
    if (more)
        names << u"dan %1 lagi"_s.arg(more);
    return names.join(u", "_s);
}

} // namespace

std::optional<int> selepasFrom(QStringView text)
{
    return wholeWithin(text, kSelepasMin, kSelepasMax);
}

std::optional<int> tempohFrom(QStringView text)
{
    return wholeWithin(text, kTempohMin, kTempohMax);
}

std::optional<Sen> minimumFrom(QStringView text, QString* why)
{
    const auto r = money::typed(text);
    if (!r) {
        if (why)
            *why = r.why == money::Why::NotANumber
                       ? u"Amaun minimum notis mesti nombor, 0 atau lebih."_s
                       : money::refusal(r.why);
        return std::nullopt;
    }
    if (r->count() < 0) {
        if (why)
            *why = u"Amaun minimum notis mesti nombor, 0 atau lebih."_s;
        return std::nullopt;
    }
    return *r;
}

Settings storedSettings(const QSqlDatabase& db)
{
    Settings s;
    // Stored texts pass the same checks as typed ones: a stored "0" is below kSelepasMin, so the
    // 30 days of Settings stay.
    s.selepas = selepasFrom(store::settings::value(db, kSelepas, kSelepasAsal)).value_or(s.selepas);
    s.tempoh = tempohFrom(store::settings::value(db, kTempoh, kTempohAsal)).value_or(s.tempoh);
    s.minimum = minimumFrom(store::settings::value(db, kMinimum, kMinimumAsal)).value_or(s.minimum);
    s.pegawai = store::settings::value(db, kPegawai);
    return s;
}

Due dueOn(const Account& a, const Settings& s, const QDate& today)
{
    // A notice of disconnection stands while what it named is open.
    if (const Notice* cut = a.last(Jenis::Pemotongan);
        cut && a.ledger.openBefore(cut->entry).count() > 0)
        return {};
    // The notices since the last payment: a payment starts again from a reminder.
    const qint64 paid = a.ledger.lastPayment();
    // Points into the account's notices, as does the `follows` returned below, so the account must
    // outlive the Due.
    const Notice* reminder = nullptr;
    bool cutSince = false;
    for (const Notice& n : a.notices) {
        // Without a payment `paid` is 0, so every notice with a positive entry counts. The last
        // reminder in the list wins, and a reminder after a notice of disconnection clears that
        // one.
        if (n.entry <= paid)
            continue;
        if (n.jenis == Jenis::Peringatan) {
            reminder = &n;
            cutSince = false;
        } else {
            cutSince = true;
        }
    }
    // Reached when the arrears that notice named are no longer open. With no payment or reminder
    // since, for instance after a credit, the account is still due nothing.
    if (cutSince)
        return {};
    if (reminder) {
        // The date to pay itself is still in time: with 15 March, disconnection is due from 16
        // March. Only charges made before the reminder count, so newer bills cannot bring it
        // about.
        if (reminder->tarikhBayar < today && reaches(a.ledger.openBefore(reminder->entry), s))
            return {Jenis::Pemotongan, reminder};
        return {};
    }
    if (reaches(a.ledger.olderThan(s.selepas, today), s))
        return {Jenis::Peringatan, nullptr};
    return {};
}

bool planNotices(const QSqlDatabase& db, const Umur& u, const Settings& s, const QDate& today,
                 Plan* out, QString* error)
{
    // Filled here and moved to `out` at the end, so a failure leaves the caller's plan as it was.
    Plan p;
    QMap<Jenis, qint64> next;
    for (Jenis j : {Jenis::Peringatan, Jenis::Pemotongan}) {
        // The numbers read with the accounts, where they were: a notice recorded since by another
        // counter then makes these numbers refused, instead of a second notice to its account.
        const qint64 read = u.highestNotice[j == Jenis::Peringatan ? 0 : 1];
        // Numbers run per kind and year. The highest read with the accounts serves only for its
        // own year; otherwise, or when it is negative, the database is asked.
        if (u.noticeYear == today.year() && read >= 0) {
            next[j] = read + 1;
            continue;
        }
        QSqlError err;
        const qint64 high = store::notis::highest(db, j, today.year(), &err);
        if (high < 0) {
            if (error)
                *error = store::storeFailure(err);
            return false;
        }
        next[j] = high + 1;
    }
    for (const Account& a : u.accounts) {
        // Today's notices are copied whether or not the account is also due a new one.
        for (const Notice& n : a.notices)
            if (n.date() == today)
                p.copies << n;
        const Due due = dueOn(a, s, today);
        if (!due.jenis)
            continue;
        Notice n;
        n.jenis = *due.jenis;
        n.tahun = today.year();
        // Each notice takes the next number of its kind: after a highest of 41, the first gets 42
        // and the second 43.
        n.bilangan = next[n.jenis]++;
        n.masa = today.toString(Qt::ISODate);
        n.account = a.key;
        n.no = a.no;
        n.gerai = a.gerai;
        n.nama = a.nama;
        // The notice states all open arrears by age, although a reminder is decided on the part
        // older than `selepas` days alone.
        for (int i = 0; i < kBuckets; ++i)
            n.umur[size_t(i)] = money::text(a.ages.buckets[size_t(i)]);
        n.jumlah = money::text(a.ages.owed());
        n.tarikhBayar = today.addDays(s.tempoh);
        // Set only for a notice of disconnection, which quotes the number and date of its
        // reminder.
        if (due.follows) {
            n.susulan = due.follows->number();
            n.susulanTarikh = due.follows->date();
        }
        n.pegawai = s.pegawai;
        (n.jenis == Jenis::Peringatan ? p.reminders : p.disconnections)++;
        p.fresh << n;
    }
    *out = std::move(p);
    return true;
}

QString planText(const Plan& p)
{
    QStringList lines{u"Notis yang akan dicetak:"_s};
    // The names are put in last, so a percent sign in one is not taken for a place to fill.
    if (p.reminders)
        lines << u"%1 Notis Peringatan: %2"_s.arg(p.reminders)
                     .arg(accountsNamed(p.fresh, Jenis::Peringatan));
    if (p.disconnections)
        lines << u"%1 Notis Pemotongan Bekalan: %2"_s.arg(p.disconnections)
                     .arg(accountsNamed(p.fresh, Jenis::Pemotongan));
    if (!p.copies.isEmpty())
        lines << u"%1 salinan notis yang telah didaftarkan hari ini: %2"_s.arg(p.copies.size())
                     .arg(accountsNamed(p.copies, std::nullopt));
    lines << QString() << u"Cetak notis ini?"_s;
    return lines.join(u"\r\n"_s);
}

QList<Listed> disconnectionList(const Umur& u)
{
    QList<Listed> out;
    for (const Account& a : u.accounts) {
        const Notice* cut = a.last(Jenis::Pemotongan);
        // Measured on the date of the query, not today; the last day to pay does not yet count as
        // passed.
        if (!cut || !(cut->tarikhBayar < u.query.pada))
            continue;
        const Sen open = a.ledger.openBefore(cut->entry);
        // Listed keeps a pointer into u.accounts, so `u` must outlive the list unchanged.
        if (open.count() > 0)
            out << Listed{&a, *cut, open};
    }
    return out;
}

exporting::Table listTable(const Umur& u, const QList<Listed>& list)
{
    exporting::Table t{u"Senarai Pemotongan Bekalan Air pada %1, Gerai: %2"_s.arg(
                           day(u.query.pada), blockText(u.query)),
                       {u"No"_s, u"Gerai"_s, u"Nama"_s, u"No. Notis"_s, u"Tarikh Notis"_s,
                        u"Tarikh Akhir Bayar"_s, u"Amaun Tertunggak"_s},
                       {},
                       u"Senarai Pemotongan"_s};
    // An empty list still gives a table with its title and headings.
    for (const Listed& l : list)
        t.rows << exporting::Row{
            Cell::of(l.account->no),         Cell::of(l.account->gerai),
            Cell::of(l.account->nama),       Cell::of(l.notice.number()),
            Cell::of(day(l.notice.date())),  Cell::of(day(l.notice.tarikhBayar)),
            Cell::money(money::text(l.open))};
    return t;
}

} // namespace kelumbar::arrears

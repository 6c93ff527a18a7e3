#include "past.h"

#include "rules.h"
#include "store/figures/numbers.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace kelumbar::checks {

namespace {

// How an entry's usage counts: a Reading with any number, even zero; an Opening only when it is
// not zero; Other not at all.
enum class Entry
{
    Reading,
    Opening,
    Other
};

// The kinds' names as the journal stores them, in UTF-8.
const QByteArray kReading = store::journal::name(store::journal::Kind::BacaanBaru).toUtf8();
const QByteArray kCorrection =
    store::journal::name(store::journal::Kind::PembetulanBacaan).toUtf8();
const QByteArray kOpening = store::journal::name(store::journal::Kind::BakiAwal).toUtf8();
const QByteArray kCreated = store::journal::name(store::journal::Kind::AkaunBaru).toUtf8();

// The sizes are compared first, so memcmp does not read past the shorter text.
bool same(QByteArrayView a, const QByteArray& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.constData(), size_t(b.size())) == 0;
}

Entry entryOf(QByteArrayView jenis)
{
    if (same(jenis, kReading) || same(jenis, kCorrection))
        return Entry::Reading;
    return same(jenis, kOpening) || same(jenis, kCreated) ? Entry::Opening : Entry::Other;
}

// A new account starts at zero, which is no reading.
std::optional<double> counted(Entry entry, std::optional<double> usage)
{
    // An opening of 0 gives no value and an opening of 12 gives 12, while a reading of 0 is kept
    // as a real usage.
    if (!usage || entry == Entry::Other || (entry == Entry::Opening && *usage == 0))
        return std::nullopt;
    return usage;
}

} // namespace

std::optional<double> countedUsage(QStringView jenis, QStringView kegunaan)
{
    return counted(entryOf(jenis.toUtf8()), numbers::readDouble(kegunaan));
}

std::optional<double> countedUsage(QByteArrayView jenis, QByteArrayView kegunaan)
{
    const Entry entry = entryOf(jenis);
    // The kind is settled first, so no number is parsed for an entry that cannot count.
    return entry == Entry::Other ? std::nullopt : counted(entry, bytes::number(kegunaan));
}

static_assert(kLastUsages == kPastReadings);

int lastUsages(const std::vector<PastReading>& all, std::optional<double> current,
               double (&out)[kLastUsages])
{
    // Only the readings that stand; every entry stands while none replaces or takes one back.
    const bool allStand = std::all_of(all.begin(), all.end(), [](const PastReading& r) {
        return r.step == store::meter::Step::Reading;
    });
    std::vector<const PastReading*> standing;
    if (!allStand) {
        std::vector<store::meter::Step> steps;
        steps.reserve(all.size());
        for (const PastReading& r : all)
            steps.push_back(r.step);
        const std::vector<bool> stands = store::meter::live(steps);
        for (size_t i = 0; i < all.size(); ++i)
            if (stands[i])
                standing.push_back(&all[i]);
    }
    const size_t count = allStand ? all.size() : standing.size();
    const auto reading = [&](size_t i) -> const PastReading& {
        return allStand ? all[i] : *standing[i];
    };
    size_t end = count;
    if (current)
        for (size_t i = count; i-- > 0;)
            if (reading(i).bacaan == current) {
                end = i;
                break;
            }
    int n = 0;
    for (size_t i = end; i-- > 0 && n < kPastReadings;)
        if (reading(i).usage)
            out[n++] = *reading(i).usage;
    std::reverse(out, out + n);
    return n;
}

QList<double> lastUsages(const std::vector<PastReading>& all, std::optional<double> current)
{
    double last[kLastUsages];
    const int n = lastUsages(all, current, last);
    return QList<double>(last, last + n);
}

std::optional<QList<double>> pastUsages(const QSqlDatabase& db, qint64 account, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The order by id matters: lastUsages takes the last rows as the newest, and a correction has
    // to follow the reading it concerns.
    bool ok = q.prepare(
        u"SELECT jenis, kegunaan, bacaan FROM sejarah WHERE turutan = ? AND %1 ORDER BY id"_s.arg(
            store::journal::readingKinds()));
    // Binding and running wait for a successful prepare, so lastError below belongs to the step
    // that failed.
    if (ok) {
        q.addBindValue(account);
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    std::vector<PastReading> readings;
    while (q.next()) {
        const QString jenis = q.value(0).toString();
        // The fields go in as bacaan, usage, step, which is not the column order of the query.
        readings.push_back({numbers::readDouble(q.value(2).toString()),
                            countedUsage(jenis, q.value(1).toString()),
                            store::meter::stepOf(jenis.toUtf8())});
    }
    q.finish();
    return lastUsages(readings);
}

// Uses the usage now held in bil_air for each account, not the journal. The account under check is
// left out so that it is not compared with itself.
std::optional<QList<double>> blockUsages(const QSqlDatabase& db, const QString& gerai,
                                         qint64 except, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(u"SELECT kegunaan FROM bil_air WHERE \"Gerai\" = ? AND turutan <> ?"_s);
    if (ok) {
        q.addBindValue(gerai);
        q.addBindValue(except);
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    QList<double> usages;
    // An account whose usage is no number is skipped, not counted as zero.
    while (q.next())
        if (const auto u = numbers::readDouble(q.value(0).toString()))
            usages << *u;
    q.finish();
    return usagesOfBlock(usages);
}

// Reads a block once and answers later calls for it from m_read, so usages stored after the first
// call are not seen. A failed read is not kept, and the next call tries again.
std::optional<QList<double>> BlockUsages::of(const QString& gerai, qint64 except, QString* error)
{
    auto at = m_read.find(gerai);
    if (at == m_read.end()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        bool ok = q.prepare(u"SELECT turutan, kegunaan FROM bil_air WHERE \"Gerai\" = ?"_s);
        if (ok) {
            q.addBindValue(gerai);
            ok = q.exec();
        }
        if (!ok) {
            if (error)
                *error = store::storeFailure(q.lastError());
            return std::nullopt;
        }
        // The rows keep their account keys, because the account to leave out changes from call to
        // call while the kept rows serve the whole block.
        QList<std::pair<qint64, double>> rows;
        while (q.next())
            if (const auto u = numbers::readDouble(q.value(1).toString()))
                rows.append({q.value(0).toLongLong(), *u});
        at = m_read.insert(gerai, rows);
    }
    QList<double> usages;
    usages.reserve(at->size());
    for (const auto& [key, usage] : *at)
        if (key != except)
            usages << usage;
    return usagesOfBlock(usages);
}

// Looks only at the newest reading or fixed bill of the account. No value can mean no such entry,
// one too old or a failed query; only the last sets the error.
std::optional<EarlierBill> billedThisCycle(const QSqlDatabase& db, qint64 account, int hari,
                                           const QDate& today, QString* error)
{
    using store::journal::Kind;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok =
        q.prepare(u"SELECT jenis, masa, caj FROM sejarah WHERE turutan = ? AND jenis IN (?, ?) "
                  "ORDER BY id DESC LIMIT 1"_s);
    if (ok) {
        q.addBindValue(account);
        q.addBindValue(store::journal::name(Kind::BacaanBaru));
        q.addBindValue(store::journal::name(Kind::BilTetap));
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    // The first ten characters are the date in ISO form; the time of day is dropped, so the limit
    // counts calendar days.
    const QDate made = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
    EarlierBill bill{q.value(0).toString(), made, q.value(2).toString()};
    q.finish();
    // The limit itself is still inside: with hari 20, a bill of 1 March counts on 21 March and no
    // longer on 22 March. An entry with an unreadable date is treated as no bill.
    if (!made.isValid() || made.daysTo(today) > hari)
        return std::nullopt;
    return bill;
}

QString earlierBillText(const EarlierBill& bill)
{
    // Only the first letter is raised, and an empty kind stays empty.
    const QString what = bill.jenis.left(1).toUpper() + bill.jenis.mid(1);
    return u"Akaun ini sudah dibil dalam kitaran ini: %1 pada %2, bil RM %3."_s.arg(
        what, bill.date.toString(u"dd/MM/yyyy"_s), numbers::moneyOrSame(bill.caj));
}

} // namespace kelumbar::checks

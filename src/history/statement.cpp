#include "statement.h"

#include "store/figures/numbers.h"
#include "store/operations/notis.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;
using kelumbar::store::journal::Entry;
using kelumbar::store::journal::Kind;

namespace kelumbar::history {

namespace {

// The total payable an entry found, in the money format: where it did not change, its own Baki.
QString balanceBefore(const Entry& e)
{
    for (const auto& c : e.changes())
        if (c.field.compare(u"Jumlah_perlu_bayar", Qt::CaseInsensitive) == 0)
            return c.before ? numbers::moneyOrSame(*c.before) : QString();
    return e.baki;
}

bool isField(const store::journal::Change& c, QStringView field)
{
    return c.field.compare(field, Qt::CaseInsensitive) == 0;
}

// The date of each reading of `entries`: the current reading's date as the entry left it. A
// reading typed with the date of the one before leaves that field as it was; its previous date
// then took the same text, or, when that too stood as it was, the date is the one the earlier
// entries last wrote.
QStringList readingDatesOf(const QList<Entry>& before, const QList<Entry>& entries)
{
    QStringList out;
    out.reserve(entries.size());
    std::optional<qsizetype> unknown; // the first reading whose date needs the earlier entries
    for (const Entry& e : entries) {
        QString date;
        if (e.kind() == Kind::BacaanBaru) {
            std::optional<QString> semasa, dahulu;
            for (const auto& c : e.changes()) {
                if (isField(c, u"Tarikh_bacaan_semasa"))
                    semasa = c.after.value_or(QString());
                else if (isField(c, u"Tarikh_bacaan_dahulu"))
                    dahulu = c.after.value_or(QString());
            }
            if (semasa || dahulu)
                date = semasa ? *semasa : *dahulu;
            else if (!unknown)
                unknown = out.size();
        }
        out << date;
    }
    if (!unknown)
        return out;
    // Rare: the date stood as it was. The entries are walked from the first, each change of the
    // field taken, to find what it held.
    QString current;
    const auto walk = [&](const Entry& e) {
        for (const auto& c : e.changes())
            if (isField(c, u"Tarikh_bacaan_semasa") && c.after)
                current = *c.after;
    };
    for (const Entry& e : before)
        walk(e);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        walk(entries[i]);
        if (i >= *unknown && entries[i].kind() == Kind::BacaanBaru && out[i].isEmpty())
            out[i] = current;
    }
    return out;
}

QString openingAtStart(const Entry& first)
{
    const auto kind = first.kind();
    if (kind == Kind::BakiAwal || kind == Kind::AkaunBaru)
        return first.baki;
    return balanceBefore(first);
}

} // namespace

const QStringList& headings()
{
    static const QStringList h{u"Tarikh"_s,   u"Tarikh Bacaan"_s, u"Perkara"_s, u"Bacaan"_s,
                               u"Kegunaan"_s, u"Caj"_s,           u"Bayaran"_s, u"Baki"_s};
    return h;
}

std::optional<Account> accountOf(const QSqlDatabase& db, qint64 key, QString* error)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT \"Nama\", \"No\", \"Gerai\" FROM \"%1\" WHERE \"%2\" = ?"_s.arg(
        store::bilAir().name, store::kKey));
    q.addBindValue(key);
    if (!q.exec()) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    if (q.next())
        return Account{key, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                       false};
    QString why;
    const QList<Entry> entries = store::journal::entriesOf(db, key, {}, {}, &why);
    if (!why.isEmpty() && error)
        *error = why;
    if (entries.isEmpty())
        return std::nullopt;
    const Entry& last = entries.last();
    return Account{key, last.nama, last.no, last.gerai, true};
}

QString Statement::closing() const
{
    return entries.isEmpty() ? opening : entries.last().baki;
}

exporting::Table Statement::table() const
{
    exporting::Table t{u"Sejarah Akaun"_s, headings(), {}};
    for (qsizetype i = 0; i < entries.size(); ++i)
        t.rows << rowAt(i);
    return t;
}

exporting::Row Statement::rowAt(qsizetype i) const
{
    return row(entries[i], readingDates.value(i));
}

bool readStatement(const QSqlDatabase& db, const Account& account, const QDate& from,
                   const QDate& to, Statement* out, QString* error)
{
    Statement s{account, from, to, {}, {}, {}};
    QString why;
    s.entries = store::journal::entriesOf(db, account.key, from, to, &why);
    QList<Entry> before;
    if (why.isEmpty() && from.isValid())
        before = store::journal::entriesOf(db, account.key, {}, from.addDays(-1), &why);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    if (!before.isEmpty())
        s.opening = before.last().baki;
    else if (!s.entries.isEmpty())
        s.opening = openingAtStart(s.entries.first());
    s.readingDates = readingDatesOf(before, s.entries);
    *out = std::move(s);
    return true;
}

QDate dateOf(const Entry& entry)
{
    return QDate::fromString(entry.masa.left(10), Qt::ISODate);
}

std::pair<QDate, QDate> historySpan(const QList<Entry>& entries)
{
    QDate first, last;
    for (const Entry& e : entries) {
        const QDate d = dateOf(e);
        if (!d.isValid())
            continue;
        if (!first.isValid() || d < first)
            first = d;
        if (!last.isValid() || d > last)
            last = d;
    }
    return {first, last};
}

QString shownTime(const QString& masa)
{
    const QDateTime t = QDateTime::fromString(masa, Qt::ISODate);
    return t.isValid() ? t.toString(u"dd/MM/yyyy HH:mm"_s) : masa;
}

exporting::Row row(const Entry& e, const QString& readingDate)
{
    using exporting::Cell;
    return {
        Cell::of(shownTime(e.masa)), Cell::of(readingDate),   Cell::of(store::notis::describe(e)),
        Cell::money(e.bacaan),       Cell::money(e.kegunaan), Cell::money(e.caj),
        Cell::money(e.bayaran),      Cell::money(e.baki)};
}

QStringList changeLines(const Entry& entry)
{
    QList<store::journal::Change> changes = entry.changes();
    const store::Table& t = store::bilAir();
    auto order = [&](const store::journal::Change& c) {
        const int i = t.indexOf(c.field);
        return i < 0 ? int(t.fields.size()) : i;
    };
    std::stable_sort(changes.begin(), changes.end(),
                     [&](const auto& a, const auto& b) { return order(a) < order(b); });
    QStringList lines;
    for (const auto& c : changes)
        lines << u"%1: %2 → %3"_s.arg(c.field, c.before.value_or(u"-"_s), c.after.value_or(u"-"_s));
    return lines;
}

} // namespace kelumbar::history

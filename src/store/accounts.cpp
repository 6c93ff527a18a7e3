#include "accounts.h"

#include "bayaran_bank.h"
#include "dialect.h"
#include "kept.h"
#include "order.h"
#include "schema.h"
#include "server.h"
#include "versions.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

namespace {

// The order of the fields in bilAir() fixes the positions by which readWith() reads the row. The
// names are quoted because some have capitals, which a server that folds unquoted names would not
// find.
QString columnList()
{
    QStringList cols;
    for (const Field& f : bilAir().fields)
        cols << u"\"%1\""_s.arg(f.name);
    return cols.join(u',');
}

// A refusal of the store's own, in Malay, that the transaction's error passes on as it is.
QSqlError failure(const QString& text)
{
    return refusal(text);
}

QString minimumWith(QSqlQuery& q)
{
    QString v;
    if (q.exec() && q.next())
        v = q.value(0).toString();
    // Releases the result, so that the shared statement can run again and does not hold a read
    // open.
    q.finish();
    return v;
}

QString readMinimum(const QSqlDatabase& db, QSqlError* err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT kadar_tetap FROM \"Harga\" ORDER BY turutan LIMIT 1"_s)) {
        if (err)
            *err = q.lastError();
        return {};
    }
    return q.next() ? q.value(0).toString() : QString();
}

// An account's row for an INSERT: its fields, then its place.
bool insertAccount(QSqlDatabase& db, Account& a, std::optional<qint64> susunan, QSqlError& err)
{
    const Table& t = bilAir();
    QStringList cols, marks;
    for (const Field& f : t.fields) {
        cols << u"\"%1\""_s.arg(f.name);
        marks << u"?"_s;
    }
    // The column is named just when a place is given. A database that keeps no order of accounts
    // gets an INSERT without it.
    if (susunan) {
        cols << u"\"%1\""_s.arg(order::kColumn);
        marks << u"?"_s;
    }
    QSqlQuery q(db);
    // returningKey() adds what the database needs to hand back the new key, so insertedKey() must
    // be given this same query after it has run.
    q.prepare(u"INSERT INTO bil_air (%1) VALUES (%2)%3"_s.arg(cols.join(u','), marks.join(u','),
                                                               dialect::returningKey(db)));
    // A null QString would be bound as NULL, whereas u""_s is empty but not null. value(i) also
    // gives a null text when the list is shorter than the fields, so a missing value is stored as
    // empty text.
    for (int i = 0; i < t.fields.size(); ++i)
        q.addBindValue(a.values.value(i).isNull() ? u""_s : a.values.value(i));
    if (susunan)
        q.addBindValue(*susunan);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    a.key = dialect::insertedKey(q);
    a.version = 0;
    return true;
}

} // namespace

QString staleText()
{
    return u"Akaun ini telah diubah di tetingkap lain sejak ia dipaparkan."_s;
}

QString staleElsewhereText()
{
    return u"Akaun ini telah diubah di kaunter lain sejak ia dipaparkan."_s;
}

QString changedSinceShown(const QSqlDatabase& db, qint64 key, bool gone)
{
    const QString here = gone ? u"Akaun ini telah dipadam di tetingkap lain."_s : staleText();
    const QString mine = counterOf(db);
    if (mine.isEmpty())
        return here;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT masa, kaunter, jenis FROM sejarah WHERE turutan = ? ORDER BY id DESC LIMIT 1"_s);
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return here;
    const QString counter = q.value(1).toString();
    if (counter.isEmpty() || counter == mine)
        return here;
    const QDateTime when = QDateTime::fromString(q.value(0).toString(), Qt::ISODate);
    return u"%1\r\nPerubahan itu: %2 di kaunter %3 pada %4."_s.arg(
        gone ? u"Akaun ini telah dipadam di kaunter lain sejak ia dipaparkan."_s : staleElsewhereText(),
        q.value(2).toString(), counter,
        when.isValid() ? when.toString(u"dd/MM/yyyy HH:mm:ss"_s) : q.value(0).toString());
}

namespace {

std::optional<Account> readWith(QSqlQuery& q, qint64 key, QSqlError* err)
{
    q.bindValue(0, key);
    if (!q.exec()) {
        if (err)
            *err = q.lastError();
        return std::nullopt;
    }
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    Account a;
    a.key = key;
    const int n = int(bilAir().fields.size());
    for (int i = 0; i < n; ++i)
        a.values << (q.value(i).isNull() ? u""_s : q.value(i).toString());
    a.version = q.value(n).toLongLong();
    a.hargaBaru = q.value(n + 1).toString();
    a.place = q.value(n + 2).toLongLong();
    q.finish();
    return a;
}

bool writeWith(QSqlQuery& q, const Account& a, QSqlError& err)
{
    const Table& t = bilAir();
    int i = 0;
    for (; i < t.fields.size(); ++i)
        q.bindValue(i, a.values.value(i).isNull() ? u""_s : a.values.value(i));
    q.bindValue(i++, a.hargaBaru.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                           : QVariant(a.hargaBaru));
    q.bindValue(i++, a.version);
    q.bindValue(i, a.key);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    if (q.numRowsAffected() != 1) {
        err = failure(u"Akaun ini telah dipadam di tetingkap lain."_s);
        return false;
    }
    return true;
}

} // namespace

std::optional<Account> readAccount(const QSqlDatabase& db, qint64 key, QSqlError* err, bool lock)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT %1, versi, harga_baru, susunan FROM bil_air WHERE turutan = ?%2"_s.arg(
        columnList(), lock ? dialect::forUpdate(db) : QString()));
    return readWith(q, key, err);
}

bool writeAccount(QSqlDatabase& db, const Account& a, QSqlError& err)
{
    const Table& t = bilAir();
    QStringList sets;
    for (const Field& f : t.fields)
        sets << u"\"%1\" = ?"_s.arg(f.name);
    QSqlQuery q(db);
    q.prepare(u"UPDATE bil_air SET %1, harga_baru = ?, versi = ? WHERE turutan = ?"_s.arg(
        sets.join(u',')));
    return writeWith(q, a, err);
}

journal::Row rowOf(const Account& a)
{
    journal::Row row;
    const Table& t = bilAir();
    for (int i = 0; i < t.fields.size(); ++i)
        row << std::pair{t.fields[i].name, a.values.value(i)};
    if (!a.hargaBaru.isEmpty())
        row << std::pair{u"harga_baru"_s, a.hargaBaru};
    return row;
}

struct Accounts::Statements
{
    explicit Statements(const QSqlDatabase& db)
        : read(db), locked(db), write(db), minimum(db), journal(db), receipts(db)
    {
        const Table& t = bilAir();
        QStringList sets;
        for (const Field& f : t.fields)
            sets << u"\"%1\" = ?"_s.arg(f.name);
        read.setForwardOnly(true);
        read.prepare(u"SELECT %1, versi, harga_baru, susunan FROM bil_air WHERE turutan = ?"_s.arg(
            columnList()));
        // Inside a store: the account's row is the transaction's until it ends (on a server).
        locked.setForwardOnly(true);
        locked.prepare(u"SELECT %1, versi, harga_baru, susunan FROM bil_air WHERE turutan = ?%2"_s.arg(
            columnList(), dialect::forUpdate(db)));
        kept = kept::available(db);
        write.prepare(u"UPDATE bil_air SET %1, harga_baru = ?, versi = ? WHERE turutan = ?"_s.arg(
            sets.join(u',')));
        minimum.setForwardOnly(true);
        minimum.prepare(u"SELECT kadar_tetap FROM \"Harga\" ORDER BY turutan LIMIT 1"_s);
    }
    QSqlQuery read, locked, write, minimum;
    journal::Writer journal;
    resit::Issuer receipts;
    std::optional<bank::Recorder> bank; // prepared at the first payment through the bank
    quint64 generation = 0;
    bool kept = false; // the file keeps the runs and totals of its blocks
};

namespace {

// What the kept totals of the blocks need to know about an account. change() takes it from the row
// before and after, so that an account that moves or changes its amounts can be taken from one
// total and added to another.
kept::Placed placedOf(const Account& a)
{
    return {a.key, a.place, a.value(u"Gerai"), kept::sumTexts(a)};
}

} // namespace

Accounts::Accounts(Connection& conn) : m_conn(conn) {}

Accounts::~Accounts() = default;

Accounts::Statements& Accounts::statements()
{
    // Prepared queries belong to the database handle they were made on. When the connection's
    // generation has moved on, the old set is dropped and a new one prepared, so callers should
    // ask here again instead of keeping the reference from one operation to the next.
    if (!m_statements || m_statements->generation != m_conn.generation()) {
        m_statements = std::make_unique<Statements>(m_conn.database());
        m_statements->generation = m_conn.generation();
    }
    return *m_statements;
}

std::optional<Account> Accounts::read(qint64 key, QString* error)
{
    m_conn.follow();
    QSqlError err;
    auto a = readWith(statements().read, key, &err);
    // An empty error along with no account means that the account does not exist; text in it means
    // that the read failed. estimateOf() tells a deleted account by this.
    if (!a && error)
        *error = err.isValid() ? storeFailure(err) : QString();
    return a;
}

QString Accounts::kadarTetap() const
{
    return readMinimum(m_conn.database(), nullptr);
}

Stored Accounts::change(const Account& shown, journal::Kind kind, const QString& note,
                        const Work& work, const After& after, const QDateTime& masa)
{
    Stored out;
    if (!shown.isValid() || !shown.key) {
        out.error = u"Tiada akaun dipaparkan. Sila pilih akaun dahulu."_s;
        return out;
    }
    bool stale = false, refused = false;
    QString staleWhy;
    m_renumbered = false;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            Statements& st = statements();
            st.journal.restart();
            QSqlError readErr;
            const auto before = readWith(st.locked, shown.key, &readErr);
            if (!before) {
                if (readErr.isValid()) {
                    err = readErr;
                } else {
                    stale = true;
                    staleWhy = changedSinceShown(db, shown.key, true);
                    err = failure(staleWhy);
                }
                return false;
            }
            if (before->version != shown.version) {
                stale = true;
                out.account = *before;
                staleWhy = changedSinceShown(db, shown.key, false);
                err = failure(staleWhy);
                return false;
            }
            Account next = *before;
            if (auto r = work(next, out, db, err)) {
                refused = true;
                out.refusal = r;
                return false;
            }
            if (err.isValid())
                return false;
            next.version = before->version + 1;
            if (!writeWith(st.write, next, err))
                return false;
            if (st.kept && !kept::changed(db, placedOf(*before), placedOf(next), err, m_renumbered))
                return false;
            journal::Draft d = journal::accountEntry(kind, next.key, rowOf(*before), rowOf(next));
            d.catatan = note;
            d.masa = masa;
            journal::Entry written;
            if (!(out.entry = st.journal.append(d, err, &written)))
                return false;
            if (after && !after(db, written, out, err))
                return false;
            out.account = next;
            return true;
        },
        &out.error);
    out.status = ok ? Stored::Status::Stored
                    : (stale ? Stored::Status::Stale
                             : (refused ? Stored::Status::Refused : Stored::Status::Failed));
    if (stale)
        out.error = staleWhy;
    if (refused)
        out.error.clear();
    if (!ok) {
        out.receipt.reset();
        out.entry = 0;
    }
    return out;
}

Stored Accounts::reading(const Account& shown, const QString& reading, const QString& date,
                         const QString& note)
{
    return change(shown, journal::Kind::BacaanBaru, note,
                  [&](Account& next, Stored&, QSqlDatabase&, QSqlError&) {
                      return figures::reading(next, reading, date,
                                              minimumWith(statements().minimum));
                  });
}

Stored Accounts::fixedBill(const Account& shown, const QString& amount, const QString& note)
{
    return change(shown, journal::Kind::BilTetap, note,
                  [&](Account& next, Stored&, QSqlDatabase&, QSqlError&) {
                      return figures::fixedBill(next, amount);
                  });
}

Stored Accounts::payment(const Account& shown, const QString& amount, const QString& date,
                         const QString& note, const QString& pegawai,
                         const std::optional<BankPayment>& bank)
{
    // Set by record() when this bank payment has been posted before. It lives outside the
    // callback, so it outlasts the transaction that is given up and can still choose the message
    // below.
    bool posted = false;
    Stored s = change(
        shown, journal::Kind::Bayaran, note,
        [&](Account& next, Stored& out, QSqlDatabase&, QSqlError&) {
            return figures::payment(next, amount, date, &out.balance);
        },
        [&](QSqlDatabase& db, const journal::Entry& entry, Stored& out, QSqlError& err) {
            Statements& st = statements();
            // The receipt is issued from the journal entry and in the same transaction. If the
            // bank record after it fails, payment, entry and receipt are given up together.
            out.receipt = st.receipts.issue(entry, err, pegawai);
            // For a payment over the counter the work ends here, and the result is whether a
            // receipt was issued.
            if (!out.receipt || !bank)
                return out.receipt.has_value();
            if (!st.bank)
                st.bank.emplace(db);
            if (!st.bank->record(bank->id, *out.receipt, bank->fail, err, &posted))
                return false;
            out.receipt->bank = resit::ThroughBank{bank->id, bank->fail};
            return true;
        },
        bank ? bank->masa : QDateTime());
    // `posted` can become true just in the branch that has a bank payment, so `bank` may be
    // dereferenced here. The text says that the payment was posted already, in place of the
    // general error.
    if (posted && !s.ok())
        s.error = bank::alreadyPosted(bank->id);
    return s;
}

Stored Accounts::price(const Account& shown, const QString& price)
{
    return change(shown, journal::Kind::UbahHarga, {},
                  [&](Account& next, Stored&, QSqlDatabase&, QSqlError&) {
                      return figures::price(next, price, minimumWith(statements().minimum));
                  });
}

Stored Accounts::edit(const Account& shown, const Account& typed, figures::Recompute ticks)
{
    bool moved = false;
    qint64 follows = -1;
    Stored s = change(
        shown, journal::Kind::Kemaskini, {},
        [&](Account& next, Stored& o, QSqlDatabase& db, QSqlError& err) -> figures::Outcome {
            const QString oldBlock = next.value(u"Gerai");
            Account t = next;
            // Just the fields are taken from what was typed. Key, version, meter digits and the
            // old meter's usage stay as they are in the row read a moment ago.
            t.values = typed.values;
            if (t.value(u"harga") != next.value(u"harga"))
                t.hargaBaru.clear(); // a price typed supersedes one waiting for the next reading
            if (auto r = figures::typedAmounts(t, {u"BTRM"_s, u"Bil_semasa"_s, u"Tunggakan"_s,
                                                   u"lain_lain"_s, u"Jumlah_perlu_bayar"_s}))
                return r;
            const bool needsMinimum = ticks.charge;
            if (auto r = figures::edit(
                    t, ticks, needsMinimum ? readMinimum(db, nullptr) : QString(), &o.charge))
                return r;
            next = t;
            // An account given another block, say "A" changed to "B", needs a place among the
            // accounts of "B". updateSql() leaves susunan out, so the place is stored by a
            // statement here, and next.place is set with it because change() passes that on to the
            // kept totals. Where the block stays the same, so does the place.
            if (order::kept(db, bilAir()) && next.value(u"Gerai") != oldBlock) {
                const auto at = order::placeInBlock(db, next.value(u"Gerai"), next.key, err);
                // err was filled by placeInBlock(), and change() looks at it right after the
                // callback, so returning no refusal here still stops the store.
                if (!at)
                    return std::nullopt;
                QSqlQuery q(db);
                q.prepare(u"UPDATE bil_air SET susunan = ? WHERE turutan = ?"_s);
                q.addBindValue(at->susunan);
                q.addBindValue(next.key);
                if (!q.exec()) {
                    err = q.lastError();
                    return std::nullopt;
                }
                next.place = at->susunan;
                m_renumbered = at->renumbered;
                moved = true;
                follows = at->after;
            }
            return std::nullopt;
        });
    // Reported just when the store went through, since a move that was given up has no new
    // neighbour to show.
    if (s.ok() && moved)
        s.follows = follows;
    return s;
}

Stored Accounts::create(const Account& typed)
{
    Stored out;
    bool refused = false;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            Account a = typed;
            a.key = 0;
            a.hargaBaru.clear();
            if (auto r = figures::typedAmounts(a, {u"BTRM"_s, u"Bil_semasa"_s, u"Tunggakan"_s,
                                                   u"lain_lain"_s, u"Jumlah_perlu_bayar"_s, u"JD"_s,
                                                   u"b"_s})) {
                refused = true;
                out.refusal = r;
                return false;
            }
            figures::bentuk(a);
            std::optional<qint64> susunan;
            // The place is settled before the INSERT, which stores it with the row. The key passed
            // is 0, because the account has none yet.
            if (order::kept(db, bilAir())) {
                const auto at = order::placeInBlock(db, a.value(u"Gerai"), 0, err);
                if (!at)
                    return false;
                susunan = at->susunan;
                out.follows = at->after;
            }
            if (!insertAccount(db, a, susunan, err))
                return false;
            if (kept::available(db)) {
                // kept::placedOf() reads the stored row by its key, unlike the local placedOf(),
                // which goes by the Account it is given. The place read back is also the one
                // handed out in out.account.
                const auto now = kept::placedOf(db, a.key, err);
                if (!now || !kept::added(db, *now, err))
                    return false;
                a.place = now->susunan;
            }
            // An empty before side makes this the entry of a new account. remove() does the
            // reverse and passes an empty after side.
            const journal::Draft d =
                journal::accountEntry(journal::Kind::AkaunBaru, a.key, {}, rowOf(a));
            if (!(out.entry = journal::append(db, d, err)))
                return false;
            out.account = a;
            return true;
        },
        &out.error);
    out.status =
        ok ? Stored::Status::Stored : (refused ? Stored::Status::Refused : Stored::Status::Failed);
    if (refused)
        out.error.clear();
    // The callback sets these before its last step. An account that was not stored must not reach
    // the caller with a key that leads to no row.
    if (!ok) {
        out.entry = 0;
        out.follows = -1;
        out.account = {};
    }
    return out;
}

Stored Accounts::remove(const Account& shown)
{
    Stored out;
    if (!shown.isValid() || !shown.key) {
        out.error = u"Tiada akaun dipaparkan. Sila pilih akaun dahulu."_s;
        return out;
    }
    bool stale = false;
    QString staleWhy;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlError readErr;
            const auto before = readAccount(db, shown.key, &readErr, true);
            // A missing row and another version are both stale, but a missing row can also come
            // from a failed read, so readErr is looked at first. When the row still exists,
            // out.account gives its present state.
            if (!before || before->version != shown.version) {
                if (readErr.isValid()) {
                    err = readErr;
                    return false;
                }
                stale = true;
                if (before)
                    out.account = *before;
                staleWhy = changedSinceShown(db, shown.key, !before);
                err = failure(staleWhy);
                return false;
            }
            QSqlQuery q(db);
            q.prepare(u"DELETE FROM bil_air WHERE turutan = ?"_s);
            q.addBindValue(shown.key);
            if (!q.exec()) {
                err = q.lastError();
                return false;
            }
            // The row is gone by now, so the block and the amounts to take off come from the copy
            // read before the DELETE.
            if (kept::available(db) && !kept::removed(db, placedOf(*before), err))
                return false;
            // The entry holds the whole row as its before side, so the journal still shows what
            // the deleted account held.
            const journal::Draft d =
                journal::accountEntry(journal::Kind::Padam, shown.key, rowOf(*before), {});
            out.entry = journal::append(db, d, err);
            return out.entry != 0;
        },
        &out.error);
    out.status =
        ok ? Stored::Status::Stored : (stale ? Stored::Status::Stale : Stored::Status::Failed);
    if (stale)
        out.error = staleWhy;
    if (!ok)
        out.entry = 0;
    return out;
}

} // namespace kelumbar::store

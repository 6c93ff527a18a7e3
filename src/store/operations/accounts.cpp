#include "store/operations/accounts.h"

#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/operations/bayaran_bank.h"
#include "store/operations/rights.h"
#include "store/reads/kept.h"
#include "store/reads/order.h"
#include "store/schema/schema.h"
#include "store/schema/versions.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

namespace {

QString columnList()
{
    QStringList cols;
    for (const Field& f : bilAir().fields)
        cols << u"\"%1\""_s.arg(f.name);
    return cols.join(u',');
}

// The columns beside the seventeen fields, in the order they are read and written.
const QStringList& extraColumns()
{
    static const QStringList cols{u"versi"_s,      u"harga_baru"_s, u"digit_meter"_s,
                                  u"meter_lama"_s, u"anggaran"_s,   u"susunan"_s};
    return cols;
}

QString selectSql()
{
    return u"SELECT %1, %2 FROM bil_air WHERE turutan = ?"_s.arg(columnList(),
                                                                 extraColumns().join(u", "));
}

QString updateSql()
{
    QStringList sets;
    for (const Field& f : bilAir().fields)
        sets << u"\"%1\" = ?"_s.arg(f.name);
    return u"UPDATE bil_air SET %1, harga_baru = ?, digit_meter = ?, meter_lama = ?, anggaran = ?, "
           "versi = ? WHERE turutan = ?"_s.arg(sets.join(u','));
}

QVariant textOrNull(const QString& t)
{
    return t.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(t);
}

// A refusal of the store's own, in Malay, that the transaction's error passes on as it is.
QSqlError failure(const QString& text)
{
    return refusal(text);
}

// The minimum charge as stored; a read that fails leaves err, never a minimum that is no number.
QString minimumWith(QSqlQuery& q, QSqlError& err)
{
    QString v;
    if (!q.exec())
        err = q.lastError();
    else if (q.next())
        v = q.value(0).toString();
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
    if (susunan) {
        cols << u"\"%1\""_s.arg(order::kColumn);
        marks << u"?"_s;
    }
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO bil_air (%1) VALUES (%2)%3"_s.arg(cols.join(u','), marks.join(u','),
                                                              dialect::returningKey(db)));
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

namespace {

// `here` when the last entry `q` finds is this counter's (or on the file), else `elsewhere`
// naming that entry: its kind, its counter and its time.
QString lastChangeSaid(const QSqlDatabase& db, QSqlQuery& q, const QString& here,
                       const QString& elsewhere)
{
    const QString mine = counterOf(db);
    if (mine.isEmpty() || !q.exec() || !q.next())
        return here;
    const QString counter = q.value(1).toString();
    if (counter.isEmpty() || counter == mine)
        return here;
    const QDateTime when = QDateTime::fromString(q.value(0).toString(), Qt::ISODate);
    return u"%1\r\nPerubahan itu: %2 di kaunter %3 pada %4."_s.arg(
        elsewhere, q.value(2).toString(), counter,
        when.isValid() ? when.toString(u"dd/MM/yyyy HH:mm:ss"_s) : q.value(0).toString());
}

} // namespace

QString changedSinceShown(const QSqlDatabase& db, qint64 key, bool gone)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        u"SELECT masa, kaunter, jenis FROM sejarah WHERE turutan = ? ORDER BY id DESC LIMIT 1"_s);
    q.addBindValue(key);
    return lastChangeSaid(db, q,
                          gone ? u"Akaun ini telah dipadam di tetingkap lain."_s : staleText(),
                          gone ? u"Akaun ini telah dipadam di kaunter lain sejak ia dipaparkan."_s
                               : staleElsewhereText());
}

QString settingsChangedSinceShown(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT masa, kaunter, jenis FROM sejarah WHERE turutan IS NULL AND jenis IN (?, ?) "
              "ORDER BY id DESC LIMIT 1"_s);
    q.addBindValue(journal::name(journal::Kind::CajMinimum));
    q.addBindValue(journal::name(journal::Kind::Tetapan));
    return lastChangeSaid(db, q,
                          u"Tetapan sistem telah diubah di tetingkap lain sejak ia dipaparkan."_s,
                          u"Tetapan sistem telah diubah di kaunter lain sejak ia dipaparkan."_s);
}

QString missingAccount(const QSqlDatabase& db, qint64 key, bool indexed)
{
    const auto lastEntry = [&]() -> std::optional<QString> {
        if (!dialect::hasTable(db, journal::kTable))
            return std::nullopt;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(u"SELECT jenis FROM sejarah WHERE turutan = ? ORDER BY id DESC LIMIT 1"_s);
        q.addBindValue(key);
        if (!q.exec() || !q.next())
            return std::nullopt;
        return q.value(0).toString();
    };
    const auto startsRun = [&] {
        if (!dialect::hasTable(db, u"gerai_larian"_s))
            return false;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(u"SELECT 1 FROM gerai_larian WHERE turutan = ?"_s);
        q.addBindValue(key);
        return q.exec() && q.next();
    };
    const auto last = lastEntry();
    const bool deleted = last == journal::name(journal::Kind::Padam);
    // Found by an index of the table, known by its last entry (no deletion), or a run kept
    // starts at it.
    const bool known = !deleted && (indexed || last.has_value() || startsRun());
    if (!known)
        return {};
    return u"Akaun %1 tidak dapat dibaca: fail pangkalan data mungkin rosak."_s.arg(key);
}

namespace {

std::optional<Account> readWith(const QSqlDatabase& db, QSqlQuery& q, qint64 key, QSqlError* err)
{
    q.bindValue(0, key);
    if (!q.exec()) {
        if (err)
            *err = q.lastError();
        return std::nullopt;
    }
    if (!q.next()) {
        q.finish();
        // No row, where the store knows the account: a failure, never "no such account".
        if (const QString why = missingAccount(db, key); !why.isEmpty() && err)
            *err = refusal(why);
        return std::nullopt;
    }
    Account a;
    a.key = key;
    const int n = int(bilAir().fields.size());
    for (int i = 0; i < n; ++i)
        a.values << (q.value(i).isNull() ? u""_s : q.value(i).toString());
    a.version = q.value(n).toLongLong();
    a.hargaBaru = q.value(n + 1).toString();
    a.digits = q.value(n + 2).toString();
    a.meterLama = q.value(n + 3).toString();
    a.anggaran = q.value(n + 4).toString();
    a.place = q.value(n + 5).toLongLong();
    q.finish();
    return a;
}

bool writeWith(QSqlQuery& q, const Account& a, QSqlError& err)
{
    const Table& t = bilAir();
    int i = 0;
    for (; i < t.fields.size(); ++i)
        q.bindValue(i, a.values.value(i).isNull() ? u""_s : a.values.value(i));
    for (const QString* t : {&a.hargaBaru, &a.digits, &a.meterLama, &a.anggaran})
        q.bindValue(i++, textOrNull(*t));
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
    q.prepare(selectSql() + (lock ? dialect::forUpdate(db) : QString()));
    return readWith(db, q, key, err);
}

bool writeAccount(QSqlDatabase& db, const Account& a, QSqlError& err)
{
    QSqlQuery q(db);
    q.prepare(updateSql());
    return writeWith(q, a, err);
}

journal::Row rowOf(const Account& a)
{
    journal::Row row;
    const Table& t = bilAir();
    for (int i = 0; i < t.fields.size(); ++i)
        row << std::pair{t.fields[i].name, a.values.value(i)};
    for (const auto& [name, text] :
         {std::pair{u"harga_baru"_s, &a.hargaBaru}, std::pair{u"digit_meter"_s, &a.digits},
          std::pair{u"meter_lama"_s, &a.meterLama}, std::pair{u"anggaran"_s, &a.anggaran}})
        if (!text->isEmpty())
            row << std::pair{name, *text};
    return row;
}

struct Accounts::Statements
{
    explicit Statements(const QSqlDatabase& db)
        : read(db), locked(db), write(db), minimum(db), journal(db), receipts(db), totals(db)
    {
        read.setForwardOnly(true);
        read.prepare(selectSql());
        // Inside a store: the account's row is the transaction's until it ends (on a server).
        locked.setForwardOnly(true);
        locked.prepare(selectSql() + dialect::forUpdate(db));
        kept = kept::available(db);
        write.prepare(updateSql());
        minimum.setForwardOnly(true);
        minimum.prepare(u"SELECT kadar_tetap FROM \"Harga\" ORDER BY turutan LIMIT 1"_s);
    }
    QSqlQuery read, locked, write, minimum;
    journal::Writer journal;
    resit::Issuer receipts;
    kept::Keeper totals;
    std::optional<bank::Recorder> bank; // prepared at the first payment through the bank
    quint64 generation = 0;
    bool kept = false; // the file keeps the runs and totals of its blocks
};

namespace {

kept::Placed placedOf(const Account& a)
{
    return {a.key, a.place, a.value(u"Gerai"), kept::sumTexts(a)};
}

} // namespace

Accounts::Accounts(Connection& conn) : m_conn(conn) {}

Accounts::~Accounts() = default;

Accounts::Statements& Accounts::statements()
{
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
    auto a = readWith(m_conn.database(), statements().read, key, &err);
    if (!a && error)
        *error = err.isValid() ? storeFailure(err) : QString();
    return a;
}

std::optional<QString> Accounts::kadarTetap(QString* error) const
{
    m_conn.follow();
    QSqlError err;
    QString v = readMinimum(m_conn.database(), &err);
    if (err.isValid()) {
        if (error)
            *error = storeFailure(err);
        return std::nullopt;
    }
    return v;
}

namespace {

// The refusal of a step the connection's user may not take; none when the user may, or when no
// user is set.
std::optional<Stored> notAllowed(const Connection& conn, rights::Step step)
{
    const QString why = rights::refused(conn, step);
    if (why.isEmpty())
        return std::nullopt;
    Stored s;
    s.status = Stored::Status::Refused;
    s.error = why;
    return s;
}

} // namespace

Stored Accounts::change(const Account& shown, journal::Kind kind, const QString& note,
                        const Work& work, const After& after, const QDateTime& masa,
                        const std::function<QString()>& noteOf)
{
    Stored out;
    if (!shown.isValid() || !shown.key) {
        out.error = u"Tiada akaun dipaparkan. Sila pilih akaun dahulu."_s;
        return out;
    }
    bool stale = false, refused = false;
    QString staleWhy;
    m_renumbered = false;
    // An edit may move the account into another block, among other counters' accounts: it
    // follows every other store from its start. Every other change is of the account's own row
    // and its counter's totals, and takes the journal's head at its entry.
    const auto head =
        kind == journal::Kind::Kemaskini ? Connection::Head::First : Connection::Head::AtJournal;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            Statements& st = statements();
            st.journal.restart();
            stale = refused = false;
            QSqlError readErr;
            const auto before = readWith(db, st.locked, shown.key, &readErr);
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
            if (st.kept) {
                const kept::Placed was = placedOf(*before), now = placedOf(next);
                // The runs of the blocks are read about the account: after the head.
                if ((m_renumbered || was.susunan != now.susunan || was.gerai != now.gerai) &&
                    !st.journal.lockHead(err))
                    return false;
                if (!st.totals.changed(was, now, err, m_renumbered))
                    return false;
            }
            journal::Draft d = journal::accountEntry(kind, next.key, rowOf(*before), rowOf(next));
            d.catatan = noteOf ? noteOf() : note;
            d.masa = masa;
            journal::Entry written;
            if (!(out.entry = st.journal.append(d, err, &written)))
                return false;
            if (after && !after(db, written, out, err))
                return false;
            out.account = next;
            return true;
        },
        &out.error, head);
    bool done = ok;
    settled(out, done, kind, shown.key);
    out.status =
        done ? Stored::Status::Stored
             : (stale ? Stored::Status::Stale : (refused ? Stored::Status::Refused : out.status));
    if (stale)
        out.error = staleWhy;
    if (refused) // a rule's refusal says why; a number's is said by the window, from its field
        out.error = out.refusal ? out.refusal->reason : QString();
    if (!done) {
        out.receipt.reset();
        out.entry = 0;
    }
    return out;
}

void Accounts::reuseStoreId(const QString& id)
{
    m_conn.reuseStoreId(id);
}

namespace {

// What a store of this kind is, in the question of its outcome.
QString whatIs(journal::Kind kind)
{
    using K = journal::Kind;
    switch (kind) {
    case K::Bayaran:
        return u"bayaran"_s;
    case K::BacaanBaru:
    case K::PembetulanBacaan:
    case K::BacaanAnggaran:
        return u"bacaan"_s;
    case K::BilTetap:
        return u"bil"_s;
    case K::UbahHarga:
        return u"harga"_s;
    case K::AkaunBaru:
        return u"akaun baru"_s;
    case K::Padam:
        return u"pemadaman"_s;
    case K::BatalBacaan:
        return u"pembatalan"_s;
    default:
        return u"perubahan"_s;
    }
}

} // namespace

void Accounts::settled(Stored& out, bool& ok, journal::Kind kind, qint64 key)
{
    out.storeId = m_conn.storeId();
    if (!ok) {
        out.status = Stored::Status::Failed;
        if (m_conn.outcome() == Connection::Outcome::Unknown) {
            out.status = Stored::Status::Unknown;
            const qsizetype detail = out.error.indexOf(u"\n\n"_s);
            out.error = unknownOutcome(whatIs(kind), m_conn.onServer()) +
                        (detail >= 0 ? out.error.mid(detail) : QString());
        }
        return;
    }
    if (!m_conn.foundStored())
        return;
    // Stored already, by the first try of this entry: what it stored, as the file holds it.
    QString why;
    const QSqlDatabase db = m_conn.database();
    const auto entries = journal::entriesOfStore(db, out.storeId, &why);
    std::optional<journal::Entry> mine;
    if (entries)
        for (const journal::Entry& e : *entries)
            if (!key || e.account == key)
                mine = e;
    if (!mine) {
        ok = false;
        out.status = Stored::Status::Failed;
        out.error = why.isEmpty() ? u"Entri simpanan ini tidak dapat dibaca."_s : why;
        return;
    }
    out.entry = mine->id;
    out.error.clear();
    out.refusal.reset();
    if (kind != journal::Kind::Padam) {
        QString readWhy;
        if (const auto now = read(mine->account, &readWhy))
            out.account = *now;
    }
    if (kind == journal::Kind::Bayaran) {
        out.receipt = resit::ofEntry(db, mine->id);
        if (const auto baki = money::stored(mine->baki))
            out.balance = *baki;
    }
}

Stored Accounts::reading(const Account& shown, const QString& reading, const QString& date,
                         const QString& note, figures::ReadingWay way)
{
    if (auto refused = notAllowed(m_conn, rights::Step::Bacaan))
        return *refused;
    if (way.correction)
        return correctReading(shown, reading, date, note, way);
    return change(shown, journal::Kind::BacaanBaru, note,
                  [&](Account& next, Stored&, QSqlDatabase&, QSqlError& err) -> figures::Outcome {
                      const QString minimum = minimumWith(statements().minimum, err);
                      if (err.isValid())
                          return std::nullopt;
                      return figures::reading(next, reading, date, minimum, way);
                  });
}

Stored Accounts::fixedBill(const Account& shown, const QString& amount, const QString& note)
{
    if (auto refused = notAllowed(m_conn, rights::Step::BilTetap))
        return *refused;
    return change(shown, journal::Kind::BilTetap, note,
                  [&](Account& next, Stored&, QSqlDatabase&, QSqlError&) {
                      return figures::fixedBill(next, amount);
                  });
}

Stored Accounts::payment(const Account& shown, const QString& amount, const QString& date,
                         const QString& note, const QString& pegawai,
                         const std::optional<BankPayment>& bank)
{
    if (auto refused = notAllowed(m_conn, bank ? rights::Step::PosBank : rights::Step::Bayaran))
        return *refused;
    bool posted = false;
    Stored s = change(
        shown, journal::Kind::Bayaran, note,
        [&](Account& next, Stored& out, QSqlDatabase&, QSqlError& err) -> figures::Outcome {
            // What the receipt carries is read before the journal's head.
            if (!statements().receipts.readSettings(err))
                return std::nullopt;
            return figures::payment(next, amount, date, &out.balance);
        },
        [&](QSqlDatabase& db, const journal::Entry& entry, Stored& out, QSqlError& err) {
            Statements& st = statements();
            out.receipt = st.receipts.issue(entry, err, pegawai);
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
    if (posted && !s.ok())
        s.error = bank::alreadyPosted(bank->id);
    return s;
}

Stored Accounts::price(const Account& shown, const QString& price)
{
    if (auto refused = notAllowed(m_conn, rights::Step::UbahHarga))
        return *refused;
    return change(shown, journal::Kind::UbahHarga, {},
                  [&](Account& next, Stored&, QSqlDatabase&, QSqlError& err) -> figures::Outcome {
                      const QString minimum = minimumWith(statements().minimum, err);
                      if (err.isValid())
                          return std::nullopt;
                      return figures::price(next, price, minimum);
                  });
}

Stored Accounts::edit(const Account& shown, const Account& typed, figures::Recompute ticks)
{
    if (auto refused = notAllowed(m_conn, rights::Step::Akaun))
        return *refused;
    // A price typed in an edit is a price change.
    if (typed.value(u"harga") != shown.value(u"harga"))
        if (auto refused = notAllowed(m_conn, rights::Step::UbahHarga))
            return *refused;
    bool moved = false;
    qint64 follows = -1;
    Stored s = change(
        shown, journal::Kind::Kemaskini, {},
        [&](Account& next, Stored& o, QSqlDatabase& db, QSqlError& err) -> figures::Outcome {
            const QString oldBlock = next.value(u"Gerai");
            Account t = next;
            t.values = typed.values;
            if (t.value(u"harga") != next.value(u"harga"))
                t.hargaBaru.clear(); // a price typed supersedes one waiting for the next reading
            if (auto r = figures::typedAmounts(t, {u"BTRM"_s, u"Bil_semasa"_s, u"Tunggakan"_s,
                                                   u"lain_lain"_s, u"Jumlah_perlu_bayar"_s}))
                return r;
            if (auto r = figures::typedDates(t, &next))
                return r;
            const bool needsMinimum = ticks.charge;
            if (auto r = figures::edit(
                    t, ticks, needsMinimum ? readMinimum(db, nullptr) : QString(), &o.charge))
                return r;
            next = t;
            if (order::kept(db, bilAir()) && next.value(u"Gerai") != oldBlock) {
                const auto at = order::placeInBlock(db, next.value(u"Gerai"), next.key, err);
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
    if (s.ok() && moved)
        s.follows = follows;
    return s;
}

Stored Accounts::create(const Account& typed)
{
    if (auto refused = notAllowed(m_conn, rights::Step::Akaun))
        return *refused;
    Stored out;
    bool refused = false;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            Account a = typed;
            a.key = 0;
            a.hargaBaru.clear();
            if (auto r = figures::typedAmounts(a, {u"BTRM"_s, u"Bil_semasa"_s, u"Tunggakan"_s,
                                                   u"lain_lain"_s, u"Jumlah_perlu_bayar"_s, u"JD"_s,
                                                   u"b"_s});
                r || (r = figures::typedDates(a, nullptr))) {
                refused = true;
                out.refusal = r;
                return false;
            }
            figures::bentuk(a);
            std::optional<qint64> susunan;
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
                const auto now = kept::placedOf(db, a.key, err);
                if (!now || !kept::added(db, *now, err))
                    return false;
                a.place = now->susunan;
            }
            const journal::Draft d =
                journal::accountEntry(journal::Kind::AkaunBaru, a.key, {}, rowOf(a));
            if (!(out.entry = journal::append(db, d, err)))
                return false;
            out.account = a;
            return true;
        },
        &out.error);
    bool done = ok;
    settled(out, done, journal::Kind::AkaunBaru, 0);
    out.status = done ? Stored::Status::Stored : (refused ? Stored::Status::Refused : out.status);
    if (refused)
        out.error = out.refusal ? out.refusal->reason : QString();
    if (!done) {
        out.entry = 0;
        out.follows = -1;
        out.account = {};
    }
    return out;
}

Stored Accounts::remove(const Account& shown)
{
    if (auto refused = notAllowed(m_conn, rights::Step::PadamAkaun))
        return *refused;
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
            if (kept::available(db) && !kept::removed(db, placedOf(*before), err))
                return false;
            const journal::Draft d =
                journal::accountEntry(journal::Kind::Padam, shown.key, rowOf(*before), {});
            out.entry = journal::append(db, d, err);
            return out.entry != 0;
        },
        &out.error);
    bool done = ok;
    settled(out, done, journal::Kind::Padam, shown.key);
    out.status = done ? Stored::Status::Stored : (stale ? Stored::Status::Stale : out.status);
    if (stale)
        out.error = staleWhy;
    if (!done)
        out.entry = 0;
    return out;
}

namespace {

// A refusal for a reason that names no figure: the store says why in its error.
constexpr auto kReasoned = money::Why::NotANumber;

Stored reasoned(Stored s, const QString& why)
{
    if (s.status == Stored::Status::Refused && s.refusal && s.refusal->field.isEmpty()) {
        s.refusal.reset();
        s.error = why;
    }
    return s;
}

QString shownTime(const QString& masa)
{
    const QDateTime t = QDateTime::fromString(masa, Qt::ISODate);
    return t.isValid() ? t.toString(u"dd/MM/yyyy HH:mm"_s) : masa;
}

// The first field an entry changed that no longer holds what the entry left; empty when none.
QString changedSince(const Account& now, const journal::Entry& e)
{
    for (const journal::Change& c : e.changes())
        if (now.value(c.field) != c.after.value_or(QString()))
            return c.field;
    return {};
}

// The account with every field the entry changed put back as it was before it.
// The entry a cancellation takes back; none (and why in `refusal`) when the journal does not
// hold it or cannot be read.
std::optional<journal::Entry> entryToTakeBack(const QSqlDatabase& db, qint64 id, QString* refusal)
{
    auto e = journal::entry(db, id, refusal);
    if (!e && refusal->isEmpty())
        *refusal = u"Entri %1 tiada dalam sejarah."_s.arg(id);
    return e;
}

const QString kNoReason = u"Sebab pembatalan tidak boleh kosong."_s;

Account putBack(Account a, const journal::Entry& e)
{
    for (const journal::Change& c : e.changes())
        a.set(c.field, c.before.value_or(QString()));
    return a;
}

bool isReading(const std::optional<journal::Kind>& k)
{
    using K = journal::Kind;
    return k == K::BacaanBaru || k == K::PembetulanBacaan || k == K::BacaanAnggaran;
}

std::optional<journal::Entry> lastEntryOf(const QSqlDatabase& db, qint64 account, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT id FROM sejarah WHERE turutan = ? ORDER BY id DESC LIMIT 1"_s);
    q.addBindValue(account);
    if (!q.exec()) {
        if (error)
            *error = storeFailure(q.lastError());
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    return journal::entry(db, id, error);
}

} // namespace

LastReading lastReading(const QSqlDatabase& db, const Account& now, QString* error)
{
    LastReading out;
    QString why;
    const QList<journal::Entry> entries = journal::entriesOf(db, now.key, {}, {}, &why);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        out.why = why;
        return out;
    }
    std::vector<meter::Step> steps;
    for (const journal::Entry& e : entries)
        steps.push_back(e.kind() ? meter::stepOf(*e.kind()) : meter::Step::Other);
    const meter::Standing standing = meter::standing(steps);
    std::optional<size_t> top;
    for (size_t i = steps.size(); i-- > 0;)
        if (standing.live[i]) {
            top = i;
            break;
        }
    if (!top || !isReading(entries[qsizetype(*top)].kind())) {
        out.why =
            u"Bacaan semasa akaun ini ialah angka awalnya (tiada bacaan dalam sejarah): ia tidak "
            "boleh diganti. Ambil bacaan baru."_s;
        return out;
    }
    out.entry = entries[qsizetype(*top)];
    if (const QString f = changedSince(now, *out.entry); !f.isEmpty()) {
        out.why =
            u"Akaun ini telah berubah selepas bacaan itu (%1): bacaan itu tidak boleh diganti. "
            "Ambil bacaan baru."_s.arg(f);
        return out;
    }
    // Through the corrections to the reading they replaced in turn.
    Account a = now;
    for (std::optional<size_t> i = top; i;) {
        const journal::Entry& e = entries[qsizetype(*i)];
        a = putBack(a, e);
        i = e.kind() == journal::Kind::PembetulanBacaan ? standing.replaced[*i] : std::nullopt;
    }
    out.before = a;
    return out;
}

QString whyNotCancellableReading(const QSqlDatabase& db, const journal::Entry& reading)
{
    if (!isReading(reading.kind()) || !reading.account)
        return u"Entri ini bukan bacaan."_s;
    QString error;
    const auto last = lastEntryOf(db, reading.account, &error);
    if (!error.isEmpty())
        return error;
    if (last && last->id != reading.id)
        return u"Bacaan ini tidak boleh dibatalkan kerana akaun ini mempunyai entri selepasnya "
               u"(%1, %2). "
               "Hanya bacaan yang menjadi entri terakhir akaun boleh dibatalkan."_s.arg(
                   last->jenis, shownTime(last->masa));
    QSqlError err;
    const auto now = readAccount(db, reading.account, &err);
    if (err.isValid())
        return storeFailure(err);
    if (!now)
        return u"Akaun bacaan ini tiada lagi."_s;
    if (const QString f = changedSince(*now, reading); !f.isEmpty())
        return u"Akaun ini telah berubah sejak bacaan itu (%1); bacaan tidak boleh dibatalkan."_s
            .arg(f);
    return {};
}

Stored Accounts::correctReading(const Account& shown, const QString& reading, const QString& date,
                                const QString& note, figures::ReadingWay way)
{
    if (auto refused = notAllowed(m_conn, rights::Step::Bacaan))
        return *refused;
    QString why, replaced;
    return reasoned(
        change(
            shown, journal::Kind::PembetulanBacaan, note,
            [&](Account& next, Stored&, QSqlDatabase& db, QSqlError& err) -> figures::Outcome {
                QString error;
                const LastReading last = lastReading(db, next, &error);
                if (!last.why.isEmpty()) {
                    why = last.why;
                    return figures::Refusal{kReasoned, {}};
                }
                replaced = u"Menggantikan %1 %2 bertarikh %3 (entri %4)."_s.arg(
                    last.entry->jenis.toLower(), next.value(u"Bacaan_semasa"),
                    next.value(u"Tarikh_bacaan_semasa"), QString::number(last.entry->id));
                Account a = last.before;
                const QString minimum = minimumWith(statements().minimum, err);
                if (err.isValid())
                    return std::nullopt;
                if (auto r = figures::reading(a, reading, date, minimum, way))
                    return r;
                next = a;
                return std::nullopt;
            },
            {}, {}, [&] { return note.isEmpty() ? replaced : replaced + u" "_s + note; }),
        why);
}

meter::Estimate Accounts::estimateOf(const Account& shown, const QString& date)
{
    m_conn.follow();
    meter::Estimate e;
    QString error;
    const auto a = read(shown.key, &error);
    if (!a) {
        e.why = error.isEmpty() ? u"Akaun ini telah dipadam di tetingkap lain."_s : error;
        return e;
    }
    const QList<journal::Entry> entries =
        journal::entriesOf(m_conn.database(), a->key, {}, {}, &error);
    if (!error.isEmpty()) {
        e.why = error;
        return e;
    }
    const QDate previous = meter::dateFrom(a->value(u"Tarikh_bacaan_semasa")).value_or(QDate());
    return meter::estimate(meter::periods(entries), previous,
                           meter::dateFrom(date).value_or(QDate()));
}

Stored Accounts::estimate(const Account& shown, const QString& date, const QString& note)
{
    if (auto refused = notAllowed(m_conn, rights::Step::Bacaan))
        return *refused;
    QString why;
    meter::Estimate worked;
    return reasoned(
        change(
            shown, journal::Kind::BacaanAnggaran, {},
            [&](Account& next, Stored&, QSqlDatabase& db, QSqlError& err) -> figures::Outcome {
                const auto refuse = [&](const QString& text) {
                    why = text;
                    return figures::Refusal{kReasoned, {}};
                };
                if (auto r = figures::dated(date, u"Tarikh_bacaan_semasa"))
                    return r;
                if (!next.meterLama.isEmpty())
                    return refuse(u"Meter akaun ini baru ditukar: bacaan pertama meter baru mesti "
                                  "bacaan sebenar, bukan anggaran."_s);
                QString error;
                const QList<journal::Entry> entries =
                    journal::entriesOf(db, next.key, {}, {}, &error);
                if (!error.isEmpty())
                    return refuse(error);
                const QDate previous =
                    meter::dateFrom(next.value(u"Tarikh_bacaan_semasa")).value_or(QDate());
                worked = meter::estimate(meter::periods(entries), previous,
                                         meter::dateFrom(date).value_or(QDate()));
                if (!worked.usage)
                    return refuse(worked.why);
                const auto from = money::exact(next.value(u"Bacaan_semasa"));
                if (!from)
                    return figures::Refusal{money::Why::NotANumber, u"Bacaan_dahulu"_s};
                const auto estimated = meter::sum(*from, *worked.usage);
                if (!estimated)
                    return figures::Refusal{money::Why::TooLarge, u"Bacaan_semasa"_s};
                // An estimate after an estimate follows the same real reading.
                const QString real =
                    next.anggaran.isEmpty() ? next.value(u"Bacaan_semasa") : next.anggaran;
                Account a = next;
                const QString minimum = minimumWith(statements().minimum, err);
                if (err.isValid())
                    return std::nullopt;
                if (auto r = figures::reading(a, money::plain(*estimated), date, minimum))
                    return r;
                a.anggaran = real;
                next = a;
                return std::nullopt;
            },
            {}, {},
            [&] {
                return note.isEmpty() ? meter::estimateNote(worked)
                                      : meter::estimateNote(worked) + u" "_s + note;
            }),
        why);
}

Stored Accounts::changeMeter(const Account& shown, const QString& oldLast, const QString& newFirst,
                             const QString& digits)
{
    if (auto refused = notAllowed(m_conn, rights::Step::PeristiwaMeter))
        return *refused;
    QString why, worked;
    return reasoned(
        change(
            shown, journal::Kind::TukarMeter, {},
            [&](Account& next, Stored&, QSqlDatabase&, QSqlError&) -> figures::Outcome {
                const auto refuse = [&](const QString& text) {
                    why = text;
                    return figures::Refusal{kReasoned, {}};
                };
                const auto previous = money::exact(next.value(u"Bacaan_semasa"));
                if (!previous)
                    return figures::Refusal{money::Why::NotANumber, u"Bacaan_dahulu"_s};
                const auto last = money::exact(oldLast);
                if (!last)
                    return refuse(u"Bacaan akhir meter lama bukan nombor."_s);
                const auto first = money::exact(newFirst.trimmed().isEmpty() ? u"0"_s : newFirst);
                if (!first || first->digits < 0)
                    return refuse(u"Bacaan awal meter baru mesti nombor, 0 atau lebih."_s);
                const QString d = digits.trimmed();
                if (!d.isEmpty() && !meter::digitsFrom(d))
                    return refuse(u"Digit meter baru mesti nombor bulat %1 hingga %2."_s
                                      .arg(meter::kDigitsMin)
                                      .arg(meter::kDigitsMax));
                // The old meter's usage since the previous reading; one that passed its largest
                // reading when its digits are known.
                std::optional<money::Exact> used = money::difference(*last, *previous);
                if (used && used->digits < 0) {
                    const auto old = meter::digitsFrom(next.digits);
                    used = old ? meter::rolledOver(*previous, *last, *old) : std::nullopt;
                    if (!used)
                        return refuse(
                            u"Bacaan akhir meter lama %1 lebih kecil daripada bacaan dahulu %2."_s
                                .arg(oldLast.trimmed(), next.value(u"Bacaan_semasa")));
                }
                if (used && !next.meterLama.isEmpty()) // a second meter before a reading
                    if (const auto before = money::exact(next.meterLama))
                        used = meter::sum(*used, *before);
                if (!used)
                    return figures::Refusal{money::Why::TooLarge, u"kegunaan"_s};
                const QString from = next.value(u"Bacaan_semasa");
                next.meterLama = money::plain(*used);
                next.set(u"Bacaan_semasa", money::plain(*first));
                next.digits = d.isEmpty() ? QString() : QString::number(*meter::digitsFrom(d));
                worked =
                    u"Meter lama berakhir pada %1 (kegunaan %2 sejak bacaan %3); meter baru bermula pada %4%5."_s
                        .arg(oldLast.trimmed(), money::plain(*used), from, money::plain(*first),
                             next.digits.isEmpty() ? QString() : u", %1 digit"_s.arg(next.digits));
                return std::nullopt;
            },
            {}, {}, [&] { return worked; }),
        why);
}

Stored Accounts::setDigits(const Account& shown, const QString& digits)
{
    if (auto refused = notAllowed(m_conn, rights::Step::PeristiwaMeter))
        return *refused;
    QString why;
    return reasoned(
        change(shown, journal::Kind::Kemaskini, {},
               [&](Account& next, Stored&, QSqlDatabase&, QSqlError&) -> figures::Outcome {
                   const QString d = digits.trimmed();
                   if (!d.isEmpty() && !meter::digitsFrom(d)) {
                       why =
                           u"Digit meter mesti nombor bulat %1 hingga %2."_s.arg(meter::kDigitsMin)
                               .arg(meter::kDigitsMax);
                       return figures::Refusal{kReasoned, {}};
                   }
                   next.digits = d.isEmpty() ? QString() : QString::number(*meter::digitsFrom(d));
                   return std::nullopt;
               }),
        why);
}

Stored Accounts::cancelReading(qint64 readingEntry, const QString& reason,
                               std::optional<qint64> shownVersion)
{
    if (auto refused = notAllowed(m_conn, rights::Step::Bacaan))
        return *refused;
    Stored out;
    QString refusal;
    bool stale = false;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            Statements& st = statements();
            st.journal.restart();
            const auto reading = entryToTakeBack(db, readingEntry, &refusal);
            if (!reading)
                return false;
            if (reason.trimmed().isEmpty()) {
                refusal = kNoReason;
                return false;
            }
            refusal = whyNotCancellableReading(db, *reading);
            if (!refusal.isEmpty())
                return false;
            QSqlError readErr;
            const auto before = readWith(db, st.read, reading->account, &readErr);
            if (!before) {
                err = readErr.isValid() ? readErr
                                        : failure(u"Akaun ini telah dipadam di tetingkap lain."_s);
                return false;
            }
            if (shownVersion && before->version != *shownVersion) {
                stale = true;
                out.account = *before;
                err = failure(staleText());
                return false;
            }
            Account next = putBack(*before, *reading);
            next.version = before->version + 1;
            if (!writeWith(st.write, next, err))
                return false;
            if (st.kept && !kept::changed(db, placedOf(*before), placedOf(next), err, m_renumbered))
                return false;
            journal::Draft d = journal::accountEntry(journal::Kind::BatalBacaan, next.key,
                                                     rowOf(*before), rowOf(next));
            // The reading now current, and the usage and charge taken back.
            d.bacaan = next.value(u"Bacaan_semasa");
            const auto negate = [](const QString& amount) {
                const auto v = money::stored(amount);
                return v ? money::text(-*v) : QString();
            };
            d.kegunaan = negate(reading->kegunaan);
            d.caj = negate(reading->caj);
            d.catatan = u"Membatalkan %1 %2 (entri %3, %4): %5"_s.arg(
                reading->jenis.toLower(), reading->bacaan, QString::number(reading->id),
                shownTime(reading->masa), reason.trimmed());
            if (!(out.entry = st.journal.append(d, err)))
                return false;
            out.account = next;
            return true;
        },
        &out.error);
    bool done = ok;
    settled(out, done, journal::Kind::BatalBacaan, 0);
    out.status = done ? Stored::Status::Stored
                      : (stale ? Stored::Status::Stale
                               : (!refusal.isEmpty() ? Stored::Status::Refused : out.status));
    if (!refusal.isEmpty())
        out.error = refusal;
    if (stale)
        out.error = staleText();
    if (!done)
        out.entry = 0;
    return out;
}

namespace {

// The note of an account restored: the deletion it comes from, as the list of the deleted
// accounts reads it back ("... (entri <deletion>, turutan <old key>).").
QString restoredNote(const journal::Entry& deletion)
{
    return u"Dipulihkan daripada akaun yang dipadam pada %1 (entri %2, turutan %3)."_s.arg(
        deletion.masa, QString::number(deletion.id), QString::number(deletion.account));
}

} // namespace

Stored Accounts::cancelPayment(qint64 paymentEntry, const QString& reason,
                               std::optional<qint64> shownVersion)
{
    if (auto refused = notAllowed(m_conn, rights::Step::BatalBayaran))
        return *refused;
    Stored out;
    const QString why = reason.trimmed();
    if (why.isEmpty()) {
        out.status = Stored::Status::Refused;
        out.error = kNoReason;
        return out;
    }
    QString refusal;
    bool stale = false;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            Statements& st = statements();
            st.journal.restart();
            const auto payment = entryToTakeBack(db, paymentEntry, &refusal);
            if (!payment)
                return false;
            refusal = journal::whyNotCancellable(db, *payment);
            if (!refusal.isEmpty())
                return false;
            // Never by the user whose login took the payment.
            if (m_conn.hasUser() && !payment->pengguna.isEmpty() &&
                payment->pengguna.compare(m_conn.user(), Qt::CaseInsensitive) == 0) {
                refusal = rights::ownReceiptRefusal();
                return false;
            }
            QSqlError readErr;
            const auto before = readWith(db, st.locked, payment->account, &readErr);
            if (!before) {
                if (readErr.isValid())
                    err = readErr;
                else
                    refusal = u"Akaun bayaran ini tiada lagi."_s;
                return false;
            }
            if (shownVersion && before->version != *shownVersion) {
                stale = true;
                out.account = *before;
                refusal = u"Akaun ini di skrin akaun tidak sama dengan yang disimpan (ia telah "
                          u"diubah di tetingkap lain sejak ia dipaparkan); bayaran tidak "
                          u"dibatalkan."_s;
                return false;
            }
            QString receiptWhy;
            auto receipt = resit::ofEntry(db, payment->id, &receiptWhy);
            if (!receiptWhy.isEmpty()) {
                err = QSqlError(receiptWhy, receiptWhy);
                return false;
            }
            // The fields of the account as the payment found them.
            Account next = *before;
            for (const journal::Change& c : payment->changes())
                if (c.before && bilAir().indexOf(c.field) >= 0)
                    next.set(c.field, *c.before);
            next.version = before->version + 1;
            if (!writeWith(st.write, next, err))
                return false;
            if (st.kept && !kept::changed(db, placedOf(*before), placedOf(next), err, m_renumbered))
                return false;
            journal::Draft d = journal::accountEntry(journal::Kind::BatalBayaran, next.key,
                                                     rowOf(*before), rowOf(next));
            // The amount taken back, as a payment of the opposite sign.
            if (const auto paid = money::stored(payment->bayaran); paid && paid->count() != 0)
                d.bayaran = money::text(-*paid);
            d.catatan = resit::cancellationNote(receipt, why);
            journal::Entry written;
            if (!(out.entry = st.journal.append(d, err, &written)))
                return false;
            if (receipt && !resit::recordCancelled(db, *receipt, written, why, err))
                return false;
            out.receipt = receipt;
            out.account = next;
            return true;
        },
        &out.error);
    bool done = ok;
    settled(out, done, journal::Kind::BatalBayaran, 0);
    if (!done) {
        out.status = stale ? Stored::Status::Stale
                           : (!refusal.isEmpty() ? Stored::Status::Refused : out.status);
        if (!refusal.isEmpty())
            out.error = refusal;
        out.entry = 0;
        out.receipt.reset();
        if (!stale)
            out.account = {};
    } else {
        out.status = Stored::Status::Stored;
    }
    return out;
}

Stored Accounts::restoreDeleted(qint64 deletionEntry)
{
    if (auto refused = notAllowed(m_conn, rights::Step::PulihAkaun))
        return *refused;
    Stored out;
    QString refusal;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QString why;
            const auto gone = journal::entry(db, deletionEntry, &why);
            if (!gone || gone->kind() != journal::Kind::Padam) {
                refusal = why.isEmpty()
                              ? u"Entri %1 bukan entri akaun yang dipadam."_s.arg(deletionEntry)
                              : why;
                return false;
            }
            // Restored already, by this window or another: once only.
            QSqlQuery seen(db);
            seen.prepare(
                u"SELECT masa FROM sejarah WHERE jenis = ? AND catatan LIKE ? ORDER BY id LIMIT 1"_s);
            seen.addBindValue(journal::name(journal::Kind::AkaunBaru));
            seen.addBindValue(u"%(entri "_s + QString::number(deletionEntry) + u",%"_s);
            if (!seen.exec()) {
                err = seen.lastError();
                return false;
            }
            if (seen.next()) {
                refusal = u"Akaun %1 telah pun dipulihkan pada %2."_s.arg(
                    gone->nama, shownTime(seen.value(0).toString()));
                return false;
            }
            seen.finish();
            // The fields of the account as its deletion holds them.
            const Table& t = bilAir();
            journal::Row row;
            for (const journal::Change& c : gone->changes())
                if (t.indexOf(c.field) >= 0 && c.before)
                    row << std::pair{t.fields[t.indexOf(c.field)].name, *c.before};
            QStringList cols, marks;
            for (const auto& [field, text] : row) {
                cols << u"\"%1\""_s.arg(field);
                marks << u"?"_s;
            }
            // After the last account of its block, as a new account goes.
            std::optional<qint64> susunan;
            if (order::kept(db, t)) {
                QString block;
                for (const auto& [field, text] : row)
                    if (field == u"Gerai")
                        block = text;
                const auto at = order::placeInBlock(db, block, 0, err);
                if (!at)
                    return false;
                susunan = at->susunan;
                out.follows = at->after;
                cols << u"\"%1\""_s.arg(order::kColumn);
                marks << u"?"_s;
            }
            QSqlQuery q(db);
            q.prepare(u"INSERT INTO \"%1\" (%2) VALUES (%3)%4"_s.arg(
                t.name, cols.join(u','), marks.join(u','), dialect::returningKey(db)));
            for (const auto& [field, text] : row)
                q.addBindValue(text);
            if (susunan)
                q.addBindValue(*susunan);
            if (!q.exec()) {
                err = q.lastError();
                return false;
            }
            const qint64 key = dialect::insertedKey(q);
            if (kept::available(db)) {
                const auto now = kept::placedOf(db, key, err);
                if (!now || !kept::added(db, *now, err))
                    return false;
            }
            journal::Draft d = journal::accountEntry(journal::Kind::AkaunBaru, key, {}, row);
            d.catatan = restoredNote(*gone);
            if (!(out.entry = journal::append(db, d, err)))
                return false;
            QSqlError readErr;
            const auto stored = readAccount(db, key, &readErr);
            if (!stored) {
                err = readErr.isValid() ? readErr : failure(missingAccount(db, key));
                return false;
            }
            out.account = *stored;
            return true;
        },
        &out.error);
    bool done = ok;
    if (ok) {
        settled(out, done, journal::Kind::AkaunBaru, 0);
    } else {
        // Told as the connection tells it: the outcome of a restore not known is a change's.
        out.storeId = m_conn.storeId();
        out.status = m_conn.outcome() == Connection::Outcome::Unknown ? Stored::Status::Unknown
                                                                      : Stored::Status::Failed;
    }
    if (!refusal.isEmpty()) {
        out.status = Stored::Status::Refused;
        out.error = refusal;
    }
    out.status = done ? Stored::Status::Stored : out.status;
    if (!done) {
        out.entry = 0;
        out.follows = -1;
        out.account = {};
    }
    return out;
}

} // namespace kelumbar::store

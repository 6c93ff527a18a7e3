#include "store/journal/journal.h"

#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/engine/sqlite_statement.h"
#include "store/figures/money.h"
#include "store/figures/numbers.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "store/schema/versions.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <QVariant>
#include <array>
#include <limits>
#include <sodium.h>

using namespace Qt::StringLiterals;

namespace kelumbar::store::journal {

namespace {

// The columns in the order of the chain's content; rantai last, outside it.
const QStringList& columns()
{
    static const QStringList cols{u"id"_s,        u"masa"_s,   u"turutan"_s, u"No"_s,
                                  u"Gerai"_s,     u"Nama"_s,   u"jenis"_s,   u"bacaan"_s,
                                  u"kegunaan"_s,  u"caj"_s,    u"bayaran"_s, u"baki"_s,
                                  u"perubahan"_s, u"catatan"_s};
    return cols;
}
constexpr int kContentColumns = 14;

QString value(const Row& row, QStringView field)
{
    for (const auto& [name, text] : row)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return text;
    return {};
}

bool has(const Row& row, QStringView field)
{
    for (const auto& [name, text] : row)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString changesJson(const QList<Change>& changes)
{
    QJsonObject o;
    for (const Change& c : changes)
        o.insert(c.field, QJsonArray{c.before ? QJsonValue(*c.before) : QJsonValue(),
                                     c.after ? QJsonValue(*c.after) : QJsonValue()});
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// SHA-256 of the previous chain value followed by the content: each field as its length in
// bytes, a colon and its UTF-8 bytes, so that no two entries share a content.
class Hasher
{
public:
    explicit Hasher(QByteArrayView previous)
    {
        crypto_hash_sha256_init(&m_state);
        crypto_hash_sha256_update(&m_state, reinterpret_cast<const unsigned char*>(previous.data()),
                                  size_t(previous.size()));
    }
    void field(QByteArrayView bytes)
    {
        char head[24];
        const int n =
            std::snprintf(head, sizeof head, "%lld:", static_cast<long long>(bytes.size()));
        crypto_hash_sha256_update(&m_state, reinterpret_cast<const unsigned char*>(head),
                                  size_t(n));
        crypto_hash_sha256_update(&m_state, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  size_t(bytes.size()));
    }
    QByteArray hex()
    {
        unsigned char out[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&m_state, out);
        return QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex();
    }

private:
    crypto_hash_sha256_state m_state;
};

QStringList contentOf(const Entry& e)
{
    QStringList out{QString::number(e.id),
                    e.masa,
                    e.account ? QString::number(e.account) : QString(),
                    e.no,
                    e.gerai,
                    e.nama,
                    e.jenis,
                    e.bacaan,
                    e.kegunaan,
                    e.caj,
                    e.bayaran,
                    e.baki,
                    e.perubahan,
                    e.catatan};
    // The counter is part of an entry that names one; an entry of the file, which names none, is
    // chained as before the counters were kept. An entry that names its user has the counter
    // (empty or not) and the user after it; one that names none is chained as before the users
    // were kept.
    if (!e.pengguna.isEmpty())
        out << e.kaunter << e.pengguna;
    else if (!e.kaunter.isEmpty())
        out << e.kaunter;
    return out;
}

Entry fromQuery(const QSqlQuery& q)
{
    Entry e;
    e.id = q.value(0).toLongLong();
    e.masa = q.value(1).toString();
    e.account = q.value(2).toLongLong();
    e.no = q.value(3).toString();
    e.gerai = q.value(4).toString();
    e.nama = q.value(5).toString();
    e.jenis = q.value(6).toString();
    e.bacaan = q.value(7).toString();
    e.kegunaan = q.value(8).toString();
    e.caj = q.value(9).toString();
    e.bayaran = q.value(10).toString();
    e.baki = q.value(11).toString();
    e.perubahan = q.value(12).toString();
    e.catatan = q.value(13).toString();
    e.rantai = q.value(14).toString();
    if (q.record().count() > 15)
        e.kaunter = q.value(15).toString();
    if (q.record().count() > 16)
        e.pengguna = q.value(16).toString();
    return e;
}

QString selectList(const QSqlDatabase& db)
{
    QStringList cols;
    for (const QString& c : columns())
        cols << u"\"%1\""_s.arg(c);
    cols << u"rantai"_s;
    if (hasCounter(db))
        cols << u"kaunter"_s;
    if (hasUsers(db))
        cols << u"pengguna"_s;
    return cols.join(u',');
}

QList<Entry> readAll(QSqlQuery& q, QString* error)
{
    QList<Entry> out;
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return out;
    }
    while (q.next())
        out << fromQuery(q);
    return out;
}

} // namespace

bool hasCounter(const QSqlDatabase& db)
{
    return versionOf(db) >= counterVersion();
}

std::optional<QList<Entry>> entriesOfStore(const QSqlDatabase& db, const QString& id,
                                           QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(
            u"SELECT %1 FROM sejarah WHERE simpanan = ? ORDER BY id"_s.arg(selectList(db)))) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    q.addBindValue(id);
    QString why;
    QList<Entry> out = readAll(q, &why);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    return out;
}

QString chain(const QString& previous, const Entry& entry)
{
    Hasher h(previous.toUtf8());
    for (const QString& f : contentOf(entry))
        h.field(f.toUtf8());
    return QString::fromLatin1(h.hex());
}

Writer::Writer(const QSqlDatabase& db) : m_db(db), m_head(db), m_insert(db) {}

bool Writer::start(QSqlError& err)
{
    if (!m_prepared) {
        m_server = dialect::onServer(m_db);
        const int version = versionOf(m_db);
        m_withCounter = version >= counterVersion();
        m_withStoreId = version >= storeIdVersion();
        m_withUser = version >= usersVersion();
        m_kaunter = counterOf(m_db);
        const int columns = kContentColumns + 1 + (m_withCounter ? 1 : 0) + (m_withUser ? 1 : 0) +
                            (m_withStoreId ? 1 : 0);
        QStringList marks;
        for (int i = 0; i < columns; ++i)
            marks << u"?"_s;
        // The file's key counter remembers every key given; the server's head row is the journal's
        // end, taken here until the transaction ends (when the transaction did not take it at its
        // start), with the server's time as the head was taken: the entries' times follow their
        // keys.
        m_headed = m_server && m_withCounter;
        m_prepared =
            m_head.prepare(
                m_headed
                    ? u"SELECT id, rantai, floor(extract(epoch FROM clock_timestamp()))::bigint "
                      "FROM sejarah_kepala WHERE satu = 1 FOR UPDATE"_s
                : m_server
                    ? u"SELECT COALESCE(MAX(id), 0), (SELECT rantai FROM sejarah ORDER BY id DESC "
                      "LIMIT 1), floor(extract(epoch FROM clock_timestamp()))::bigint FROM sejarah"_s
                    : u"SELECT (SELECT seq FROM sqlite_sequence WHERE name = 'sejarah'), "
                      "(SELECT rantai FROM sejarah ORDER BY id DESC LIMIT 1)"_s) &&
            m_insert.prepare(u"INSERT INTO sejarah (%1%2) VALUES (%3)"_s.arg(
                selectList(m_db), m_withStoreId ? u",simpanan"_s : QString(), marks.join(u',')));
        if (!m_prepared) {
            err = m_head.lastError().isValid() ? m_head.lastError() : m_insert.lastError();
            return false;
        }
    }
    // The writer holds the database: the next key and the last chain value cannot move.
    if (!m_head.exec() || !m_head.next()) {
        err = m_head.lastError().isValid()
                  ? m_head.lastError()
                  : store::refusal(u"Hujung sejarah tidak dapat dibaca."_s);
        return false;
    }
    m_next = m_head.value(0).toLongLong() + 1;
    m_previous = m_head.value(1).toString();
    // On a server every counter's entries take the server's time, unless a clock was set.
    m_time = m_server && !clockIsSet()
                 ? QDateTime::fromSecsSinceEpoch(m_head.value(2).toLongLong()).toLocalTime()
                 : QDateTime();
    m_head.finish();
    m_started = true;
    return true;
}

qint64 Writer::append(const Draft& d, QSqlError& err, Entry* written)
{
    if (!m_started && !start(err))
        return 0;
    Entry e;
    e.id = m_next;
    e.masa = isoTime(d.masa.isValid() ? d.masa : (m_time.isValid() ? m_time : now()));
    e.account = d.account;
    e.no = d.no;
    e.gerai = d.gerai;
    e.nama = d.nama;
    e.jenis = name(d.kind);
    e.bacaan = d.bacaan;
    e.kegunaan = d.kegunaan;
    e.caj = d.caj;
    e.bayaran = d.bayaran;
    e.baki = d.baki;
    e.perubahan = changesJson(d.changes);
    e.catatan = d.catatan;
    if (m_withCounter)
        e.kaunter = m_kaunter;
    if (m_withUser)
        e.pengguna = d.pengguna.isEmpty() ? storeUserOf(m_db) : d.pengguna;
    e.rantai = chain(m_previous, e);

    const QStringList content = contentOf(e);
    m_insert.bindValue(0, e.id);
    m_insert.bindValue(1, e.masa);
    m_insert.bindValue(2,
                       e.account ? QVariant(e.account) : QVariant(QMetaType::fromType<qint64>()));
    for (int i = 3; i < kContentColumns; ++i)
        m_insert.bindValue(i, content[i]);
    m_insert.bindValue(kContentColumns, e.rantai);
    if (m_withCounter)
        m_insert.bindValue(kContentColumns + 1, e.kaunter);
    if (m_withUser)
        m_insert.bindValue(kContentColumns + 2, e.pengguna.isEmpty()
                                                    ? QVariant(QMetaType::fromType<QString>())
                                                    : QVariant(e.pengguna));
    QString store;
    if (m_withStoreId) {
        store = storeIdOf(m_db);
        m_insert.bindValue(kContentColumns + 1 + (m_withCounter ? 1 : 0) + (m_withUser ? 1 : 0),
                           store.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                           : QVariant(store));
    }
    if (!m_insert.exec()) {
        err = m_insert.lastError();
        return 0;
    }
    if (!store.isEmpty())
        storeEntryWritten(m_db, store);
    m_previous = e.rantai;
    if (written)
        *written = e;
    return m_next++;
}

qint64 append(QSqlDatabase& db, const Draft& d, QSqlError& err)
{
    return Writer(db).append(d, err);
}

Draft accountEntry(Kind kind, qint64 account, const Row& before, const Row& after)
{
    Draft d;
    d.kind = kind;
    d.account = account;
    const Row& now = after.isEmpty() ? before : after;
    d.no = value(now, u"No");
    d.gerai = value(now, u"Gerai");
    d.nama = value(now, u"Nama");
    for (const auto& [field, text] : after) {
        if (!has(before, field))
            d.changes << Change{field, std::nullopt, text};
        else if (value(before, field) != text)
            d.changes << Change{field, value(before, field), text};
    }
    for (const auto& [field, text] : before)
        if (!has(after, field))
            d.changes << Change{field, text, std::nullopt};

    auto money = [&](QStringView field) { return numbers::moneyOrSame(value(now, field)); };
    d.baki = money(u"Jumlah_perlu_bayar");
    switch (kind) {
    case Kind::BakiAwal:
    case Kind::AkaunBaru:
    case Kind::BacaanBaru:
    case Kind::PembetulanBacaan:
    case Kind::BacaanAnggaran:
        d.bacaan = value(now, u"Bacaan_semasa");
        d.kegunaan = money(u"kegunaan");
        d.caj = money(u"Bil_semasa");
        break;
    case Kind::BilTetap:
    case Kind::UbahHarga:
        d.caj = money(u"Bil_semasa");
        break;
    case Kind::Bayaran:
        d.bayaran = money(u"BTRM");
        break;
    case Kind::TukarMeter:
        d.bacaan = value(now, u"Bacaan_semasa");
        break;
    default:
        break;
    }
    return d;
}

QList<Draft> hargaEntries(const Row& before, const Row& after)
{
    Draft minimum, settings;
    minimum.kind = Kind::CajMinimum;
    settings.kind = Kind::Tetapan;
    for (const auto& [field, text] : after) {
        const QString old = value(before, field);
        if (has(before, field) && old == text)
            continue;
        Change c{field, has(before, field) ? std::optional(old) : std::nullopt, text};
        (field.compare(u"kadar_tetap", Qt::CaseInsensitive) == 0 ? minimum : settings).changes << c;
    }
    QList<Draft> out;
    for (const Draft* d : {&minimum, &settings})
        if (!d->changes.isEmpty())
            out << *d;
    return out;
}

QList<Entry> entriesOf(const QSqlDatabase& db, qint64 account, const QDate& from, const QDate& to,
                       QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The system values' entries have no account.
    QString sql = u"SELECT %1 FROM sejarah WHERE %2"_s.arg(
        selectList(db), account ? u"turutan = ?"_s : u"turutan IS NULL"_s);
    if (from.isValid())
        sql += u" AND substr(masa, 1, 10) >= ?"_s;
    if (to.isValid())
        sql += u" AND substr(masa, 1, 10) <= ?"_s;
    q.prepare(sql + u" ORDER BY id"_s);
    if (account)
        q.addBindValue(account);
    if (from.isValid())
        q.addBindValue(from.toString(Qt::ISODate));
    if (to.isValid())
        q.addBindValue(to.toString(Qt::ISODate));
    return readAll(q, error);
}

std::optional<Entry> entry(const QSqlDatabase& db, qint64 id, QString* error)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT %1 FROM sejarah WHERE id = ?"_s.arg(selectList(db)));
    q.addBindValue(id);
    const QList<Entry> found = readAll(q, error);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QList<Entry> deletions(const QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT %1 FROM sejarah WHERE id IN (SELECT MAX(id) FROM sejarah WHERE jenis = ? "
              "GROUP BY turutan) ORDER BY id"_s.arg(selectList(db)));
    q.addBindValue(name(Kind::Padam));
    return readAll(q, error);
}

namespace {

// The walk of the chain on a server: the same hashes over the texts as the server holds them.
Check verifyOnServer(const QSqlDatabase& db, QString* error)
{
    Check result;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool withCounter = hasCounter(db);
    const bool withUser = hasUsers(db);
    if (!q.exec(u"SELECT %1 FROM sejarah ORDER BY id"_s.arg(selectList(db)))) {
        if (error)
            *error = storeFailure(q.lastError());
        result.whole = false;
        return result;
    }
    QByteArray previous;
    qint64 lastId = 0;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        ++result.entries;
        if (id != lastId + 1) {
            result = {false, result.entries, lastId + 1,
                      u"Entri %1 tiada: entri telah dibuang daripada sejarah."_s.arg(lastId + 1)};
            return result;
        }
        Hasher hash(previous);
        // A null (an entry of no account) is chained as an empty field, as it was written; the
        // driver's null of a number reads as "0".
        for (int c = 0; c < kContentColumns; ++c)
            hash.field(q.isNull(c) ? QByteArray() : q.value(c).toString().toUtf8());
        const QString user = withUser ? q.value(kContentColumns + 2).toString() : QString();
        if (!user.isEmpty()) {
            hash.field(q.value(kContentColumns + 1).toString().toUtf8());
            hash.field(user.toUtf8());
        } else if (withCounter && !q.value(kContentColumns + 1).toString().isEmpty()) {
            hash.field(q.value(kContentColumns + 1).toString().toUtf8());
        }
        const QByteArray expected = hash.hex();
        if (q.value(kContentColumns).toString().toLatin1() != expected) {
            result = {
                false, result.entries, id,
                u"Entri %1 tidak sepadan dengan rantaian: entri ini atau yang sebelumnya telah "
                "diubah atau disisipkan."_s.arg(id)};
            return result;
        }
        previous = expected;
        lastId = id;
    }
    // Entries taken off the end leave a whole chain: the head row still names the last.
    QSqlQuery head(db);
    if (withCounter && head.exec(u"SELECT id FROM sejarah_kepala WHERE satu = 1"_s) &&
        head.next() && head.value(0).toLongLong() > lastId)
        result = {false, result.entries, lastId + 1,
                  u"Entri %1 dan selepasnya tiada: entri telah dibuang daripada sejarah."_s.arg(
                      lastId + 1)};
    return result;
}

} // namespace

Check verify(const QSqlDatabase& db, QString* error)
{
    if (dialect::onServer(db))
        return verifyOnServer(db, error);
    Check result;
    const bool withCounter = hasCounter(db);
    const bool withUser = hasUsers(db);
    // Straight from SQLite, on the bytes as stored: one pass, nothing copied.
    sqlite::Statement st(db, u"SELECT %1 FROM sejarah ORDER BY id"_s.arg(selectList(db)).toUtf8());
    QByteArray previous;
    qint64 lastId = 0;
    while (st.next()) {
        const qint64 id = st.int64(0);
        ++result.entries;
        if (id != lastId + 1) {
            result = {false, result.entries, lastId + 1,
                      u"Entri %1 tiada: entri telah dibuang daripada sejarah."_s.arg(lastId + 1)};
            break;
        }
        Hasher hash(previous);
        for (int c = 0; c < kContentColumns; ++c)
            hash.field(st.bytes(c));
        if (withUser && !st.bytes(kContentColumns + 2).isEmpty()) {
            hash.field(st.bytes(kContentColumns + 1));
            hash.field(st.bytes(kContentColumns + 2));
        } else if (withCounter && !st.bytes(kContentColumns + 1).isEmpty()) {
            hash.field(st.bytes(kContentColumns + 1));
        }
        const QByteArray expected = hash.hex();
        if (st.bytes(kContentColumns) != expected) {
            result = {
                false, result.entries, id,
                u"Entri %1 tidak sepadan dengan rantaian: entri ini atau yang sebelumnya telah "
                "diubah atau disisipkan."_s.arg(id)};
            break;
        }
        previous = expected;
        lastId = id;
    }
    const bool failed = !st.ok();
    if (failed && error)
        *error = st.message();
    if (failed) {
        result.whole = false;
        return result;
    }
    if (result.whole) {
        // Entries taken off the end leave a whole chain: the key counter still remembers them.
        QSqlQuery q(db);
        if (q.exec(u"SELECT seq FROM sqlite_sequence WHERE name = 'sejarah'"_s) && q.next() &&
            q.value(0).toLongLong() > lastId)
            result = {false, result.entries, lastId + 1,
                      u"Entri %1 dan selepasnya tiada: entri telah dibuang daripada sejarah."_s.arg(
                          lastId + 1)};
    }
    return result;
}

AccountsCheck verifyAccounts(const QSqlDatabase& db, QString* error)
{
    AccountsCheck out;
    const Table& t = bilAir();
    QSqlQuery entries(db), rows(db);
    // The two are read side by side: a server's connection streams only one at a time.
    entries.setForwardOnly(!dialect::onServer(db));
    rows.setForwardOnly(!dialect::onServer(db));
    QStringList cols;
    for (const Field& f : t.fields)
        cols << u"\"%1\""_s.arg(f.name);
    if (!entries.exec(
            u"SELECT turutan, jenis, perubahan, id FROM sejarah WHERE turutan IS NOT NULL ORDER BY turutan, id"_s) ||
        !rows.exec(u"SELECT turutan, %1 FROM bil_air ORDER BY turutan"_s.arg(cols.join(u',')))) {
        if (error)
            *error =
                (entries.lastError().isValid() ? entries.lastError() : rows.lastError()).text();
        return out;
    }
    const int n = int(t.fields.size());
    const auto differs = [&](const QString& what) {
        ++out.differ;
        if (out.first.size() < 5)
            out.first << what;
    };
    // One account's state as its entries leave it: the fields, or deleted.
    struct State
    {
        QList<std::optional<QString>> fields;
        bool deleted = false;
        qint64 last = 0;
    };
    bool haveEntry = entries.next(), haveRow = rows.next();
    while (haveEntry || haveRow) {
        const qint64 e =
            haveEntry ? entries.value(0).toLongLong() : std::numeric_limits<qint64>::max();
        const qint64 r = haveRow ? rows.value(0).toLongLong() : std::numeric_limits<qint64>::max();
        const qint64 key = std::min(e, r);
        State state{QList<std::optional<QString>>(n), false, 0};
        bool seen = false;
        while (haveEntry && entries.value(0).toLongLong() == key) {
            seen = true;
            state.last = entries.value(3).toLongLong();
            const QString jenis = entries.value(1).toString();
            state.deleted = jenis == name(Kind::Padam);
            Entry probe;
            probe.perubahan = entries.value(2).toString();
            for (const Change& c : probe.changes()) {
                const int i = t.indexOf(c.field);
                if (i >= 0)
                    state.fields[i] = c.after;
            }
            haveEntry = entries.next();
        }
        const bool stored = haveRow && rows.value(0).toLongLong() == key;
        if (stored) {
            ++out.accounts;
            const QString who = u"Akaun turutan %1 (%2, %3 %4)"_s.arg(key).arg(
                rows.value(1).toString(), rows.value(3).toString(), rows.value(2).toString());
            if (!seen) {
                differs(u"%1 tiada dalam sejarah."_s.arg(who));
            } else if (state.deleted) {
                differs(u"%1 masih ada, tetapi sejarah mengatakan ia telah dipadam (entri %2)."_s
                            .arg(who)
                            .arg(state.last));
            } else {
                for (int i = 0; i < n; ++i) {
                    const QString now =
                        rows.value(i + 1).isNull() ? QString() : rows.value(i + 1).toString();
                    if (state.fields[i] && *state.fields[i] != now) {
                        differs(
                            u"%1: %2 ialah \"%3\" tetapi sejarah (hingga entri %4) mengatakan \"%5\"."_s
                                .arg(who, t.fields[i].name, now, QString::number(state.last),
                                     *state.fields[i]));
                        break;
                    }
                }
            }
            haveRow = rows.next();
        } else if (seen && !state.deleted) {
            differs(
                u"Akaun turutan %1 tiada lagi, tetapi tiada entri pemadamannya dalam sejarah (entri terakhir %2)."_s
                    .arg(key)
                    .arg(state.last));
        }
    }
    return out;
}

bool holds(const QSqlDatabase& db, qint64 id, const QString& chain, QString* error)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT rantai FROM sejarah WHERE id = ?"_s);
    q.addBindValue(id);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    const QString wanted = chain.trimmed().toLower();
    return q.next() && !wanted.isEmpty() && q.value(0).toString().startsWith(wanted);
}

namespace {

// The account's fields as bil_air holds them now; empty when it has no such row.
Row storedRow(const QSqlDatabase& db, qint64 account, QSqlError& err)
{
    const Table& t = bilAir();
    QStringList cols;
    for (const Field& f : t.fields)
        cols << u"\"%1\""_s.arg(f.name);
    QSqlQuery q(db);
    q.prepare(u"SELECT %1 FROM \"%2\" WHERE \"%3\" = ?"_s.arg(cols.join(u','), t.name, kKey));
    q.addBindValue(account);
    Row row;
    if (!q.exec()) {
        err = q.lastError();
        return row;
    }
    if (q.next())
        for (int i = 0; i < t.fields.size(); ++i)
            row << std::pair{t.fields[i].name, q.value(i).toString()};
    return row;
}

// The last entry that changed the account: a notice sent changes none of its fields.
std::optional<Entry> lastEntryOf(const QSqlDatabase& db, qint64 account, QString* error)
{
    QSqlQuery q(db);
    q.prepare(
        u"SELECT %1 FROM sejarah WHERE turutan = ? AND jenis NOT IN (?, ?) ORDER BY id DESC LIMIT 1"_s
            .arg(selectList(db)));
    q.addBindValue(account);
    q.addBindValue(name(Kind::NotisPeringatan));
    q.addBindValue(name(Kind::NotisPemotongan));
    const QList<Entry> found = readAll(q, error);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QString shown(const QString& masa)
{
    const QDateTime t = QDateTime::fromString(masa, Qt::ISODate);
    return t.isValid() ? t.toString(u"dd/MM/yyyy HH:mm"_s) : masa;
}

} // namespace

QString whyNotCancellable(const QSqlDatabase& db, const Entry& payment)
{
    if (payment.kind() != Kind::Bayaran || !payment.account)
        return u"Entri ini bukan bayaran."_s;
    QString error;
    const auto last = lastEntryOf(db, payment.account, &error);
    if (!error.isEmpty())
        return error;
    if (last && last->id != payment.id)
        return u"Bayaran ini tidak boleh dibatalkan kerana akaun ini mempunyai entri selepasnya "
               u"(%1, %2). "
               "Hanya bayaran yang menjadi entri terakhir akaun boleh dibatalkan."_s.arg(
                   last->jenis, shown(last->masa));
    QSqlError err;
    const Row now = storedRow(db, payment.account, err);
    if (err.isValid())
        return storeFailure(err);
    if (now.isEmpty())
        return u"Akaun bayaran ini tiada lagi."_s;
    for (const Change& c : payment.changes())
        if (c.after && has(now, c.field) && value(now, c.field) != *c.after)
            return u"Akaun ini telah berubah sejak bayaran itu (%1); bayaran tidak boleh dibatalkan."_s
                .arg(c.field);
    return {};
}

} // namespace kelumbar::store::journal

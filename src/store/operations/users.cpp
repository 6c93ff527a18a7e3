#include "store/operations/users.h"

#include "store/engine/dialect.h"
#include "store/engine/link.h"
#include "store/journal/journal.h"
#include "store/operations/password.h"
#include "store/schema/connection.h"
#include "store/schema/versions.h"

#include <QSqlQuery>
#include <QVariant>
#include <functional>

using namespace Qt::StringLiterals;

namespace kelumbar::store::users {

namespace {

const QString kColumns =
    u"id, nama_pengguna, nama_penuh, peranan, kata_laluan, aktif, tukar_kata_laluan, "
    "kata_laluan_diubah, log_masuk_akhir, salah_berturut, dikunci_hingga"_s;

struct Row
{
    User user;
    QString hash;
};

bool readRows(const QSqlDatabase& db, QList<Row>* out, QSqlError& err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT %1 FROM pengguna ORDER BY id"_s.arg(kColumns))) {
        err = q.lastError();
        return false;
    }
    while (q.next()) {
        Row r;
        r.user.id = q.value(0).toLongLong();
        r.user.name = q.value(1).toString();
        r.user.fullName = q.value(2).toString();
        r.user.roles = rights::rolesOf(q.value(3).toString()).value_or(QList<rights::Role>{});
        r.hash = q.value(4).toString();
        r.user.active = q.value(5).toInt() != 0;
        r.user.mustChange = q.value(6).toInt() != 0;
        r.user.passwordChanged = q.value(7).toString();
        r.user.lastLogin = q.value(8).toString();
        r.user.wrongTries = q.value(9).toInt();
        r.user.lockedUntil = q.value(10).toString();
        *out << r;
    }
    return true;
}

const Row* named(const QList<Row>& rows, const QString& name)
{
    const QString wanted = name.trimmed();
    for (const Row& r : rows)
        if (r.user.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

bool isActivePentadbir(const User& u)
{
    return u.active && u.roles.contains(rights::Role::Pentadbir);
}

// Whether another user than `id` is an active Pentadbir.
bool anotherPentadbir(const QList<Row>& rows, qint64 id)
{
    for (const Row& r : rows)
        if (r.user.id != id && isActivePentadbir(r.user))
            return true;
    return false;
}

QString flag(bool b)
{
    return b ? u"1"_s : u"0"_s;
}

// The fields of a user the journal shows; never the password.
journal::Row shown(const User& u)
{
    return {{u"nama_pengguna"_s, u.name},
            {u"nama_penuh"_s, u.fullName},
            {u"peranan"_s, rights::keptText(u.roles)},
            {u"aktif"_s, flag(u.active)},
            {u"tukar_kata_laluan"_s, flag(u.mustChange)}};
}

journal::Draft entryOf(journal::Kind kind, const User* before, const User& after)
{
    journal::Draft d;
    d.kind = kind;
    d.nama = after.name;
    const journal::Row now = shown(after);
    const journal::Row was = before ? shown(*before) : journal::Row{};
    for (int i = 0; i < now.size(); ++i) {
        if (!before)
            d.changes << journal::Change{now[i].first, std::nullopt, now[i].second};
        else if (was[i].second != now[i].second)
            d.changes << journal::Change{now[i].first, was[i].second, now[i].second};
    }
    return d;
}

QString noUser(const QString& name)
{
    return u"Pengguna \"%1\" tiada."_s.arg(name.trimmed());
}

QString checkPasswords(const QString& password, const QString& again)
{
    if (password.isEmpty())
        return u"Kata laluan tidak boleh kosong."_s;
    if (password != again)
        return u"Kedua-dua kata laluan tidak sama. Sila cuba lagi."_s;
    return {};
}

// An empty text, never NULL: the full name is "" when none.
QString notNull(const QString& s)
{
    return s.isNull() ? u""_s : s;
}

bool update(QSqlDatabase& db, const User& u, const QString* hash, QSqlError& err)
{
    QSqlQuery q(db);
    q.prepare(u"UPDATE pengguna SET nama_pengguna = ?, nama_penuh = ?, peranan = ?, aktif = ?, "
              "tukar_kata_laluan = ?, kata_laluan_diubah = ?, log_masuk_akhir = ?, "
              "salah_berturut = ?, dikunci_hingga = ?%1 WHERE id = ?"_s.arg(
                  hash ? u", kata_laluan = ?"_s : QString()));
    const auto orNull = [](const QString& s) {
        return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
    };
    q.addBindValue(u.name);
    q.addBindValue(notNull(u.fullName));
    q.addBindValue(rights::keptText(u.roles));
    q.addBindValue(u.active ? 1 : 0);
    q.addBindValue(u.mustChange ? 1 : 0);
    q.addBindValue(orNull(u.passwordChanged));
    q.addBindValue(orNull(u.lastLogin));
    q.addBindValue(u.wrongTries);
    q.addBindValue(orNull(u.lockedUntil));
    if (hash)
        q.addBindValue(*hash);
    q.addBindValue(u.id);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    return true;
}

// One store of the users: `work` reads the rows, refuses (with why) or writes and journals.
using Work = std::function<bool(QSqlDatabase& db, const QList<Row>& rows, Done& out,
                                QString& refusal, QSqlError& err)>;

Done store(Connection& conn, bool byPentadbir, const Work& work)
{
    Done out;
    if (byPentadbir) {
        out.error = rights::refused(conn, rights::Step::Pengguna);
        if (!out.error.isEmpty())
            return out;
    }
    QString refusal;
    const bool ok = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            refusal.clear();
            out.entry = 0;
            QList<Row> rows;
            if (!readRows(db, &rows, err))
                return false;
            if (!work(db, rows, out, refusal, err))
                return false;
            return refusal.isEmpty();
        },
        &out.error);
    out.ok = ok;
    if (!refusal.isEmpty())
        out.error = refusal;
    if (!ok)
        out.entry = 0;
    return out;
}

QString nameRefusal(const QList<Row>& rows, const QString& name, qint64 self)
{
    if (name.trimmed().isEmpty())
        return u"Nama pengguna tidak boleh kosong."_s;
    if (const Row* other = named(rows, name); other && other->user.id != self)
        return u"Nama pengguna \"%1\" sudah ada."_s.arg(other->user.name);
    return {};
}

QString rolesRefusal(const QList<rights::Role>& roles)
{
    return roles.isEmpty() ? u"Pengguna mesti mempunyai sekurang-kurangnya satu peranan."_s
                           : QString();
}

} // namespace

QString wrongText()
{
    return u"Nama pengguna atau kata laluan salah."_s;
}

QString lockedText()
{
    return u"Pengguna ini dikunci selama %1 minit."_s.arg(kLockMinutes);
}

QString inactiveText()
{
    return u"Pengguna ini tidak aktif."_s;
}

QString lastPentadbirText()
{
    return u"Pengguna ini ialah Pentadbir aktif yang terakhir: ia tidak boleh dijadikan tidak "
           "aktif atau kehilangan peranan Pentadbir."_s;
}

std::optional<QList<User>> list(Connection& conn, QString* error)
{
    QList<Row> rows;
    QSqlError err;
    if (!readRows(conn.database(), &rows, err)) {
        if (error)
            *error = storeFailure(err);
        return std::nullopt;
    }
    QList<User> out;
    for (const Row& r : rows)
        out << r.user;
    return out;
}

std::optional<User> find(Connection& conn, const QString& name, QString* error)
{
    QList<Row> rows;
    QSqlError err;
    if (!readRows(conn.database(), &rows, err)) {
        if (error)
            *error = storeFailure(err);
        return std::nullopt;
    }
    if (const Row* r = named(rows, name))
        return r->user;
    return std::nullopt;
}

Done add(Connection& conn, const QString& name, const QString& fullName,
         const QList<rights::Role>& roles, const QString& password, const QString& again)
{
    return store(
        conn, true,
        [&](QSqlDatabase& db, const QList<Row>& rows, Done& out, QString& refusal, QSqlError& err) {
            refusal = nameRefusal(rows, name, 0);
            if (refusal.isEmpty())
                refusal = rolesRefusal(roles);
            if (refusal.isEmpty())
                refusal = checkPasswords(password, again);
            if (!refusal.isEmpty())
                return true;
            const QString hash = hashPassword(password);
            if (hash.isEmpty()) {
                refusal = u"Kata laluan tidak dapat disulitkan."_s;
                return true;
            }
            User u;
            u.name = name.trimmed();
            u.fullName = fullName.trimmed();
            u.roles = rights::rolesOf(rights::keptText(roles)).value_or(roles);
            u.passwordChanged = journal::isoTime(journal::now());
            QSqlQuery q(db);
            q.prepare(u"INSERT INTO pengguna (nama_pengguna, nama_penuh, peranan, "
                      "kata_laluan, kata_laluan_diubah) VALUES (?, ?, ?, ?, ?)%1"_s.arg(
                          dialect::onServer(db) ? u" RETURNING id"_s : QString()));
            q.addBindValue(u.name);
            q.addBindValue(notNull(u.fullName));
            q.addBindValue(rights::keptText(u.roles));
            q.addBindValue(hash);
            q.addBindValue(u.passwordChanged);
            if (!q.exec()) {
                err = q.lastError();
                return false;
            }
            u.id = dialect::insertedKey(q);
            out.user = u;
            out.entry = journal::append(db, entryOf(journal::Kind::PenggunaBaru, nullptr, u), err);
            return out.entry != 0;
        });
}

Done edit(Connection& conn, const QString& name, const QString& newName, const QString& fullName,
          const QList<rights::Role>& roles)
{
    return store(
        conn, true,
        [&](QSqlDatabase& db, const QList<Row>& rows, Done& out, QString& refusal, QSqlError& err) {
            const Row* r = named(rows, name);
            if (!r) {
                refusal = noUser(name);
                return true;
            }
            refusal = nameRefusal(rows, newName, r->user.id);
            if (refusal.isEmpty())
                refusal = rolesRefusal(roles);
            if (refusal.isEmpty() && isActivePentadbir(r->user) &&
                !roles.contains(rights::Role::Pentadbir) && !anotherPentadbir(rows, r->user.id))
                refusal = lastPentadbirText();
            if (!refusal.isEmpty())
                return true;
            User u = r->user;
            u.name = newName.trimmed();
            u.fullName = fullName.trimmed();
            u.roles = rights::rolesOf(rights::keptText(roles)).value_or(roles);
            const journal::Draft d = entryOf(journal::Kind::UbahPengguna, &r->user, u);
            out.user = u;
            if (d.changes.isEmpty())
                return true; // nothing changed: nothing to store
            if (!update(db, u, nullptr, err))
                return false;
            out.entry = journal::append(db, d, err);
            return out.entry != 0;
        });
}

namespace {

Done passwordStore(Connection& conn, const QString& name, const std::optional<QString>& old,
                   const QString& password, const QString& again)
{
    return store(
        conn, !old,
        [&](QSqlDatabase& db, const QList<Row>& rows, Done& out, QString& refusal, QSqlError& err) {
            const Row* r = named(rows, name);
            if (!r) {
                refusal = noUser(name);
                return true;
            }
            if (old && !checkPassword(*old, r->hash)) {
                refusal = u"Kata Laluan Lama Salah"_s;
                return true;
            }
            // A Pentadbir's own password is changed with the old one.
            if (!old && conn.hasUser() &&
                conn.user().compare(r->user.name, Qt::CaseInsensitive) == 0) {
                refusal = u"Kata laluan sendiri ditukar dengan kata laluan lama."_s;
                return true;
            }
            refusal = checkPasswords(password, again);
            if (!refusal.isEmpty())
                return true;
            const QString hash = hashPassword(password);
            if (hash.isEmpty()) {
                refusal = u"Kata laluan tidak dapat disulitkan."_s;
                return true;
            }
            User u = r->user;
            u.mustChange = !old;
            u.passwordChanged = journal::isoTime(journal::now());
            // A password set anew lifts a lockout.
            u.wrongTries = 0;
            u.lockedUntil.clear();
            if (!update(db, u, &hash, err))
                return false;
            journal::Draft d = entryOf(journal::Kind::SetKataLaluan, &r->user, u);
            d.catatan = old ? u"Ditukar oleh pengguna sendiri."_s
                            : u"Diset oleh Pentadbir; perlu ditukar semasa log masuk."_s;
            out.user = u;
            out.entry = journal::append(db, d, err);
            return out.entry != 0;
        });
}

} // namespace

Done changeOwnPassword(Connection& conn, const QString& name, const QString& old,
                       const QString& password, const QString& again)
{
    return passwordStore(conn, name, old, password, again);
}

Done setPassword(Connection& conn, const QString& name, const QString& password,
                 const QString& again)
{
    return passwordStore(conn, name, std::nullopt, password, again);
}

Done setActive(Connection& conn, const QString& name, bool active)
{
    return store(
        conn, true,
        [&](QSqlDatabase& db, const QList<Row>& rows, Done& out, QString& refusal, QSqlError& err) {
            const Row* r = named(rows, name);
            if (!r) {
                refusal = noUser(name);
                return true;
            }
            if (!active && isActivePentadbir(r->user) && !anotherPentadbir(rows, r->user.id)) {
                refusal = lastPentadbirText();
                return true;
            }
            User u = r->user;
            u.active = active;
            out.user = u;
            if (u.active == r->user.active)
                return true;
            if (!update(db, u, nullptr, err))
                return false;
            out.entry = journal::append(db, entryOf(journal::Kind::UbahPengguna, &r->user, u), err);
            return out.entry != 0;
        });
}

Login logIn(Connection& conn, const QString& name, const QString& password)
{
    Login out;
    QString why;
    const bool ok = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            out = Login{};
            QList<Row> rows;
            if (!readRows(db, &rows, err))
                return false;
            const QDateTime now = journal::now();
            journal::Draft d;
            d.kind = journal::Kind::LogMasukGagal;
            d.nama = name.trimmed();
            const Row* r = named(rows, name);
            const auto refuse = [&](const QString& text, const QString& note) {
                out.status = Login::Status::Refused;
                out.error = text;
                d.catatan = note;
            };
            if (!r) {
                refuse(wrongText(), u"Nama pengguna tiada."_s);
            } else {
                User u = r->user;
                d.nama = u.name;
                const QDateTime until = QDateTime::fromString(u.lockedUntil, Qt::ISODate);
                if (until.isValid() && now < until) {
                    refuse(lockedText(), u"Pengguna dikunci."_s);
                } else if (!checkPassword(password, r->hash)) {
                    u.wrongTries = r->user.wrongTries + 1;
                    u.lockedUntil.clear();
                    QString note =
                        u"Kata laluan salah (%1 kali berturut-turut)."_s.arg(u.wrongTries);
                    if (u.wrongTries >= kTries) {
                        u.wrongTries = 0;
                        u.lockedUntil = journal::isoTime(now.addSecs(kLockMinutes * 60));
                        note += u" Pengguna dikunci selama %1 minit."_s.arg(kLockMinutes);
                    }
                    refuse(u.lockedUntil.isEmpty() ? wrongText() : lockedText(), note);
                    if (!update(db, u, nullptr, err))
                        return false;
                } else if (!u.active) {
                    refuse(inactiveText(), u"Pengguna tidak aktif."_s);
                } else {
                    u.wrongTries = 0;
                    u.lockedUntil.clear();
                    u.lastLogin = journal::isoTime(now);
                    if (!update(db, u, nullptr, err))
                        return false;
                    out.status = Login::Status::In;
                    out.user = u;
                    out.mustChange = u.mustChange;
                    d.kind = journal::Kind::LogMasuk;
                    d.pengguna = u.name;
                    if (u.mustChange)
                        d.catatan = u"Kata laluan perlu ditukar."_s;
                }
            }
            out.entry = journal::append(db, d, err);
            return out.entry != 0;
        },
        &why);
    if (!ok) {
        out = Login{};
        out.status = Login::Status::Failed;
        out.error = why;
    }
    return out;
}

void use(Connection& conn, const User& user)
{
    conn.setUser(user.name, rights::names(user.roles));
}

bool followOnePassword(QSqlDatabase& db, const QString& hash, QSqlError& err)
{
    if (!hasUsers(db))
        return true;
    QSqlQuery q(db);
    q.prepare(u"UPDATE pengguna SET kata_laluan = ?, kata_laluan_diubah = ? WHERE "
              "lower(nama_pengguna) = lower(?)"_s);
    q.addBindValue(hash);
    q.addBindValue(journal::isoTime(journal::now()));
    q.addBindValue(kFirst);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    return true;
}

} // namespace kelumbar::store::users

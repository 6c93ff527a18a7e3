// The users and their rights, through the store: the step that brings a file's one password over
// as "pentadbir", the users' operations and their refusals, the login with its lockout, and the
// operations of the accounts refused by the roles of the connection's user, each named in the
// journal. Run on the file and on a server.
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/password.h"
#include "store/operations/rights.h"
#include "store/operations/users.h"
#include "store/schema/connection.h"
#include "store/schema/versions.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using namespace kelumbar::store;
using rights::Role;
using rights::Step;
using Status = Stored::Status;

Q_DECLARE_METATYPE(QList<rights::Role>)

namespace {

// One account of Pasar with a reading, a price and money owed.
void anAccount(TestDb& db, const QString& nama = u"Ali"_s)
{
    db.addAccount({{u"Nama"_s, nama},
                   {u"No"_s, u"1"_s},
                   {u"Gerai"_s, u"Pasar"_s},
                   {u"Bacaan_semasa"_s, u"100"_s},
                   {u"Tarikh_bacaan_semasa"_s, u"01/11/2026"_s},
                   {u"harga"_s, u"0.50"_s},
                   {u"Tunggakan"_s, u"20.00"_s},
                   {u"Bil_semasa"_s, u"5.50"_s},
                   {u"Jumlah_perlu_bayar"_s, u"25.50"_s}});
}

QList<journal::Entry> everyEntry(const QSqlDatabase& db)
{
    QList<journal::Entry> out;
    QSqlQuery q(db);
    q.exec(u"SELECT id FROM sejarah ORDER BY id"_s);
    while (q.next())
        if (const auto e = journal::entry(db, q.value(0).toLongLong()))
            out << *e;
    return out;
}

int entries(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(u"SELECT COUNT(*) FROM sejarah"_s) && q.next() ? q.value(0).toInt() : -1;
}

// The clock of the journal at a moment tests move on.
struct Clock
{
    QDateTime at = QDateTime(QDate(2027, 1, 4), QTime(9, 0), QTimeZone(28800));
    Clock()
    {
        journal::setClock([this] { return at; });
    }
    ~Clock() { journal::setClock({}); }
};

// A user added (as no one: no user set on the connection), or the test fails.
users::User added(Connection& c, const QString& name, const QList<Role>& roles,
                  const QString& password = u"kata-1"_s)
{
    const users::Done d = users::add(c, name, {}, roles, password, password);
    if (!d.ok)
        qWarning("add %s: %s", qPrintable(name), qPrintable(d.error));
    return d.user;
}

} // namespace

class TestUsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new database has the user pentadbir with the first password, a Pentadbir with no full
    // name, found whatever the letter case of the name typed.
    void aNewDatabaseHasPentadbir()
    {
        TestDb db;
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        const auto all = users::list(c);
        QVERIFY(all);
        QCOMPARE(all->size(), 1);
        const users::User u = all->first();
        QCOMPARE(u.name, users::kFirst);
        QCOMPARE(u.fullName, QString());
        QCOMPARE(u.roles, QList<Role>{Role::Pentadbir});
        QVERIFY(u.active);
        QVERIFY(!u.mustChange);
        QSqlQuery q(c.database());
        QVERIFY(q.exec(u"SELECT peranan, aktif, tukar_kata_laluan, kata_laluan FROM pengguna"_s) &&
                q.next());
        QCOMPARE(q.value(0).toString(), u"Pentadbir"_s);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toInt(), 0);
        // The first password, given plain, is kept hashed.
        QVERIFY(isHashed(q.value(3).toString()));
        q.finish();
        const users::Login in = users::logIn(c, u"PentadBIR"_s, u"rahsia"_s);
        QVERIFY2(in.ok(), qPrintable(in.error));
        QCOMPARE(in.user.name, u"pentadbir"_s);
        QVERIFY(!in.mustChange);
    }

    // A file of the version before the users, with its password changed and an account read and
    // paid: brought up to date, its password is pentadbir's, the table password stays as it was,
    // the journal's chain is whole before and after entries that name a user, and the account
    // goes on billing exactly as the same account does on a new database.
    void anOlderFileBringsItsPasswordOverAndBillsAsBefore()
    {
        const QString hashed = hashPassword(u"Lama-123"_s);
        TestDb old(u"rahsia"_s, {}, usersVersion() - 1);
        TestDb fresh;
        QVERIFY(old.ok() && fresh.ok());
        if (TestDb::onServer()) {
            // Back to the version before: the users and the journal's column gone.
            old.exec(u"DROP TABLE pengguna"_s);
            old.exec(u"ALTER TABLE sejarah DROP COLUMN pengguna"_s);
            old.exec(u"UPDATE versi_skema SET versi = %1"_s.arg(usersVersion() - 1));
        }
        old.exec(u"UPDATE password SET password = '%1'"_s.arg(hashed));
        anAccount(old);
        anAccount(fresh);
        // A reading (and, later, a reading and a payment) on account 1; what each left.
        const auto steps = [](const QString& path, const QString& user, bool first, bool later) {
            Connection c(path);
            c.open(nullptr);
            if (!user.isEmpty())
                c.setUser(user, {u"Kerani"_s, u"Juruwang"_s});
            Accounts a(c);
            QStringList out;
            const auto left = [&](const Stored& s) {
                out << (s.ok() ? s.account.values.join(u'|') : u"(ditolak) "_s + s.error);
            };
            if (first)
                left(a.reading(*a.read(1), u"130"_s, u"01/12/2026"_s));
            if (later) {
                left(a.reading(*a.read(1), u"171"_s, u"02/01/2027"_s));
                left(a.payment(*a.read(1), u"10.00"_s, u"03/01/2027"_s));
            }
            return out;
        };
        {
            Connection c(old.path());
            QVERIFY(c.open(nullptr));
            QVERIFY(!hasUsers(c.database()));
        }
        const QStringList before = steps(old.path(), {}, true, false);
        QString error;
        QVERIFY2(upgrade(old.path(), &error), qPrintable(error));
        {
            Connection c(old.path());
            QVERIFY(c.open(nullptr));
            QCOMPARE(versionOf(c.database()), latestVersion());
            QCOMPARE(checkDatabase(old.path()), QString());
            QCOMPARE(old.value(u"password"_s, u"password"_s), hashed);
            {
                QSqlQuery q(c.database());
                QVERIFY(q.exec(u"SELECT kata_laluan FROM pengguna"_s) && q.next());
                QCOMPARE(q.value(0).toString(), hashed);
            }
            const auto all = users::list(c);
            QVERIFY(all && all->size() == 1);
            QCOMPARE(all->first().name, u"pentadbir"_s);
            QCOMPARE(all->first().roles, QList<Role>{Role::Pentadbir});
            QCOMPARE(all->first().fullName, QString());
            QVERIFY(all->first().active);
            QVERIFY(users::logIn(c, u"pentadbir"_s, u"Lama-123"_s).ok());
            QCOMPARE(users::logIn(c, u"pentadbir"_s, u"rahsia"_s).error, users::wrongText());
            // The older entries name no user, and their chain is as it was.
            const auto first = journal::entry(c.database(), 1);
            QVERIFY(first);
            QCOMPARE(first->pengguna, QString());
            QString why;
            QVERIFY2(journal::verify(c.database(), &why).whole, qPrintable(why));
        }
        const QStringList after = steps(old.path(), u"kerani1"_s, false, true);
        const QStringList expected = steps(fresh.path(), {}, true, true);
        QCOMPARE(before + after, expected);
        QVERIFY2(!expected.join(u' ').contains(u"(ditolak)"_s), qPrintable(expected.join(u'\n')));
        Connection c(old.path());
        QVERIFY(c.open(nullptr));
        QString why;
        QVERIFY2(journal::verify(c.database(), &why).whole, qPrintable(why));
        const QList<journal::Entry> all = everyEntry(c.database());
        QCOMPARE(all.last().kind(), journal::Kind::Bayaran);
        QCOMPARE(all.last().pengguna, u"kerani1"_s);
        // Its receipt is the next of the year, as on the new database.
        QCOMPARE(old.count(u"resit"_s), fresh.count(u"resit"_s));
    }

    void addRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<Role>>("roles");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("error");
        const QList<Role> kerani{Role::Kerani};
        QTest::newRow("added") << u"Aminah"_s << kerani << u"k1"_s << u"k1"_s << QString();
        QTest::newRow("name of another in other letters")
            << u"PENTADBIR"_s << kerani << u"k1"_s << u"k1"_s
            << u"Nama pengguna \"pentadbir\" sudah ada."_s;
        QTest::newRow("the same name with blanks")
            << u" pentadbir "_s << kerani << u"k1"_s << u"k1"_s
            << u"Nama pengguna \"pentadbir\" sudah ada."_s;
        QTest::newRow("no name") << u"  "_s << kerani << u"k1"_s << u"k1"_s
                                 << u"Nama pengguna tidak boleh kosong."_s;
        QTest::newRow("no role") << u"Aminah"_s << QList<Role>{} << u"k1"_s << u"k1"_s
                                 << u"Pengguna mesti mempunyai sekurang-kurangnya satu peranan."_s;
        QTest::newRow("passwords differ") << u"Aminah"_s << kerani << u"k1"_s << u"K1"_s
                                          << u"Kedua-dua kata laluan tidak sama. Sila cuba lagi."_s;
        QTest::newRow("empty password") << u"Aminah"_s << kerani << QString() << QString()
                                        << u"Kata laluan tidak boleh kosong."_s;
    }
    // Each refusal stores nothing: no user, no entry.
    void addRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QList<Role>, roles);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, error);
        TestDb db;
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        const int before = entries(c.database());
        const users::Done d = users::add(c, name, u"Aminah Binti Ali"_s, roles, password, again);
        QCOMPARE(d.error, error);
        QCOMPARE(d.ok, error.isEmpty());
        QCOMPARE(db.count(u"pengguna"_s), error.isEmpty() ? 2 : 1);
        QCOMPARE(entries(c.database()), before + (error.isEmpty() ? 1 : 0));
        if (!error.isEmpty())
            return;
        const auto found = users::find(c, u"aminah"_s);
        QVERIFY(found);
        QCOMPARE(found->fullName, u"Aminah Binti Ali"_s);
        QCOMPARE(found->roles, roles);
        const auto e = journal::entry(c.database(), d.entry);
        QVERIFY(e);
        QCOMPARE(e->kind(), journal::Kind::PenggunaBaru);
        QCOMPARE(e->nama, u"Aminah"_s);
        QVERIFY(users::logIn(c, u"AMINAH"_s, password).ok());
    }

    // An edit of the name, full name and roles, journaled with before and after and never a
    // password; a name taken by another refused whatever its case; the last active Pentadbir
    // keeps the role and stays active, until there is another.
    void editAndTheLastPentadbir()
    {
        TestDb db;
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        added(c, u"Siti"_s, {Role::Juruwang}, u"Rahsia-Siti"_s);
        users::Done d = users::edit(c, u"siti"_s, u"SitiA"_s, u"Siti Aminah"_s,
                                    {Role::Penyelia, Role::Juruwang});
        QVERIFY2(d.ok, qPrintable(d.error));
        auto e = journal::entry(c.database(), d.entry);
        QVERIFY(e);
        QCOMPARE(e->kind(), journal::Kind::UbahPengguna);
        QMap<QString, std::pair<QString, QString>> changes;
        for (const journal::Change& ch : e->changes())
            changes.insert(ch.field, {ch.before.value_or(u"-"_s), ch.after.value_or(u"-"_s)});
        QCOMPARE(changes.value(u"nama_pengguna"_s), std::pair(u"Siti"_s, u"SitiA"_s));
        QCOMPARE(changes.value(u"nama_penuh"_s), std::pair(QString(), u"Siti Aminah"_s));
        QCOMPARE(changes.value(u"peranan"_s), std::pair(u"Juruwang"_s, u"Juruwang,Penyelia"_s));
        QCOMPARE(changes.size(), 3);

        d = users::edit(c, u"sitia"_s, u"Pentadbir"_s, {}, {Role::Penyelia});
        QCOMPARE(d.error, u"Nama pengguna \"pentadbir\" sudah ada."_s);
        d = users::edit(c, u"sitia"_s, u"Sitia"_s, {}, {});
        QCOMPARE(d.error, u"Pengguna mesti mempunyai sekurang-kurangnya satu peranan."_s);
        d = users::edit(c, u"tiada"_s, u"Tiada"_s, {}, {Role::Kerani});
        QCOMPARE(d.error, u"Pengguna \"tiada\" tiada."_s);

        d = users::edit(c, u"pentadbir"_s, u"pentadbir"_s, {}, {Role::Penyelia});
        QCOMPARE(d.error, users::lastPentadbirText());
        d = users::setActive(c, u"pentadbir"_s, false);
        QCOMPARE(d.error, users::lastPentadbirText());
        // An inactive Pentadbir is no other.
        added(c, u"Ahmad"_s, {Role::Pentadbir});
        QVERIFY(users::setActive(c, u"ahmad"_s, false).ok);
        QCOMPARE(users::setActive(c, u"pentadbir"_s, false).error, users::lastPentadbirText());
        QVERIFY(users::setActive(c, u"ahmad"_s, true).ok);
        d = users::setActive(c, u"pentadbir"_s, false);
        QVERIFY2(d.ok, qPrintable(d.error));
        QVERIFY(!users::find(c, u"pentadbir"_s)->active);
        QCOMPARE(users::edit(c, u"ahmad"_s, u"Ahmad"_s, {}, {Role::Kerani}).error,
                 users::lastPentadbirText());
        QCOMPARE(users::logIn(c, u"pentadbir"_s, u"rahsia"_s).error, users::inactiveText());
        QVERIFY(users::setActive(c, u"pentadbir"_s, true).ok);
        QVERIFY(users::logIn(c, u"pentadbir"_s, u"rahsia"_s).ok());
        // Never deleted.
        QCOMPARE(db.count(u"pengguna"_s), 3);

        // No entry holds a password or its hash.
        QSqlQuery q(c.database());
        QVERIFY(q.exec(u"SELECT kata_laluan FROM pengguna"_s));
        QStringList secrets{u"Rahsia-Siti"_s, u"rahsia"_s, u"kata-1"_s};
        while (q.next())
            secrets << q.value(0).toString();
        for (const journal::Entry& entry : everyEntry(c.database()))
            for (const QString& s : secrets)
                QVERIFY2(!entry.perubahan.contains(s) && !entry.catatan.contains(s),
                         qPrintable(entry.jenis + u": "_s + entry.perubahan));
        QString why;
        QVERIFY2(journal::verify(c.database(), &why).whole, qPrintable(why));
    }

    void logins_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("mustChange");
        QTest::newRow("good, any letter case of the name")
            << u"rOsLi"_s << u"Roslan-1"_s << QString() << u"Log masuk"_s << false;
        QTest::newRow("no such name")
            << u"roslin"_s << u"Roslan-1"_s << users::wrongText() << u"Log masuk gagal"_s << false;
        QTest::newRow("wrong password, told as a wrong name")
            << u"rosli"_s << u"roslan-1"_s << users::wrongText() << u"Log masuk gagal"_s << false;
        QTest::newRow("inactive") << u"lama"_s << u"Lama-1"_s << users::inactiveText()
                                  << u"Log masuk gagal"_s << false;
        QTest::newRow("inactive, wrong password")
            << u"lama"_s << u"x"_s << users::wrongText() << u"Log masuk gagal"_s << false;
        QTest::newRow("password set by a Pentadbir")
            << u"baru"_s << u"Baru-2"_s << QString() << u"Log masuk"_s << true;
    }
    // Each try is journaled; a good one names its user.
    void logins()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QFETCH(QString, kind);
        QFETCH(bool, mustChange);
        TestDb db;
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        added(c, u"Rosli"_s, {Role::Juruwang}, u"Roslan-1"_s);
        added(c, u"Lama"_s, {Role::Kerani}, u"Lama-1"_s);
        QVERIFY(users::setActive(c, u"lama"_s, false).ok);
        added(c, u"Baru"_s, {Role::Kerani}, u"Baru-1"_s);
        QVERIFY(users::setPassword(c, u"baru"_s, u"Baru-2"_s, u"Baru-2"_s).ok);
        const int before = entries(c.database());
        const users::Login in = users::logIn(c, name, password);
        QCOMPARE(in.error, error);
        QCOMPARE(in.ok(), error.isEmpty());
        QCOMPARE(in.mustChange, mustChange);
        QCOMPARE(entries(c.database()), before + 1);
        const auto e = journal::entry(c.database(), in.entry);
        QVERIFY(e);
        QCOMPARE(e->jenis, kind);
        QCOMPARE(e->pengguna, in.ok() ? in.user.name : QString());
        if (in.ok())
            QVERIFY(!users::find(c, name)->lastLogin.isEmpty());
    }

    // Five wrong passwords in a row lock the user for five minutes, whatever is typed meanwhile;
    // then the right one logs in and the count starts again. A good login between wrong ones
    // starts it again too.
    void fiveWrongLockForFiveMinutes()
    {
        Clock clock;
        TestDb db;
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        added(c, u"Rosli"_s, {Role::Juruwang}, u"Betul-1"_s);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(users::logIn(c, u"rosli"_s, u"salah"_s).error, users::wrongText());
        QVERIFY(users::logIn(c, u"rosli"_s, u"Betul-1"_s).ok());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(users::logIn(c, u"rosli"_s, u"salah"_s).error, users::wrongText());
        QCOMPARE(users::logIn(c, u"rosli"_s, u"salah"_s).error, users::lockedText());
        QCOMPARE(users::lockedText(), u"Pengguna ini dikunci selama 5 minit."_s);
        QCOMPARE(users::logIn(c, u"rosli"_s, u"Betul-1"_s).error, users::lockedText());
        // Another user is not locked.
        QVERIFY(users::logIn(c, u"pentadbir"_s, u"rahsia"_s).ok());
        clock.at = clock.at.addSecs(5 * 60 - 1);
        QCOMPARE(users::logIn(c, u"rosli"_s, u"Betul-1"_s).error, users::lockedText());
        clock.at = clock.at.addSecs(1);
        const users::Login in = users::logIn(c, u"rosli"_s, u"Betul-1"_s);
        QVERIFY2(in.ok(), qPrintable(in.error));
        QCOMPARE(in.user.wrongTries, 0);
        // Each try journaled, on a connection of its own.
        Connection other(db.path());
        QVERIFY(other.open(nullptr));
        int good = 0, bad = 0;
        for (const journal::Entry& e : everyEntry(other.database())) {
            good += e.kind() == journal::Kind::LogMasuk;
            bad += e.kind() == journal::Kind::LogMasukGagal;
        }
        QCOMPARE(good, 3);
        QCOMPARE(bad, 11);
    }

    // A user's own password changed with the old one; another's set by a Pentadbir, who must
    // change it at the next login; neither by a user who is no Pentadbir.
    void passwords()
    {
        TestDb db;
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        added(c, u"Rosli"_s, {Role::Juruwang}, u"Satu-1"_s);
        QCOMPARE(users::changeOwnPassword(c, u"rosli"_s, u"satu-1"_s, u"Dua-2"_s, u"Dua-2"_s).error,
                 u"Kata Laluan Lama Salah"_s);
        QCOMPARE(users::changeOwnPassword(c, u"rosli"_s, u"Satu-1"_s, u"Dua-2"_s, u"Dua-3"_s).error,
                 u"Kedua-dua kata laluan tidak sama. Sila cuba lagi."_s);
        users::Done d =
            users::changeOwnPassword(c, u"rosli"_s, u"Satu-1"_s, u"Dua-2"_s, u"Dua-2"_s);
        QVERIFY2(d.ok, qPrintable(d.error));
        QCOMPARE(journal::entry(c.database(), d.entry)->kind(), journal::Kind::SetKataLaluan);
        QVERIFY(!users::logIn(c, u"rosli"_s, u"Satu-1"_s).ok());
        users::Login in = users::logIn(c, u"rosli"_s, u"Dua-2"_s);
        QVERIFY(in.ok() && !in.mustChange);

        // A Juruwang logged in sets no other's password.
        users::use(c, in.user);
        QCOMPARE(users::setPassword(c, u"pentadbir"_s, u"x"_s, u"x"_s).error,
                 rights::refusal(Step::Pengguna));
        QCOMPARE(users::add(c, u"Lain"_s, {}, {Role::Kerani}, u"x"_s, u"x"_s).error,
                 rights::refusal(Step::Pengguna));
        QCOMPARE(db.count(u"pengguna"_s), 2);
        // A Pentadbir does, and that user must change it.
        const users::Login admin = users::logIn(c, u"pentadbir"_s, u"rahsia"_s);
        users::use(c, admin.user);
        QCOMPARE(users::setPassword(c, u"pentadbir"_s, u"x"_s, u"x"_s).error,
                 u"Kata laluan sendiri ditukar dengan kata laluan lama."_s);
        d = users::setPassword(c, u"rosli"_s, u"Tiga-3"_s, u"Tiga-3"_s);
        QVERIFY2(d.ok, qPrintable(d.error));
        QCOMPARE(journal::entry(c.database(), d.entry)->pengguna, u"pentadbir"_s);
        in = users::logIn(c, u"rosli"_s, u"Tiga-3"_s);
        QVERIFY(in.ok());
        QVERIFY(in.mustChange);
        d = users::changeOwnPassword(c, u"rosli"_s, u"Tiga-3"_s, u"Empat-4"_s, u"Empat-4"_s);
        QVERIFY2(d.ok, qPrintable(d.error));
        in = users::logIn(c, u"rosli"_s, u"Empat-4"_s);
        QVERIFY(in.ok() && !in.mustChange);
    }

    // The table of rights as the windows read it.
    void theTableOfRights()
    {
        const QList<Step> steps = rights::allSteps();
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(int(steps[i]), i);
        QCOMPARE(rights::tooltip(Step::BatalBayaran), u"Hanya Penyelia"_s);
        QCOMPARE(rights::tooltip(Step::Bayaran), u"Hanya Juruwang atau Penyelia"_s);
        QCOMPARE(rights::tooltip(Step::Laporan), u"Hanya Kerani, Penyelia atau Juruaudit"_s);
        QCOMPARE(rights::tooltip(Step::Tetapan), u"Hanya Pentadbir"_s);
        QCOMPARE(rights::refusal(Step::BatalBayaran),
                 u"Pengguna ini tidak dibenarkan membatalkan bayaran."_s);
        QCOMPARE(rights::refusal(Step::Bayaran),
                 u"Pengguna ini tidak dibenarkan mengambil bayaran."_s);
        QCOMPARE(rights::refusal(Step::UbahHarga),
                 u"Pengguna ini tidak dibenarkan mengubah harga."_s);
        QCOMPARE(rights::refusal(Step::PadamAkaun),
                 u"Pengguna ini tidak dibenarkan memadam akaun."_s);
        QCOMPARE(rights::rolesOf(u"Kerani,Juruaudit"_s),
                 (std::optional<QList<Role>>{{Role::Kerani, Role::Juruaudit}}));
        QCOMPARE(rights::keptText({Role::Juruaudit, Role::Juruwang}), u"Juruwang,Juruaudit"_s);
        QVERIFY(!rights::rolesOf(u"Kerani,Bos"_s));
        // Penyelia has every right of Juruwang and Kerani; Juruaudit none that stores.
        for (Step s : steps) {
            if (rights::allows({Role::Juruwang}, s) || rights::allows({Role::Kerani}, s))
                QVERIFY(rights::allows({Role::Penyelia}, s));
            const QString t = rights::refusal(s);
            QVERIFY2(t.startsWith(u"Pengguna ini tidak dibenarkan "_s) && t.endsWith(u'.'),
                     qPrintable(t));
        }
        for (Step s :
             {Step::Bayaran, Step::Bacaan, Step::BilTetap, Step::Akaun, Step::Notis,
              Step::BatalBayaran, Step::UbahHarga, Step::HargaGerai, Step::PadamAkaun,
              Step::PulihAkaun, Step::PosBank, Step::Tetapan, Step::Pengguna, Step::Sandaran,
              Step::Pemulihan, Step::TutupHari, Step::FailBacaan, Step::PeristiwaMeter})
            QVERIFY(!rights::allows({Role::Juruaudit}, s));
        for (Step s :
             {Step::Lihat, Step::Penyata, Step::Sejarah, Step::Semak, Step::Laporan, Step::Eksport})
            QVERIFY(rights::allows({Role::Juruaudit}, s));
    }

    void accountsRefuseByRole_data()
    {
        QTest::addColumn<QList<Role>>("roles");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("step"); // the step refused; -1: stored
        const auto row = [](const char* name, QList<Role> roles, const QString& op, int step) {
            QTest::newRow(name) << roles << op << step;
        };
        const QList<Role> juruwang{Role::Juruwang}, kerani{Role::Kerani}, penyelia{Role::Penyelia},
            pentadbir{Role::Pentadbir}, juruaudit{Role::Juruaudit};
        row("Juruwang takes a payment", juruwang, u"payment"_s, -1);
        row("Juruwang reads no meter", juruwang, u"reading"_s, int(Step::Bacaan));
        row("Juruwang adds no account", juruwang, u"create"_s, int(Step::Akaun));
        row("Kerani reads", kerani, u"reading"_s, -1);
        row("Kerani bills fixed", kerani, u"fixedBill"_s, -1);
        row("Kerani adds", kerani, u"create"_s, -1);
        row("Kerani edits", kerani, u"edit"_s, -1);
        row("Kerani changes a meter", kerani, u"changeMeter"_s, -1);
        row("Kerani takes no payment", kerani, u"payment"_s, int(Step::Bayaran));
        row("Kerani changes no price", kerani, u"price"_s, int(Step::UbahHarga));
        row("Kerani types no price in an edit", kerani, u"editPrice"_s, int(Step::UbahHarga));
        row("Kerani deletes nothing", kerani, u"remove"_s, int(Step::PadamAkaun));
        row("Penyelia takes a payment", penyelia, u"payment"_s, -1);
        row("Penyelia reads", penyelia, u"reading"_s, -1);
        row("Penyelia changes a price", penyelia, u"price"_s, -1);
        row("Penyelia types a price in an edit", penyelia, u"editPrice"_s, -1);
        row("Penyelia deletes", penyelia, u"remove"_s, -1);
        row("Penyelia restores a deleted account", penyelia, u"restore"_s, -1);
        row("Kerani restores none", kerani, u"restore"_s, int(Step::PulihAkaun));
        row("Penyelia posts the bank's payment", penyelia, u"bank"_s, -1);
        row("Juruwang posts no bank payment", juruwang, u"bank"_s, int(Step::PosBank));
        row("Pentadbir takes no payment", pentadbir, u"payment"_s, int(Step::Bayaran));
        row("Pentadbir reads no meter", pentadbir, u"reading"_s, int(Step::Bacaan));
        row("Juruaudit takes no payment", juruaudit, u"payment"_s, int(Step::Bayaran));
        row("Juruaudit reads no meter", juruaudit, u"reading"_s, int(Step::Bacaan));
        row("Juruaudit bills nothing", juruaudit, u"fixedBill"_s, int(Step::BilTetap));
        row("Juruaudit edits nothing", juruaudit, u"edit"_s, int(Step::Akaun));
        row("Juruaudit changes no price", juruaudit, u"price"_s, int(Step::UbahHarga));
        row("Juruaudit changes no meter", juruaudit, u"changeMeter"_s, int(Step::PeristiwaMeter));
        row("Juruaudit deletes nothing", juruaudit, u"remove"_s, int(Step::PadamAkaun));
        row("Juruaudit cancels nothing", juruaudit, u"cancelPayment"_s, int(Step::BatalBayaran));
        row("two roles: Juruwang and Kerani read", {Role::Juruwang, Role::Kerani}, u"reading"_s,
            -1);
    }
    // Refused: the step's text, nothing stored (no entry, the account as it was). Stored: the
    // entry names the user. No user set: every one stored, as before.
    void accountsRefuseByRole()
    {
        QFETCH(QList<Role>, roles);
        QFETCH(QString, operation);
        QFETCH(int, step);
        TestDb db;
        anAccount(db);
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        Accounts a(c);
        // What a refused cancellation or restore would take back, stored with no user set.
        const Stored paid = a.payment(*a.read(1), u"5.00"_s, u"02/01/2027"_s);
        QVERIFY(paid.ok());
        anAccount(db, u"Abu"_s);
        const Stored gone = a.remove(*a.read(2));
        QVERIFY(gone.ok());
        QCOMPARE(journal::entry(c.database(), paid.entry)->pengguna, QString());
        c.setUser(u"Pengguna1"_s, rights::names(roles));
        const int before = entries(c.database());
        const auto shown = a.read(1);
        QVERIFY(shown);
        const std::map<QString, std::function<Stored()>> ops{
            {u"payment"_s, [&] { return a.payment(*shown, u"4.00"_s, u"03/01/2027"_s); }},
            {u"bank"_s,
             [&] {
                 return a.payment(*shown, u"4.00"_s, u"03/01/2027"_s, {}, {},
                                  BankPayment{QDateTime(QDate(2027, 1, 3), QTime(10, 0)), u"TX-1"_s,
                                              u"bank.csv"_s});
             }},
            {u"reading"_s, [&] { return a.reading(*shown, u"140"_s, u"02/12/2026"_s); }},
            {u"fixedBill"_s, [&] { return a.fixedBill(*shown, u"8.00"_s); }},
            {u"price"_s, [&] { return a.price(*shown, u"0.60"_s); }},
            {u"changeMeter"_s, [&] { return a.changeMeter(*shown, u"120"_s, u"0"_s, u"5"_s); }},
            {u"create"_s,
             [&] {
                 Account t = *shown;
                 t.set(u"Nama"_s, u"Baru"_s);
                 return a.create(t);
             }},
            {u"edit"_s,
             [&] {
                 Account t = *shown;
                 t.set(u"Nama"_s, u"Ali Bin Abu"_s);
                 return a.edit(*shown, t, {});
             }},
            {u"editPrice"_s,
             [&] {
                 Account t = *shown;
                 t.set(u"harga"_s, u"0.70"_s);
                 return a.edit(*shown, t, {});
             }},
            {u"remove"_s, [&] { return a.remove(*shown); }},
            {u"restore"_s, [&] { return a.restoreDeleted(gone.entry); }},
            {u"cancelPayment"_s, [&] { return a.cancelPayment(paid.entry, u"Salah"_s); }},
        };
        QVERIFY(ops.count(operation));
        const Stored s = ops.at(operation)();
        if (step < 0) {
            QVERIFY2(s.ok(), qPrintable(s.error));
            QCOMPARE(entries(c.database()) > before, true);
            QCOMPARE(journal::entry(c.database(), s.entry)->pengguna, u"Pengguna1"_s);
        } else {
            QCOMPARE(s.status, Status::Refused);
            QCOMPARE(s.error, rights::refusal(Step(step)));
            QCOMPARE(entries(c.database()), before);
            QCOMPARE(a.read(1)->values, shown->values);
            QCOMPARE(a.read(1)->version, shown->version);
        }
        QString why;
        QVERIFY2(journal::verify(c.database(), &why).whole, qPrintable(why));
    }

    // A Juruwang takes a payment and is refused its cancellation; a Penyelia cancels it, and is
    // refused the cancellation of a payment their own login took.
    void cancellingAPaymentByWhoTookIt()
    {
        TestDb db;
        anAccount(db);
        Connection c(db.path());
        QVERIFY(c.open(nullptr));
        Accounts a(c);
        c.setUser(u"Rosli"_s, {u"Juruwang"_s});
        const Stored paid = a.payment(*a.read(1), u"5.00"_s, u"02/01/2027"_s);
        QVERIFY2(paid.ok(), qPrintable(paid.error));
        QCOMPARE(journal::entry(c.database(), paid.entry)->pengguna, u"Rosli"_s);
        Stored s = a.cancelPayment(paid.entry, u"Salah akaun"_s);
        QCOMPARE(s.status, Status::Refused);
        QCOMPARE(s.error, u"Pengguna ini tidak dibenarkan membatalkan bayaran."_s);

        c.setUser(u"Siti"_s, {u"Penyelia"_s});
        s = a.cancelPayment(paid.entry, u"Salah akaun"_s);
        QVERIFY2(s.ok(), qPrintable(s.error));
        QCOMPARE(journal::entry(c.database(), s.entry)->pengguna, u"Siti"_s);

        const Stored own = a.payment(*a.read(1), u"6.00"_s, u"03/01/2027"_s);
        QVERIFY2(own.ok(), qPrintable(own.error));
        const int before = entries(c.database());
        // The same user whatever the letter case of the name set.
        c.setUser(u"SITI"_s, {u"Penyelia"_s});
        s = a.cancelPayment(own.entry, u"Salah akaun"_s);
        QCOMPARE(s.status, Status::Refused);
        QCOMPARE(s.error, rights::ownReceiptRefusal());
        QCOMPARE(entries(c.database()), before);
        QCOMPARE(db.count(u"resit_batal"_s), 1);
        // With no user set, as before: nothing refused.
        c.setUser({}, {});
        s = a.cancelPayment(own.entry, u"Salah akaun"_s);
        QVERIFY2(s.ok(), qPrintable(s.error));
        QCOMPARE(journal::entry(c.database(), s.entry)->pengguna, QString());
        QString why;
        QVERIFY2(journal::verify(c.database(), &why).whole, qPrintable(why));
        // An entry's user is part of its chain: changed outside the program, the chain breaks.
        db.tamper(u"sejarah"_s,
                  u"UPDATE sejarah SET pengguna = 'Lain' WHERE id = %1"_s.arg(paid.entry));
        Connection fresh(db.path());
        QVERIFY(fresh.open(nullptr));
        const journal::Check check = journal::verify(fresh.database());
        QVERIFY(!check.whole);
        QCOMPARE(check.firstBad, paid.entry);
    }
};

QTEST_GUILESS_MAIN(TestUsers)
#include "test_users.moc"

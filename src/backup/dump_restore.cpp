#include "dump_restore.h"

#include "dump.h"
#include "dump_link.h"
#include "dump_presence.h"
#include "dump_readback.h"
#include "restore.h"
#include "snapshot.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"
#include "store/steps/steps.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::backup::dump {

namespace {

// A database name of the server (63 bytes at most) from a base and a suffix.
QString databaseName(QString base, const QString& suffix)
{
    while ((base + suffix).toUtf8().size() > 63)
        base.chop(1);
    return base + suffix;
}

// Why the role may not rename the database, before the long steps begin: the server is asked to
// rename it to its own name, which it refuses for the rights first (the owner, CREATEDB) and only
// then for the name taken. Empty when it may.
QString renameRefused(const QSqlDatabase& maintenance, const store::Server& s)
{
    QSqlQuery q(maintenance);
    if (q.exec(u"ALTER DATABASE %1 RENAME TO %1"_s.arg(quotedName(s.name))))
        return {}; // not to be: the name is taken by itself
    const QSqlError e = q.lastError();
    if (e.nativeErrorCode() != u"42501")
        return {};
    return u"Peranan \"%1\" tidak dibenarkan menukar nama pangkalan data \"%2\" (pemiliknya, "
           "dengan hak CREATEDB, diperlukan), maka sandaran tidak dapat dipulihkan ke tempatnya. "
           "Pelayan berkata: %3"_s.arg(s.user, s.name, serverText(e));
}

} // namespace

std::optional<Prepared> prepare(const QString& location, const QString& file, QString* error,
                                const Progress& progress)
{
    const auto fail = [&](const QString& why) -> std::optional<Prepared> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const auto server = store::serverAt(location);
    if (!server)
        return fail(u"Lokasi \"%1\" bukan pelayan PostgreSQL."_s.arg(location));
    QString why;
    const auto held = readBack(file, &why);
    if (!held)
        return fail(u"Sandaran ini tidak dapat dipulihkan. %1"_s.arg(why));
    if (progress)
        progress(100);
    const auto others = othersConnected(location, &why);
    if (!others)
        return fail(why);
    if (!others->isEmpty())
        return fail(othersText(*others));

    Link maintenance(store::withDatabase(*server, u"postgres"_s));
    if (!openMaintenance(maintenance, &why))
        return fail(why);
    const QSqlDatabase m = maintenance.database();
    if (const QString missing = renameRefused(m, *server); !missing.isEmpty())
        return fail(missing + u" Tiada apa-apa yang diubah."_s);
    int major = majorOf(m, &why);
    const QString pgRestore = major ? tool(major, u"pg_restore"_s, &why) : QString();
    if (pgRestore.isEmpty())
        return fail(why);

    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmmss"_s);
    Prepared out;
    out.location = location;
    out.fresh = databaseName(server->name, u"_pulih_"_s + stamp);
    out.aside = databaseName(server->name, u"_lama_"_s + stamp);
    // The new database of the old one's encoding and locale.
    const QString create = [&] {
        QSqlQuery q(m);
        q.prepare(u"SELECT pg_encoding_to_char(encoding), datcollate, datctype FROM pg_database "
                  "WHERE datname = ?"_s);
        q.addBindValue(server->name);
        if (!q.exec() || !q.next())
            return QString();
        return u"CREATE DATABASE %1 TEMPLATE template0 ENCODING '%2' LC_COLLATE '%3' LC_CTYPE "
               "'%4'"_s.arg(quotedName(out.fresh), q.value(0).toString(), q.value(1).toString(),
                            q.value(2).toString());
    }();
    if (create.isEmpty())
        return fail(u"Pangkalan data \"%1\" tidak dijumpai di pelayan."_s.arg(server->name));
    QSqlError err;
    if (!exec(m, create, &err))
        return fail(refusal(err, *server, u"mencipta pangkalan data baharu untuk pemulihan"_s) +
                    u" Tiada apa-apa yang diubah."_s);
    maintenance.close();
    const store::Server fresh = store::withDatabase(*server, out.fresh);
    const auto undo = [&](const QString& reason) {
        dropDatabase(*server, out.fresh);
        return fail(reason + u" Pangkalan data pelayan tidak diubah."_s);
    };
    if (progress)
        progress(200);

    // Restored whole or not at all; the tables are owned by the role that restores them.
    QProcess p;
    p.setProcessEnvironment(environmentOf(fresh));
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(pgRestore, {u"--no-password"_s, u"--no-owner"_s, u"--exit-on-error"_s,
                        u"--single-transaction"_s, u"--dbname="_s, file});
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        const QString said = toolSaid(p);
        return undo(u"pg_restore gagal: %1"_s.arg(said.isEmpty() ? p.errorString() : said));
    }
    if (progress)
        progress(700);

    // The new database holds what the dump holds, its chain whole.
    {
        Link now(fresh);
        if (!now.open(&why))
            return undo(why);
        const auto restored = read(now.database(), &why);
        if (!restored)
            return undo(why);
        if (*restored != *held)
            return undo(u"Pangkalan data yang dipulihkan tidak sama dengan sandaran. %1"_s.arg(
                snapshot::difference(*restored, *held, u"sandaran"_s)));
        const auto check = store::journal::verify(now.database(), &why);
        if (!why.isEmpty())
            return undo(
                u"Sejarah pangkalan data yang dipulihkan tidak dapat disemak: %1"_s.arg(why));
        if (!check.whole)
            return undo(u"Sejarah sandaran tidak lengkap: %1"_s.arg(check.why));
        out.contents = *restored;

        Link then(*server);
        if (!then.open(&why))
            return undo(why);
        auto lost = receiptsAfter(then.database(), now.database(), &why);
        if (!lost)
            return undo(
                u"Resit pangkalan data semasa tidak dapat dibaca, maka tiada apa-apa dipulihkan. %1"_s
                    .arg(why));
        auto lostNotices = noticesAfter(then.database(), now.database(), &why);
        if (!lostNotices)
            return undo(
                u"Notis pangkalan data semasa tidak dapat dibaca, maka tiada apa-apa dipulihkan. %1"_s
                    .arg(why));
        out.lost = *lost;
        out.lostNotices = *lostNotices;
    }
    // A dump of an older version is brought up to date here, before it takes the old one's
    // name, as a file's copy is before its rename.
    if (!store::upgrade(store::locationOf(fresh), &why))
        return undo(why);
    if (progress)
        progress(850);

    // The numbers issued after the dump are lost to the database put in place, recorded there
    // with the restore's entry, in one transaction.
    {
        store::Connection conn(store::locationOf(fresh));
        const QString now = store::journal::isoTime(store::journal::now());
        for (store::resit::Lost& l : out.lost) {
            if (l.sandaran.isEmpty())
                l.sandaran = out.aside;
            if (l.dipulihkan.isEmpty())
                l.dipulihkan = now;
        }
        for (store::notis::Lost& l : out.lostNotices) {
            if (l.sandaran.isEmpty())
                l.sandaran = out.aside;
            if (l.dipulihkan.isEmpty())
                l.dipulihkan = now;
        }
        const bool recorded =
            conn.open(&why) &&
            conn.write(
                [&](QSqlDatabase& db, QSqlError& e) {
                    if (!store::resit::recordLost(db, out.lost, e) ||
                        !store::notis::recordLost(db, out.lostNotices, e))
                        return false;
                    store::journal::Draft d;
                    d.kind = store::journal::Kind::Pemulihan;
                    d.catatan = u"Dipulihkan daripada \"%1\". Pangkalan data sebelumnya disimpan "
                                "sebagai \"%2\"."_s.arg(QFileInfo(file).fileName(), out.aside);
                    if (!out.lost.isEmpty())
                        d.catatan += u" %1 resit (%2) dikeluarkan selepas sandaran itu dibuat; "
                                     "nombornya tidak akan digunakan lagi."_s.arg(out.lost.size())
                                         .arg(lostRuns(out.lost));
                    if (!out.lostNotices.isEmpty())
                        d.catatan +=
                            u" %1 notis (%2) dikeluarkan selepas sandaran itu dibuat; "
                            "nombornya tidak akan digunakan lagi."_s.arg(out.lostNotices.size())
                                .arg(lostRuns(out.lostNotices));
                    return store::journal::append(db, d, e) != 0;
                },
                &why);
        conn.close();
        if (!recorded)
            return undo(u"Resit atau notis yang hilang tidak dapat direkodkan. %1"_s.arg(why));
    }
    if (progress)
        progress(1000);
    return out;
}

void discard(const Prepared& prepared)
{
    if (const auto server = store::serverAt(prepared.location))
        dropDatabase(*server, prepared.fresh);
}

} // namespace kelumbar::backup::dump

#include "store/steps/steps.h"

#include "store/engine/dialect.h"
#include "store/journal/journal.h"
#include "store/operations/bayaran_bank.h"
#include "store/operations/blocks.h"
#include "store/operations/password.h"
#include "store/operations/settings.h"
#include "store/reads/kept.h"
#include "store/reads/order.h"
#include "store/schema/connection.h"
#include "store/schema/pg_schema.h"
#include "store/schema/schema.h"
#include "store/schema/watch.h"

#include <QMutex>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

namespace {

bool exec(QSqlQuery& q, const QString& sql, QSqlError& err)
{
    if (q.exec(sql))
        return true;
    err = q.lastError();
    return false;
}

// 1: the journal, with an opening balance for every account as it stands.
bool addJournal(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    for (const QString& sql : journal::createStatements())
        if (!exec(q, sql, err))
            return false;
    const Table& t = bilAir();
    QStringList cols{u"\"%1\""_s.arg(kKey)};
    for (const Field& f : t.fields)
        cols << u"\"%1\""_s.arg(f.name);
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!exec(rows, u"SELECT %1 FROM \"%2\" ORDER BY \"%3\""_s.arg(cols.join(u','), t.name, kKey),
              err))
        return false;
    journal::Writer out(db);
    while (rows.next()) {
        journal::Row row;
        for (int i = 0; i < t.fields.size(); ++i)
            row << std::pair{t.fields[i].name, rows.value(i + 1).toString()};
        const auto d =
            journal::accountEntry(journal::Kind::BakiAwal, rows.value(0).toLongLong(), {}, row);
        if (!out.append(d, err))
            return false;
    }
    return true;
}

// 2: the settings beyond the Harga row, one key-value row each.
bool addSettings(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    return exec(q, u"CREATE TABLE tetapan (kunci TEXT PRIMARY KEY, nilai TEXT NOT NULL)"_s, err);
}

// 3: the accounts' kept order, set from the hidden key so that the file keeps the order it
// has; a row added without a place (by another program) goes last.
bool addKeptOrder(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    return exec(q, u"ALTER TABLE bil_air ADD COLUMN susunan INTEGER"_s, err) &&
           exec(q, u"UPDATE bil_air SET susunan = turutan * %1"_s.arg(order::kGap), err) &&
           exec(q, u"CREATE INDEX bil_air_susunan ON bil_air (susunan)"_s, err) &&
           exec(q,
                u"CREATE TRIGGER bil_air_susunan_akhir AFTER INSERT ON bil_air WHEN new.susunan IS "
                u"NULL "
                "BEGIN UPDATE bil_air SET susunan = (SELECT COALESCE(MAX(susunan), 0) + %1 FROM "
                "bil_air) "
                "WHERE turutan = new.turutan; END"_s.arg(order::kGap),
                err);
}

// 4: the official receipts of payments, one series of numbers a calendar year, and the receipts
// cancelled. Neither table is ever changed or emptied, and a receipt's number is always the next
// of its year: the series can have no gap and no number twice.
bool addReceipts(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    const QStringList sql{
        u"CREATE TABLE resit (tahun INTEGER NOT NULL, bilangan INTEGER NOT NULL, "
        "sejarah INTEGER NOT NULL UNIQUE, masa TEXT NOT NULL, turutan INTEGER NOT NULL, "
        "\"No\" TEXT NOT NULL, \"Gerai\" TEXT NOT NULL, \"Nama\" TEXT NOT NULL, amaun TEXT NOT "
        "NULL, "
        "sebelum TEXT NOT NULL, baki TEXT NOT NULL, kod_hasil TEXT NOT NULL, pegawai TEXT NOT "
        "NULL, "
        "PRIMARY KEY (tahun, bilangan))"_s,
        u"CREATE INDEX resit_masa ON resit (masa)"_s,
        u"CREATE TRIGGER resit_bersiri BEFORE INSERT ON resit WHEN new.bilangan IS NOT "
        "(SELECT COALESCE(MAX(bilangan), 0) + 1 FROM resit WHERE tahun = new.tahun) "
        "BEGIN SELECT RAISE(ABORT, 'Nombor resit mesti nombor berikutnya dalam siri tahunnya.'); END"_s,
        u"CREATE TRIGGER resit_tiada_ubah BEFORE UPDATE ON resit "
        "BEGIN SELECT RAISE(ABORT, 'Resit tidak boleh diubah.'); END"_s,
        u"CREATE TRIGGER resit_tiada_padam BEFORE DELETE ON resit "
        "BEGIN SELECT RAISE(ABORT, 'Resit tidak boleh dipadam.'); END"_s,
        u"CREATE TABLE resit_batal (tahun INTEGER NOT NULL, bilangan INTEGER NOT NULL, "
        "sejarah INTEGER NOT NULL UNIQUE, masa TEXT NOT NULL, sebab TEXT NOT NULL CHECK "
        "(trim(sebab) <> ''), "
        "PRIMARY KEY (tahun, bilangan), FOREIGN KEY (tahun, bilangan) REFERENCES resit (tahun, bilangan))"_s,
        u"CREATE TRIGGER resit_batal_ada BEFORE INSERT ON resit_batal WHEN NOT EXISTS "
        "(SELECT 1 FROM resit WHERE tahun = new.tahun AND bilangan = new.bilangan) "
        "BEGIN SELECT RAISE(ABORT, 'Resit yang dibatalkan tiada.'); END"_s,
        u"CREATE TRIGGER resit_batal_tiada_ubah BEFORE UPDATE ON resit_batal "
        "BEGIN SELECT RAISE(ABORT, 'Pembatalan resit tidak boleh diubah.'); END"_s,
        u"CREATE TRIGGER resit_batal_tiada_padam BEFORE DELETE ON resit_batal "
        "BEGIN SELECT RAISE(ABORT, 'Pembatalan resit tidak boleh dipadam.'); END"_s,
    };
    for (const QString& s : sql)
        if (!exec(q, s, err))
            return false;
    return true;
}

// 5: the selection keeps which account each row copies, in the hidden column asal (the key of
// its bil_air row), so that the checks before billing find the account's past readings; and
// the journal's readings are indexed by account, so that they are read without the rest.
bool addCopySource(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    return exec(q, u"ALTER TABLE bil_air_aktif ADD COLUMN %1 INTEGER"_s.arg(kCopySource), err) &&
           exec(
               q,
               u"CREATE INDEX sejarah_bacaan ON sejarah (turutan, id, jenis, bacaan, kegunaan) WHERE %1"_s
                   .arg(journal::readingKinds()),
               err);
}

// 6: the one write path. Every account carries a version, moved on by every store, so that a
// store made on figures a window showed earlier is refused; an UPDATE from elsewhere that changes
// a field moves it on too. A unit price set for a block may wait for each account's next reading
// (harga_baru). The selection keeps the version of the account each row copies. The receipt
// numbers a restore took out of the file are kept (resit_hilang), and the series goes on after
// the highest number ever issued. No row of the journal, the receipts, their cancellations or
// the lost numbers can be replaced (INSERT OR REPLACE deletes without a delete trigger).
bool addWritePath(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    QStringList changed, columns;
    for (const Field& f : bilAir().fields) {
        changed << u"new.\"%1\" IS NOT old.\"%1\""_s.arg(f.name);
        columns << u"\"%1\""_s.arg(f.name);
    }
    changed << u"new.harga_baru IS NOT old.harga_baru"_s;
    columns << u"harga_baru"_s;
    const QStringList sql{
        u"ALTER TABLE bil_air ADD COLUMN versi INTEGER NOT NULL DEFAULT 0"_s,
        u"ALTER TABLE bil_air ADD COLUMN harga_baru TEXT"_s,
        // Only an UPDATE that sets a field: putting the accounts in order moves no version.
        u"CREATE TRIGGER bil_air_versi AFTER UPDATE OF %1 ON bil_air WHEN new.versi IS old.versi "
        u"AND (%2) "
        "BEGIN UPDATE bil_air SET versi = old.versi + 1 WHERE turutan = new.turutan; END"_s.arg(
            columns.join(u", "), changed.join(u" OR ")),
        u"ALTER TABLE bil_air_aktif ADD COLUMN versi_asal INTEGER"_s,
        u"CREATE TABLE resit_hilang (tahun INTEGER NOT NULL, bilangan INTEGER NOT NULL, masa TEXT "
        u"NOT NULL, "
        "sandaran TEXT NOT NULL, dipulihkan TEXT NOT NULL, PRIMARY KEY (tahun, bilangan))"_s,
        u"CREATE TRIGGER resit_hilang_bukan_resit BEFORE INSERT ON resit_hilang WHEN EXISTS "
        "(SELECT 1 FROM resit WHERE tahun = new.tahun AND bilangan = new.bilangan) "
        "BEGIN SELECT RAISE(ABORT, 'Nombor resit yang hilang masih ada dalam fail ini.'); END"_s,
        u"CREATE TRIGGER resit_hilang_tiada_ganti BEFORE INSERT ON resit_hilang WHEN EXISTS "
        "(SELECT 1 FROM resit_hilang WHERE tahun = new.tahun AND bilangan = new.bilangan) "
        "BEGIN SELECT RAISE(ABORT, 'Nombor resit yang hilang tidak boleh diganti.'); END"_s,
        u"CREATE TRIGGER resit_hilang_tiada_ubah BEFORE UPDATE ON resit_hilang "
        "BEGIN SELECT RAISE(ABORT, 'Nombor resit yang hilang tidak boleh diubah.'); END"_s,
        u"CREATE TRIGGER resit_hilang_tiada_padam BEFORE DELETE ON resit_hilang "
        "BEGIN SELECT RAISE(ABORT, 'Nombor resit yang hilang tidak boleh dipadam.'); END"_s,
        u"DROP TRIGGER resit_bersiri"_s,
        u"CREATE TRIGGER resit_bersiri BEFORE INSERT ON resit WHEN new.bilangan IS NOT "
        "(SELECT COALESCE(MAX(b), 0) + 1 FROM (SELECT MAX(bilangan) AS b FROM resit WHERE tahun = "
        "new.tahun "
        "UNION ALL SELECT MAX(bilangan) FROM resit_hilang WHERE tahun = new.tahun)) "
        "BEGIN SELECT RAISE(ABORT, 'Nombor resit mesti nombor berikutnya dalam siri tahunnya.'); END"_s,
        u"CREATE TRIGGER sejarah_tiada_ganti BEFORE INSERT ON sejarah WHEN EXISTS "
        "(SELECT 1 FROM sejarah WHERE id = new.id) "
        "BEGIN SELECT RAISE(ABORT, 'Sejarah tidak boleh diganti.'); END"_s,
        u"CREATE TRIGGER resit_tiada_ganti BEFORE INSERT ON resit WHEN EXISTS "
        "(SELECT 1 FROM resit WHERE (tahun = new.tahun AND bilangan = new.bilangan) OR sejarah = "
        "new.sejarah) "
        "BEGIN SELECT RAISE(ABORT, 'Resit tidak boleh diganti.'); END"_s,
        u"CREATE TRIGGER resit_batal_tiada_ganti BEFORE INSERT ON resit_batal WHEN EXISTS "
        "(SELECT 1 FROM resit_batal WHERE (tahun = new.tahun AND bilangan = new.bilangan) OR "
        "sejarah = new.sejarah) "
        "BEGIN SELECT RAISE(ABORT, 'Pembatalan resit tidak boleh diganti.'); END"_s,
    };
    for (const QString& s : sql)
        if (!exec(q, s, err))
            return false;
    return true;
}

// 7: what the store keeps so that no step a clerk waits on walks every account: an index on the
// block and the kept order; the runs of each block in the kept order and the totals of every
// block in sen, for the accounts and for the selection; made here from the rows. And the trigram
// index of the names and stall numbers that "Cari" looks a text up in, kept by triggers.
bool addKept(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    for (const QString& s : kept::createStatements() + blocks::searchStatements())
        if (!exec(q, s, err))
            return false;
    return kept::rebuild(db, err) && kept::rebuildSelection(db, err);
}

// The index of the kept order's copy: the kept order, then every field the selection copies
// (those it shares with the accounts, the version, and `more`).
QString keptOrderCopy(const QStringList& more)
{
    QStringList cols{u"susunan"_s, u"turutan"_s};
    for (const Field& f : bilAirAktif().fields)
        if (bilAir().indexOf(f.name) >= 0)
            cols << u"\"%1\""_s.arg(f.name);
    cols << u"versi"_s << more;
    return u"CREATE INDEX bil_air_susun ON bil_air (%1)"_s.arg(cols.join(u", "));
}

// 8: the accounts kept in their kept order once more, in an index that holds every field the
// selection copies: "Lihat" reads the accounts in that order as the pages lie, whatever order
// they were added in; the index of the kept order alone goes, this one serves the moves too.
// From this version on the copy takes the last payment as it is (the windows format it).
bool addKeptOrderCopy(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    return exec(q, keptOrderCopy({}), err) && exec(q, u"DROP INDEX bil_air_susunan"_s, err);
}

// 9: the payments the bank received, one row per bank transaction id with the payment's entry
// and receipt, never changed or replaced: a transaction is posted once.
bool addBankPayments(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    for (const QString& s : bank::createStatements())
        if (!exec(q, s, err))
            return false;
    return true;
}

// 10: the notices of arrears sent: reminders (NP) and notices of disconnection (NB), each kind a
// series of numbers for every calendar year with no gap, each notice with its journal entry of
// its kind. A notice is never changed, removed or replaced.
bool addNotices(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    const QString np = journal::name(journal::Kind::NotisPeringatan);
    const QString nb = journal::name(journal::Kind::NotisPemotongan);
    const QStringList sql{
        u"CREATE TABLE notis (jenis TEXT NOT NULL CHECK (jenis IN ('NP', 'NB')), "
        "tahun INTEGER NOT NULL, bilangan INTEGER NOT NULL, sejarah INTEGER NOT NULL UNIQUE, "
        "masa TEXT NOT NULL, turutan INTEGER NOT NULL, \"No\" TEXT NOT NULL, "
        "\"Gerai\" TEXT NOT NULL, \"Nama\" TEXT NOT NULL, umur_30 TEXT NOT NULL, "
        "umur_60 TEXT NOT NULL, umur_90 TEXT NOT NULL, umur_120 TEXT NOT NULL, "
        "umur_lebih TEXT NOT NULL, jumlah TEXT NOT NULL, tarikh_bayar TEXT NOT NULL, "
        "susulan TEXT NOT NULL, susulan_tarikh TEXT NOT NULL, pegawai TEXT NOT NULL, "
        "PRIMARY KEY (jenis, tahun, bilangan))"_s,
        u"CREATE INDEX notis_akaun ON notis (turutan, sejarah)"_s,
        u"CREATE INDEX notis_masa ON notis (masa)"_s,
        u"CREATE TRIGGER notis_bersiri BEFORE INSERT ON notis WHEN new.bilangan IS NOT "
        "(SELECT COALESCE(MAX(bilangan), 0) + 1 FROM notis "
        "WHERE jenis = new.jenis AND tahun = new.tahun) BEGIN SELECT RAISE(ABORT, "
        "'Nombor notis mesti nombor berikutnya dalam siri tahunnya.'); END"_s,
        u"CREATE TRIGGER notis_entri BEFORE INSERT ON notis WHEN NOT EXISTS "
        "(SELECT 1 FROM sejarah WHERE id = new.sejarah AND turutan = new.turutan "
        "AND jenis = CASE new.jenis WHEN 'NP' THEN '%1' ELSE '%2' END) "
        "BEGIN SELECT RAISE(ABORT, 'Notis mesti mempunyai entri sejarahnya.'); END"_s.arg(np, nb),
        u"CREATE TRIGGER notis_tiada_ganti BEFORE INSERT ON notis WHEN EXISTS (SELECT 1 FROM notis "
        "WHERE (jenis = new.jenis AND tahun = new.tahun AND bilangan = new.bilangan) "
        "OR sejarah = new.sejarah) "
        "BEGIN SELECT RAISE(ABORT, 'Notis tidak boleh diganti.'); END"_s,
        u"CREATE TRIGGER notis_tiada_ubah BEFORE UPDATE ON notis "
        "BEGIN SELECT RAISE(ABORT, 'Notis tidak boleh diubah.'); END"_s,
        u"CREATE TRIGGER notis_tiada_padam BEFORE DELETE ON notis "
        "BEGIN SELECT RAISE(ABORT, 'Notis tidak boleh dipadam.'); END"_s,
    };
    for (const QString& s : sql)
        if (!exec(q, s, err))
            return false;
    return true;
}

// 11: the meters. An account may know its meter's number of digits (digit_meter), so that a
// reading past the meter's largest is billed as the usage it turned through; the usage of a
// meter replaced since the last reading waits for the next (meter_lama); while the current
// reading is an estimate, anggaran holds the last real reading it follows, and the selection
// copies it for the bill. The version follows these too. The journal's index of readings holds
// the corrections, cancellations and estimates of readings beside the readings.
bool addMeters(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    QStringList changed, columns;
    for (const Field& f : bilAir().fields) {
        changed << u"new.\"%1\" IS NOT old.\"%1\""_s.arg(f.name);
        columns << u"\"%1\""_s.arg(f.name);
    }
    for (const char16_t* c : {u"harga_baru", u"digit_meter", u"meter_lama", u"anggaran"}) {
        changed << u"new.%1 IS NOT old.%1"_s.arg(QString::fromUtf16(c));
        columns << QString::fromUtf16(c);
    }
    const QStringList sql{
        u"ALTER TABLE bil_air ADD COLUMN digit_meter TEXT"_s,
        u"ALTER TABLE bil_air ADD COLUMN meter_lama TEXT"_s,
        u"ALTER TABLE bil_air ADD COLUMN anggaran TEXT"_s,
        u"ALTER TABLE bil_air_aktif ADD COLUMN anggaran TEXT"_s,
        u"DROP TRIGGER bil_air_versi"_s,
        u"CREATE TRIGGER bil_air_versi AFTER UPDATE OF %1 ON bil_air WHEN new.versi IS old.versi "
        u"AND (%2) "
        "BEGIN UPDATE bil_air SET versi = old.versi + 1 WHERE turutan = new.turutan; END"_s.arg(
            columns.join(u", "), changed.join(u" OR ")),
        u"DROP INDEX sejarah_bacaan"_s,
        u"CREATE INDEX sejarah_bacaan ON sejarah (turutan, id, jenis, bacaan, kegunaan) WHERE %1"_s
            .arg(journal::readingKinds()),
        // The selection copies the estimate's mark too: the kept order's copy holds it.
        u"DROP INDEX bil_air_susun"_s,
        keptOrderCopy({u"anggaran"_s}),
    };
    for (const QString& s : sql)
        if (!exec(q, s, err))
            return false;
    return true;
}

// 12: the notice numbers a restore took out of the file (notis_hilang): each kind's series goes on
// after the highest number ever issued in its year, as the receipts' does. A lost number is never
// changed, removed or replaced, and is none still in the register.
bool addLostNotices(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    const QStringList sql{
        u"CREATE TABLE notis_hilang (jenis TEXT NOT NULL CHECK (jenis IN ('NP', 'NB')), "
        "tahun INTEGER NOT NULL, bilangan INTEGER NOT NULL, masa TEXT NOT NULL, "
        "sandaran TEXT NOT NULL, dipulihkan TEXT NOT NULL, PRIMARY KEY (jenis, tahun, bilangan))"_s,
        u"CREATE TRIGGER notis_hilang_bukan_notis BEFORE INSERT ON notis_hilang WHEN EXISTS "
        "(SELECT 1 FROM notis WHERE jenis = new.jenis AND tahun = new.tahun "
        "AND bilangan = new.bilangan) "
        "BEGIN SELECT RAISE(ABORT, 'Nombor notis yang hilang masih ada dalam fail ini.'); END"_s,
        u"CREATE TRIGGER notis_hilang_tiada_ganti BEFORE INSERT ON notis_hilang WHEN EXISTS "
        "(SELECT 1 FROM notis_hilang WHERE jenis = new.jenis AND tahun = new.tahun "
        "AND bilangan = new.bilangan) "
        "BEGIN SELECT RAISE(ABORT, 'Nombor notis yang hilang tidak boleh diganti.'); END"_s,
        u"CREATE TRIGGER notis_hilang_tiada_ubah BEFORE UPDATE ON notis_hilang "
        "BEGIN SELECT RAISE(ABORT, 'Nombor notis yang hilang tidak boleh diubah.'); END"_s,
        u"CREATE TRIGGER notis_hilang_tiada_padam BEFORE DELETE ON notis_hilang "
        "BEGIN SELECT RAISE(ABORT, 'Nombor notis yang hilang tidak boleh dipadam.'); END"_s,
        u"DROP TRIGGER notis_bersiri"_s,
        u"CREATE TRIGGER notis_bersiri BEFORE INSERT ON notis WHEN new.bilangan IS NOT "
        "(SELECT COALESCE(MAX(b), 0) + 1 FROM (SELECT MAX(bilangan) AS b FROM notis "
        "WHERE jenis = new.jenis AND tahun = new.tahun "
        "UNION ALL SELECT MAX(bilangan) FROM notis_hilang "
        "WHERE jenis = new.jenis AND tahun = new.tahun)) BEGIN SELECT RAISE(ABORT, "
        "'Nombor notis mesti nombor berikutnya dalam siri tahunnya.'); END"_s,
    };
    for (const QString& s : sql)
        if (!exec(q, s, err))
            return false;
    return true;
}

// 13: several counters at once on a server. Every journal entry names the counter that wrote it
// (none on the file, which one counter uses: its chain values stay as they were). On a server
// the journal's head row, which every store takes first so that the stores of all counters
// follow one another in one chain, and the receipt counter of each year.
bool addCounters(QSqlDatabase& db, QSqlError& err)
{
    if (dialect::onServer(db))
        return pg::addCounters(db, err);
    QSqlQuery q(db);
    return exec(q, u"ALTER TABLE sejarah ADD COLUMN kaunter TEXT"_s, err);
}

// 14: on a server, every journal entry announced at its transaction's commit on the channel of
// the changes (watch.h): the account's key, the server process that wrote it, its kind and its
// counter, so that the other counters' windows show a change at once. Past a number of entries in
// one transaction (a price for a whole block, the accounts put in order) one announcement says
// every account. Nothing on the file, which one counter uses.
bool announceChanges(QSqlDatabase& db, QSqlError& err)
{
    if (!dialect::onServer(db))
        return true;
    const QString lit = u"'%1'"_s.arg(kChangesChannel);
    QSqlQuery q(db);
    return exec(q,
                u"CREATE FUNCTION kelumbar_umum() RETURNS trigger LANGUAGE plpgsql AS $$ DECLARE "
                "n integer := COALESCE(NULLIF(current_setting('kelumbar.umum', true), ''), "
                "'0')::integer; tail text := '|' || pg_backend_pid() || '|' || NEW.jenis || '|' || "
                "COALESCE(NEW.kaunter, ''); BEGIN "
                "IF n < %2 THEN PERFORM pg_notify(%1, COALESCE(NEW.turutan, 0) || tail); "
                "ELSIF n = %2 THEN PERFORM pg_notify(%1, '*' || tail); END IF; "
                "PERFORM set_config('kelumbar.umum', (n + 1)::text, true); RETURN NULL; END $$"_s
                    .arg(lit)
                    .arg(kAnnouncedPerTransaction),
                err) &&
           exec(q,
                u"CREATE TRIGGER sejarah_umum AFTER INSERT ON sejarah FOR EACH ROW EXECUTE "
                "FUNCTION kelumbar_umum()"_s,
                err);
}

// 15: every store carries an id of its own, written in its journal entries (simpanan), so that a
// store whose commit was reported failed can be looked up: in the file after all, or not.
bool addStoreIds(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    return exec(q, u"ALTER TABLE sejarah ADD COLUMN simpanan TEXT"_s, err) &&
           exec(q,
                u"CREATE INDEX sejarah_simpanan ON sejarah (simpanan) WHERE simpanan IS NOT NULL"_s,
                err);
}

// 16: stores of several counters at once do not wait on each other for what they share. The
// accounts' totals of a block are a row of each counter that stored in it (kaunter; the file,
// which one counter uses, keeps the one row named by none), summed when read. On a server each
// kind's notice numbers of a year have their counter row, as the receipts' have, taken as the
// last step of a store.
bool addCounterRows(QSqlDatabase& db, QSqlError& err)
{
    if (dialect::onServer(db))
        return pg::addCounterRows(db, err);
    QSqlQuery q(db);
    QStringList sums;
    for (const char16_t* p : {u"s", u"b"})
        for (int i = 0; i < kept::kSums; ++i)
            sums << u"%1%2"_s.arg(QString::fromUtf16(p)).arg(i);
    QStringList columns;
    for (const QString& c : sums)
        columns << c + u" INTEGER NOT NULL DEFAULT 0"_s;
    const QStringList sql{
        // The key's columns first: SQLite's integrity check misreads a table without rowid whose
        // key comes after other columns.
        u"CREATE TABLE gerai_jumlah_baru (gerai TEXT NOT NULL, kaunter TEXT NOT NULL DEFAULT '', "
        "bilangan INTEGER NOT NULL, %1, PRIMARY KEY (gerai, kaunter)) WITHOUT ROWID"_s.arg(
            columns.join(u", ")),
        u"INSERT INTO gerai_jumlah_baru (gerai, bilangan, %1, kaunter) SELECT gerai, bilangan, %1, "
        "'' FROM gerai_jumlah"_s.arg(sums.join(u", ")),
        u"DROP TABLE gerai_jumlah"_s,
        u"ALTER TABLE gerai_jumlah_baru RENAME TO gerai_jumlah"_s,
    };
    for (const QString& s : sql)
        if (!exec(q, s, err))
            return false;
    return true;
}

// The file's one password as the user "pentadbir", a Pentadbir with no full name, hashed when
// the file kept it plain; nothing when the file has no password, or has its users already.
bool firstUser(QSqlDatabase& db, QSqlError& err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!exec(q, u"SELECT COUNT(*) FROM pengguna"_s, err) || !q.next())
        return false;
    if (q.value(0).toLongLong() > 0)
        return true;
    if (!exec(q,
              u"SELECT password FROM password WHERE password IS NOT NULL ORDER BY turutan "
              "LIMIT 1"_s,
              err))
        return false;
    if (!q.next())
        return true;
    const QString kept = q.value(0).toString();
    q.finish();
    const QString hash = isHashed(kept) ? kept : hashPassword(kept);
    if (hash.isEmpty()) {
        err = refusal(u"Kata laluan tidak dapat disulitkan."_s);
        return false;
    }
    q.prepare(u"INSERT INTO pengguna (nama_pengguna, nama_penuh, peranan, kata_laluan) VALUES "
              "('pentadbir', '', 'Pentadbir', ?)"_s);
    q.addBindValue(hash);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    return true;
}

// 17: the users, each with a login name unique whatever its letter case, a full name, roles
// (their names, comma-separated, store/operations/rights.h), the hash of a password, whether
// active, whether the password must be changed at the next login, when it was last changed, the
// last login, and the wrong tries in a row and the end of a lockout. The file's one password
// becomes the user "pentadbir" (firstUser); the table password stays as it was, and the users
// do not follow a change of it. Every journal entry names the user who wrote it (pengguna; none
// before this step, nor where no user is set: their chain values stay as they were).
bool addUsers(QSqlDatabase& db, QSqlError& err)
{
    if (dialect::onServer(db))
        return pg::addUsers(db, err) && firstUser(db, err);
    QSqlQuery q(db);
    const QStringList sql{
        u"CREATE TABLE pengguna (id INTEGER PRIMARY KEY AUTOINCREMENT, nama_pengguna TEXT NOT "
        "NULL CHECK (trim(nama_pengguna) <> ''), nama_penuh TEXT NOT NULL DEFAULT '', peranan "
        "TEXT NOT NULL, kata_laluan TEXT NOT NULL, aktif INTEGER NOT NULL DEFAULT 1 CHECK (aktif "
        "IN (0, 1)), tukar_kata_laluan INTEGER NOT NULL DEFAULT 0 CHECK (tukar_kata_laluan IN "
        "(0, 1)), kata_laluan_diubah TEXT, log_masuk_akhir TEXT, salah_berturut INTEGER NOT "
        "NULL DEFAULT 0, dikunci_hingga TEXT)"_s,
        u"CREATE UNIQUE INDEX pengguna_nama ON pengguna (lower(nama_pengguna))"_s,
        u"ALTER TABLE sejarah ADD COLUMN pengguna TEXT"_s,
    };
    for (const QString& s : sql)
        if (!exec(q, s, err))
            return false;
    return firstUser(db, err);
}

struct Step
{
    bool (*run)(QSqlDatabase&, QSqlError&);
    QStringList tables; // the tables it adds
};

const QList<Step>& steps()
{
    static const QList<Step> list{
        {addJournal, {journal::kTable}},
        {addSettings, {settings::kTable}},
        {addKeptOrder, {}},
        {addReceipts, {u"resit"_s, u"resit_batal"_s}},
        {addCopySource, {}},
        {addWritePath, {u"resit_hilang"_s}},
        {addKept, {u"gerai_larian"_s, u"gerai_jumlah"_s, u"pilihan_larian"_s, u"pilihan_jumlah"_s}},
        {addKeptOrderCopy, {}},
        {addBankPayments, {bank::kTable}},
        {addNotices, {u"notis"_s}},
        {addMeters, {}},
        {addLostNotices, {u"notis_hilang"_s}},
        {addCounters, {}},
        {announceChanges, {}},
        {addStoreIds, {}},
        {addCounterRows, {}},
        {addUsers, {u"pengguna"_s}},
    };
    // The versions the code below the steps knows by number (store/schema/versions.h) are the
    // versions these steps give: a step moved or put in between would make them lie.
    static const bool matches = [] {
        const auto givenBy = [](bool (*run)(QSqlDatabase&, QSqlError&)) {
            for (int i = 0; i < list.size(); ++i)
                if (list[i].run == run)
                    return i + 1;
            return -1;
        };
        return givenBy(addCopySource) == kCopySourceFromVersion &&
               givenBy(addWritePath) == kWritePathFromVersion &&
               givenBy(addMeters) == kMetersFromVersion &&
               givenBy(addLostNotices) == kLostNoticesFromVersion &&
               givenBy(addCounters) == counterVersion() &&
               givenBy(announceChanges) == announceVersion() &&
               givenBy(addStoreIds) == storeIdVersion() &&
               givenBy(addCounterRows) == counterTotalsVersion() &&
               givenBy(addUsers) == usersVersion();
    }();
    if (!matches)
        qFatal("The versions of store/schema/versions.h are not those the steps give.");
    return list;
}

// The version a step gives a file.
int versionGivenBy(bool (*run)(QSqlDatabase&, QSqlError&))
{
    for (int i = 0; i < steps().size(); ++i)
        if (steps()[i].run == run)
            return i + 1;
    return -1;
}

// A server's database is made whole up to the notice numbers lost in a restore (pg::baseline);
// the steps after it run on both engines.
int serverBaseline()
{
    return versionGivenBy(addLostNotices);
}

bool setVersion(QSqlDatabase& db, int v, QSqlError& err)
{
    if (dialect::onServer(db))
        return pg::setVersion(db, v, err);
    QSqlQuery q(db);
    return exec(q, u"PRAGMA user_version = %1"_s.arg(v), err);
}

} // namespace

int latestVersion()
{
    return int(steps().size());
}

QStringList tablesOfVersion(int version)
{
    QStringList out;
    for (int v = 1; v <= version && v <= latestVersion(); ++v)
        out << steps()[v - 1].tables;
    return out;
}

namespace {

// A trigger's SQL with its blanks made one: what sqlite_master keeps is the text as written.
QString normal(const QString& sql)
{
    return sql.simplified();
}

QMap<QString, QString> triggersIn(const QSqlDatabase& db)
{
    QMap<QString, QString> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(u"SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"_s))
        while (q.next())
            out.insert(q.value(0).toString(), normal(q.value(1).toString()));
    return out;
}

} // namespace

QMap<QString, QString> triggersOfVersion(int version)
{
    static QMutex guard; // a restore checks its file in a thread of its own
    const QMutexLocker lock(&guard);
    static QMap<int, QMap<QString, QString>> known;
    if (auto it = known.constFind(version); it != known.cend())
        return *it;
    QMap<QString, QString> out;
    const QString name = u"kelumbar-triggers-%1"_s.arg(version);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(u":memory:"_s);
        if (db.open()) {
            QSqlQuery q(db);
            bool ok = true;
            for (const Table& t : schema())
                ok = ok && q.exec(createStatement(t));
            QSqlError err;
            if (ok && applySteps(db, 0, err, version))
                out = triggersIn(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    known.insert(version, out);
    return out;
}

QString checkTriggers(const QSqlDatabase& db)
{
    const int version = versionOf(db);
    if (version < 0)
        return u"Versi fail tidak dapat dibaca."_s;
    const bool server = dialect::onServer(db);
    const QMap<QString, QString> expected =
        server ? pg::expectedTriggers(version) : triggersOfVersion(version);
    const QMap<QString, QString> found = server ? pg::triggersIn(db) : triggersIn(db);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!found.contains(it.key()))
            return u"Pencetus %1 yang melindungi fail ini tiada."_s.arg(it.key());
        if (!it.value().isNull() && found.value(it.key()) != it.value())
            return u"Pencetus %1 telah diubah."_s.arg(it.key());
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        if (!expected.contains(it.key()))
            return u"Fail ini mempunyai pencetus %1 yang bukan milik program."_s.arg(it.key());
    return {};
}

bool applySteps(QSqlDatabase& db, int from, QSqlError& err, int to)
{
    const int last = to < 0 ? latestVersion() : std::min(to, latestVersion());
    if (dialect::onServer(db) && from < serverBaseline()) {
        if (!pg::baseline(db, err) || !setVersion(db, serverBaseline(), err))
            return false;
        from = serverBaseline();
    }
    for (int v = from + 1; v <= last; ++v)
        if (!steps()[v - 1].run(db, err) || !setVersion(db, v, err))
            return false;
    return true;
}

int versionAt(const QString& path, QString* error)
{
    Connection conn(path);
    if (!conn.open(error))
        return -1;
    QSqlError err;
    const int version = versionOf(conn.database(), &err);
    if (version < 0 && error)
        *error = storeFailure(err);
    return version;
}

bool upgrade(const QString& path, QString* error, const std::function<bool(int)>& beforeFirst,
             const std::function<void(int)>& progress)
{
    Connection conn(path);
    if (!conn.open(error))
        return false;
    QSqlError err;
    const int from = versionOf(conn.database(), &err);
    if (from < 0) {
        if (error)
            *error = storeFailure(err);
        return false;
    }
    if (from >= latestVersion())
        return true;
    if (beforeFirst && !beforeFirst(from)) {
        if (error && error->isEmpty())
            *error = u"Salinan pangkalan data tidak dapat dibuat sebelum ia dikemas kini."_s;
        return false;
    }
    for (int v = from + 1; v <= latestVersion(); ++v) {
        // A server's steps all in one transaction: its tables change whole or not at all.
        const bool server = conn.onServer();
        const bool ok = conn.write(
            [&](QSqlDatabase& db, QSqlError& e) {
                return server ? applySteps(db, from, e)
                              : steps()[v - 1].run(db, e) && setVersion(db, v, e);
            },
            error, false);
        if (ok && server)
            break;
        if (!ok) {
            if (error)
                *error =
                    u"Pangkalan data tidak dapat dikemas kini ke versi %1: %2"_s.arg(v).arg(*error);
            return false;
        }
        if (progress)
            progress((v - from) * 1000 / (latestVersion() - from));
    }
    return true;
}

} // namespace kelumbar::store

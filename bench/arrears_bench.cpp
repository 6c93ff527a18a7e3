// Arrears at `size` accounts in blocks of 2,000 with a journal of ten entries an account (a
// million at the least) that tells their story (opening balances, then readings and payments of
// every size, fortnight after fortnight): the ageing of every account beside one bare read of those
// entries; "Umur Tunggakan" opened on one block and on all; which notices a block is due.
#include "arrears/notices.h"
#include "arrears/tunggakan.h"
#include "arrears/umur.h"
#include "groups.h"
#include "store/engine/sqlite_handle.h"
#include "store/journal/journal.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "store/steps/database.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTimeZone>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;
namespace journal = store::journal;

namespace bench {

namespace {

constexpr qint64 kLeastEntries = 1000000;
constexpr qint64 kEntriesPerAccount = 10;
constexpr int kPerBlock = 2000;
const QDate kFirst(2026, 8, 3);

// Takes a block counted from 0 and pads its number to two digits: 0 gives "Blok 01", 49 gives
// "Blok 50". The rows, the journal and the queries must all take the name from here, since they
// are matched by its text.
QString block(int b)
{
    return u"Blok %1"_s.arg(b + 1, 2, 10, QChar(u'0'));
}

// Amounts are kept as whole sen in integers and become text only here, so the running totals never
// pick up rounding.
QString sen(qint64 s)
{
    return money::text(money::Sen::of(s));
}

qint64 entriesFor(int size)
{
    return std::max(kLeastEntries, kEntriesPerAccount * size);
}

// The accounts, then their journal: an opening balance each, then in every round a reading for
// every account or a payment (of all that is owed, of half, of a little, or none), the totals as
// the write path leaves them; the stored totals at the end are what the journal says. Made under
// another name and renamed when whole: a file of that name left by an earlier run (in a kept
// data folder, see bench.cpp) is taken as it is.
QString generateArrears(const QString& folder, int size)
{
    const QString done = folder + u"/bil air tunggakan %1.db"_s.arg(size);
    if (QFile::exists(done))
        return done;
    const QString path = done + u".dibuat"_s;
    for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s}) {
        QFile::remove(path + s);
        QFile::remove(done + s);
    }
    const qint64 entries = entriesFor(size);
    QString error;
    store::createDatabase(path, u"rahsia"_s, &error);
    store::Connection c(path);
    c.open(nullptr);
    QDateTime now(kFirst, QTime(8, 0), QTimeZone(8 * 3600));
    journal::setClock([&now] { return now; });
    QRandomGenerator rng(size);
    c.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlQuery insert(db);
            insert.prepare(
                u"INSERT INTO bil_air (Nama, No, Gerai, BTRM, BTT, Tarikh_bacaan_dahulu, "
                "Tarikh_bacaan_semasa, Bacaan_dahulu, Bacaan_semasa, kegunaan, harga, Bil_semasa, "
                "Tunggakan, lain_lain, Jumlah_perlu_bayar, JD, b) VALUES (?, ?, ?, '0.00', '', '', "
                "'', '0', '0', '0.00', '0.57', '0.00', '0.00', '0.00', '0.00', '0.00', '0.00')"_s);
            for (int a = 0; a < size; ++a) {
                insert.addBindValue(u"Pemilik Gerai %1"_s.arg(a + 1));
                insert.addBindValue(QString::number(a % kPerBlock + 1));
                insert.addBindValue(block(a / kPerBlock));
                if (!insert.exec()) {
                    err = insert.lastError();
                    return false;
                }
            }
            journal::Writer out(db);
            std::vector<qint64> total(size_t(size) + 1, 0), reading(size_t(size) + 1, 0);
            const auto who = [&](qint64 key) {
                return journal::Row{{u"Nama"_s, u"Pemilik Gerai %1"_s.arg(key)},
                                    {u"No"_s, QString::number((key - 1) % kPerBlock + 1)},
                                    {u"Gerai"_s, block(int((key - 1) / kPerBlock))}};
            };
            qint64 written = 0;
            for (int round = 0; written < entries; ++round) {
                now = QDateTime(kFirst.addDays(14 * round), QTime(8, 0), QTimeZone(8 * 3600));
                for (qint64 key = 1; key <= size && written < entries; ++key, ++written) {
                    now = now.addMSecs(20);
                    journal::Row before = who(key), after = who(key);
                    const qint64 was = total[size_t(key)];
                    journal::Kind kind = journal::Kind::BakiAwal;
                    if (round == 0) {
                        total[size_t(key)] = qint64(rng.bounded(-2000, 30000));
                        before.clear();
                        after << std::pair{u"Tunggakan"_s, sen(total[size_t(key)])};
                    } else if (round % 2) {
                        kind = journal::Kind::BacaanBaru;
                        const qint64 used = qint64(rng.bounded(5, 90));
                        const qint64 bill = std::max<qint64>(used * 57, 300);
                        const QString date = now.date().toString(u"dd/MM/yyyy"_s);
                        before << std::pair{u"Bacaan_semasa"_s,
                                            QString::number(reading[size_t(key)])}
                               << std::pair{u"Tarikh_bacaan_semasa"_s,
                                            now.date().addDays(-28).toString(u"dd/MM/yyyy"_s)}
                               << std::pair{u"Tunggakan"_s, sen(was)}
                               << std::pair{u"Bil_semasa"_s, u"0.00"_s};
                        reading[size_t(key)] += used;
                        total[size_t(key)] += bill;
                        after << std::pair{u"Bacaan_semasa"_s,
                                           QString::number(reading[size_t(key)])}
                              << std::pair{u"Tarikh_bacaan_semasa"_s, date}
                              << std::pair{u"kegunaan"_s, sen(used * 100)}
                              << std::pair{u"Bil_semasa"_s, sen(bill)}
                              << std::pair{u"Tunggakan"_s, sen(was)};
                    } else {
                        kind = journal::Kind::Bayaran;
                        const int how = int(rng.bounded(10));
                        const qint64 paid = how < 5   ? std::max<qint64>(was, 100)
                                            : how < 8 ? std::max<qint64>(was / 2, 100)
                                                      : 500;
                        total[size_t(key)] -= paid;
                        before << std::pair{u"BTRM"_s, u"0.00"_s}
                               << std::pair{u"Tunggakan"_s, sen(was)};
                        after << std::pair{u"BTRM"_s, sen(paid)}
                              << std::pair{u"BTT"_s, now.date().toString(u"dd/MM/yyyy"_s)}
                              << std::pair{u"Tunggakan"_s, sen(total[size_t(key)])}
                              << std::pair{u"Bil_semasa"_s, u"0.00"_s};
                    }
                    if (round)
                        before << std::pair{u"Jumlah_perlu_bayar"_s, sen(was)};
                    after << std::pair{u"Jumlah_perlu_bayar"_s, sen(total[size_t(key)])};
                    if (!out.append(journal::accountEntry(kind, key, before, after), err))
                        return false;
                }
            }
            QSqlQuery update(db);
            update.prepare(u"UPDATE bil_air SET Jumlah_perlu_bayar = ? WHERE turutan = ?"_s);
            for (qint64 key = 1; key <= size; ++key) {
                update.addBindValue(sen(total[size_t(key)]));
                update.addBindValue(key);
                if (!update.exec()) {
                    err = update.lastError();
                    return false;
                }
            }
            // Written straight into the table: what the store keeps beside the accounts, made
            // from them as the start's check would.
            return store::kept::rebuild(db, err);
        },
        &error);
    journal::setClock({});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "arrears: %s\n", qPrintable(error));
        return path;
    }
    // Every page in the file, the WAL emptied: the file is whole without its WAL.
    c.close();
    {
        store::Connection last(path);
        last.open(nullptr);
        QSqlQuery(last.database()).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    }
    for (const auto& s : {u"-wal"_s, u"-shm"_s})
        QFile::remove(path + s);
    QFile::rename(path, done);
    return done;
}

// Reads every entry once, straight from SQLite: each column that the ageing reads, its bytes
// touched.
qint64 bareRead(sqlite3* h, const char* sql, qint64 bind = -1)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    if (bind >= 0)
        sqlite3_bind_int64(st, 1, bind);
    qint64 n = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            // The text is asked for before its length, as the conversion to text may change the
            // number of bytes. A NULL column has length 0, so the test on `b` keeps its null
            // pointer from being read.
            const auto* p = sqlite3_column_text(st, c);
            const int b = sqlite3_column_bytes(st, c);
            n += b > 0 ? p[b - 1] : 0;
        }
    sqlite3_finalize(st);
    return n;
}

// Three passes, because handling one event can post others, such as the repaint after a show.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

void benchArrears(const Generated& g, int size)
{
    const QString path = generateArrears(QFileInfo(g.path).absolutePath(), size);
    store::Connection conn(path);
    conn.open(nullptr);
    QSqlDatabase db = conn.database();
    sqlite3* h = store::sqliteHandle(db);
    {
        QSqlQuery q(db);
        q.exec(u"SELECT COUNT(*), MAX(substr(masa, 1, 10)) FROM sejarah"_s);
        q.next();
        std::printf("(arrears: %lld journal entries, %d accounts, the last of %s)\n",
                    q.value(0).toLongLong(), size, qPrintable(q.value(1).toString()));
    }
    const QDate today = journal::now().date();

    // Every account aged, beside one read of the entries it reads.
    qint64 owing = 0;
    const auto [aged, bare] = measureInTurn(
        7, {},
        [&] {
            arrears::Umur u;
            arrears::readUmur(db, arrears::Query{today, {}, {}}, today, &u);
            owing = u.all.accounts;
        },
        {}, [&] { bareRead(h, "SELECT id, masa, jenis, baki, perubahan, turutan FROM sejarah"); });
    report(u"17 age every account (%1 entries)"_s.arg(
               QLocale(QLocale::English).toString(entriesFor(size))),
           size, aged, bare);
    report(u"17 accounts aged"_s, size, Stat{double(owing), 0, 1}, std::nullopt, u"accounts"_s);

    // One block of 2,000 accounts, beside a bare read of its accounts and their entries.
    const QString one = block(size / kPerBlock / 2);
    std::vector<qint64> keys;
    {
        QSqlQuery q(db);
        q.prepare(u"SELECT turutan FROM bil_air WHERE Gerai = ?"_s);
        q.addBindValue(one);
        q.exec();
        while (q.next())
            keys.push_back(q.value(0).toLongLong());
    }
    const auto [blockAged, blockBare] = measureInTurn(
        15, {},
        [&] {
            arrears::Umur u;
            arrears::readUmur(db, arrears::Query{today, one, {}}, today, &u);
        },
        {},
        [&] {
            bareRead(h, "SELECT turutan, No, Gerai, Nama, Jumlah_perlu_bayar FROM bil_air "
                        "ORDER BY susunan, turutan");
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h,
                               "SELECT id, masa, jenis, baki, perubahan FROM sejarah "
                               "WHERE turutan = ?1 ORDER BY id",
                               -1, &st, nullptr);
            for (qint64 k : keys) {
                sqlite3_bind_int64(st, 1, k);
                while (sqlite3_step(st) == SQLITE_ROW)
                    for (int c = 0; c < 5; ++c)
                        sqlite3_column_bytes(st, c);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        });
    report(u"17 age one block of %1 accounts"_s.arg(keys.size()), size, blockAged, blockBare);

    // The window, opened on that block up to its first paint; another block chosen in it; "Semua".
    ScriptedDialogs dialogs;
    const ui::Context ctx{path, &dialogs, {}};
    arrears::Tunggakan* window = nullptr;
    report(u"17 open Umur Tunggakan on one block of %1"_s.arg(keys.size()), size,
           measure(
               15,
               [&] {
                   delete window;
                   window = nullptr;
               },
               [&] {
                   window = new arrears::Tunggakan(ctx);
                   window->load(one);
                   window->show();
                   settle();
               }),
           blockAged);
    auto* combo = window->findChild<QComboBox*>(u"Combo1"_s);
    int next = 0;
    report(u"17 choose another block in it"_s, size, measure(15, {}, [&] {
               const int i = 1 + (next++ % (combo->count() - 1));
               combo->setCurrentIndex(i);
               Q_EMIT combo->activated(i);
               settle();
           }));
    // The whole, beside the bare read of the journal.
    report(u"17 open Umur Tunggakan on Semua"_s, size,
           measure(
               5,
               [&] {
                   delete window;
                   window = nullptr;
               },
               [&] {
                   window = new arrears::Tunggakan(ctx);
                   window->load();
                   window->show();
                   settle();
               }),
           bare);
    delete window;

    // Which notices the block is due, numbered.
    arrears::Umur u;
    arrears::readUmur(db, arrears::Query{today, one, {}}, today, &u);
    arrears::Plan plan;
    const auto settings = arrears::storedSettings(db);
    report(u"17 the notices a block is due"_s, size,
           measure(15, {}, [&] { arrears::planNotices(db, u, settings, today, &plan); }));
    report(u"17 notices due in that block"_s, size, Stat{double(plan.fresh.size()), 0, 1},
           std::nullopt, u"notices"_s);
}

} // namespace bench

#include "groups.h"
#include "history/sejarah.h"
#include "store/engine/sqlite_handle.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/cursor.h"
#include "store/schema/connection.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <sodium.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

// The bytes the chain covers, as stored, for one plain SHA-256 pass over them.
QByteArray journalBytes(const QString& path)
{
    store::Connection c(path);
    c.open(nullptr);
    sqlite3* h = store::sqliteHandle(c.database());
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        "SELECT id, masa, turutan, No, Gerai, Nama, jenis, bacaan, kegunaan, caj, bayaran, baki, "
        "perubahan, catatan, rantai FROM sejarah ORDER BY id";
    sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr);
    QByteArray all;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 15; ++i)
            all.append(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                       sqlite3_column_bytes(st, i));
    sqlite3_finalize(st);
    return all;
}

} // namespace

void benchJournal(const Generated& g, int size)
{
    const int runs = 101;
    const QString path = g.path + u".sejarah-13"_s;
    const QString plain = g.path + u".tanpa-sejarah"_s;
    for (const QString& p : {path, plain})
        for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(p + s);
    qint64 busy = 0;
    QFile::copy(withJournal(g, size, &busy), path);
    QFile::copy(g.path, plain);
    {
        store::Connection c(plain);
        c.open(nullptr);
        QSqlQuery(c.database()).exec(u"DROP TABLE sejarah"_s);
    }

    // A new reading stored by the store's one write path (the account read in its transaction,
    // its version checked, the figures worked out, the row and its entry written), beside the
    // row alone stored in a file without the journal, in turn.
    store::Connection withConn(path);
    withConn.open(nullptr);
    store::Accounts accounts(withConn);
    auto shown = accounts.read(1);
    store::Cursor without(plain, store::bilAir());
    without.open();
    int k = 0;
    const auto [journalled, bare] = measureInTurn(
        runs, {},
        [&] {
            const auto s = accounts.reading(*shown, QString::number(5000 + ++k), u"22/12/2026"_s);
            shown = s.account;
        },
        {},
        [&] {
            without.setField(u"Bacaan_semasa"_s, QString::number(5000 + ++k));
            without.Update({store::journal::Kind::BacaanBaru, {}, {}});
        });
    report(u"12 store a reading with its entry (1M)"_s, size, journalled, bare);

    // The statement of an account of 120 entries among a million.
    store::Connection reader(path);
    reader.open(nullptr);
    report(u"12 read a statement of 120 entries (1M)"_s, size, measure(runs, {}, [&] {
               const auto e = store::journal::entriesOf(reader.database(), busy);
               Q_UNUSED(e);
           }));
    // The window "Sejarah Akaun" of that account, up to its first paint.
    ScriptedDialogs dialogs;
    const ui::Context ctx{path, &dialogs, {}};
    history::Sejarah* window = nullptr;
    report(u"12 open the statement window, 120 entries (1M)"_s, size,
           measure(
               runs,
               [&] {
                   delete window;
                   window = nullptr;
               },
               [&] {
                   window = new history::Sejarah(ctx, busy);
                   window->load();
                   window->show();
                   for (int i = 0; i < 3; ++i)
                       QApplication::processEvents();
               }));
    delete window;

    // "Semak" over the whole journal, beside one SHA-256 pass over the same bytes in memory.
    const QByteArray bytes = journalBytes(path);
    const auto [semak, hash] = measureInTurn(
        5, {}, [&] { store::journal::verify(reader.database()); }, {},
        [&] {
            unsigned char out[crypto_hash_sha256_BYTES];
            crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(bytes.constData()),
                               static_cast<unsigned long long>(bytes.size()));
        });
    report(u"12 Semak over 1M entries"_s, size, semak, hash);
}

} // namespace bench

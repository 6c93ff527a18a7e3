#include "groups.h"

#include "history/sejarah.h"
#include "store/connection.h"
#include "store/cursor.h"
#include "store/journal.h"
#include "store/sqlite_handle.h"

#include <QApplication>
#include <QFile>
#include "support/scripted_dialogs.h"
#include <QSqlQuery>

#include <sodium.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

constexpr qint64 kEntries = 1000000;
constexpr int kStatementEntries = 120;

// A journal of kEntries entries over the accounts of the file: opening balances, then readings,
// bills and payments in turn, one account holding kStatementEntries of them. Its key.
qint64 fillJournal(const QString& path, int accounts)
{
    store::Connection c(path);
    c.open(nullptr);
    const qint64 busy = accounts / 2;
    c.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            store::journal::Writer out(db);
            const auto kinds = {store::journal::Kind::BacaanBaru, store::journal::Kind::BilTetap,
                                store::journal::Kind::Bayaran};
            qint64 written = 0, round = 0, forBusy = 0;
            while (written < kEntries) {
                for (qint64 a = 1; a <= accounts && written < kEntries; ++a) {
                    if (a == busy ? forBusy >= kStatementEntries : (round > 0 && a % 10 == 0))
                        continue;
                    const auto kind = round == 0 ? store::journal::Kind::BakiAwal : *(kinds.begin() + round % 3);
                    const QString v = QString::number(1000 + round * 17);
                    const store::journal::Row before{{u"Bacaan_semasa"_s, v}, {u"Jumlah_perlu_bayar"_s, u"25.00"_s}};
                    const store::journal::Row after{{u"Nama"_s, u"Ahmad Bin Ismail"_s}, {u"No"_s, QString::number(a % 100)},
                                                    {u"Gerai"_s, u"Pasar Besar"_s}, {u"Bacaan_semasa"_s, v + u"1"_s},
                                                    {u"kegunaan"_s, u"34.00"_s}, {u"Bil_semasa"_s, u"19.38"_s},
                                                    {u"BTRM"_s, u"40.00"_s}, {u"Jumlah_perlu_bayar"_s, u"44.38"_s}};
                    if (!out.append(store::journal::accountEntry(kind, a, round == 0 ? store::journal::Row{} : before, after), err))
                        return false;
                    ++written;
                    forBusy += a == busy;
                }
                ++round;
            }
            return true;
        },
        nullptr);
    return busy;
}

// The bytes the chain covers, as stored, for one plain SHA-256 pass over them.
QByteArray journalBytes(const QString& path)
{
    store::Connection c(path);
    c.open(nullptr);
    sqlite3* h = store::sqliteHandle(c.database());
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "SELECT id, masa, turutan, No, Gerai, Nama, jenis, bacaan, kegunaan, caj, bayaran, baki, "
                           "perubahan, catatan, rantai FROM sejarah ORDER BY id";
    sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr);
    QByteArray all;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 15; ++i)
            all.append(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    sqlite3_finalize(st);
    return all;
}

} // namespace

void benchJournal(const Generated& g, int size)
{
    const int runs = 101;
    const QString path = g.path + u".sejarah"_s;
    const QString plain = g.path + u".tanpa-sejarah"_s;
    for (const QString& p : {path, plain})
        for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(p + s);
    QFile::copy(g.path, path);
    QFile::copy(g.path, plain);
    {
        store::Connection c(plain);
        c.open(nullptr);
        QSqlQuery(c.database()).exec(u"DROP TABLE sejarah"_s);
    }
    const qint64 busy = fillJournal(path, size);

    // A completed reading stored with its entry, beside the same store in a file without the
    // journal, in turn.
    store::Cursor with(path, store::bilAir()), without(plain, store::bilAir());
    with.open();
    without.open();
    int k = 0;
    const auto storeOn = [&](store::Cursor& c) {
        return [&] {
            c.setField(u"Bacaan_semasa"_s, QString::number(5000 + ++k));
            c.Update({store::journal::Kind::BacaanBaru, {}, {}});
        };
    };
    const auto [journalled, bare] = measureInTurn(runs, {}, storeOn(with), {}, storeOn(without));
    report(u"13 store an account with its entry (1M)"_s, size, journalled, bare);

    // The statement of an account of 120 entries among a million.
    store::Connection reader(path);
    reader.open(nullptr);
    report(u"13 read a statement of 120 entries (1M)"_s, size, measure(runs, {}, [&] {
               const auto e = store::journal::entriesOf(reader.database(), busy);
               Q_UNUSED(e);
           }));
    // The window "Sejarah Akaun" of that account, up to its first paint.
    ScriptedDialogs dialogs;
    const ui::Context ctx{path, &dialogs, {}};
    history::Sejarah* window = nullptr;
    report(u"13 open the statement window, 120 entries (1M)"_s, size,
           measure(runs, [&] { delete window; window = nullptr; },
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
    report(u"13 Semak over 1M entries"_s, size, semak, hash);
}

} // namespace bench

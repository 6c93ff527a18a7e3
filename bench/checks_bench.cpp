// The checks before a batch of bills: every account of a selection of `size` accounts against a
// journal of a million entries, beside one bare scan of the selection and of the journal.
#include "checks/selection.h"
#include "checks/semakan.h"
#include "groups.h"
#include "reports/form2.h"
#include "reports/selection.h"
#include "store/engine/sqlite_handle.h"
#include "store/figures/numbers.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

constexpr qint64 kEntries = 1000000;
const QDate kToday(2026, 12, 22); // the generated readings are of 18/12/2026

struct Current
{
    qint64 key;
    double reading, usage;
};

std::vector<Current> accountsOf(const QString& path)
{
    store::Connection c(path);
    c.open(nullptr);
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    q.exec(u"SELECT turutan, Bacaan_semasa, kegunaan FROM bil_air ORDER BY turutan"_s);
    std::vector<Current> out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(),
                       numbers::readDouble(q.value(1).toString()).value_or(0),
                       numbers::readDouble(q.value(2).toString()).value_or(0)});
    return out;
}

// The journal of a council office after some months: an opening balance for every account,
// then a month after month of a reading and a payment for every account, the readings of each
// account leading up to the one it shows now; one account in fifty used far more in one month.
// kEntries entries in all.
void fillJournal(const QString& path)
{
    const std::vector<Current> accounts = accountsOf(path);
    store::Connection c(path);
    c.open(nullptr);
    const qint64 perRound = qint64(accounts.size()) * 2;
    const int rounds = int((kEntries - qint64(accounts.size()) + perRound - 1) / perRound);
    c.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            store::journal::Writer out(db);
            qint64 written = 0;
            const auto append = [&](store::journal::Kind kind, const Current& a, double reading,
                                    double usage) {
                const store::journal::Row after{{u"Nama"_s, u"Ahmad Bin Ismail"_s},
                                                {u"No"_s, QString::number(a.key % 100)},
                                                {u"Gerai"_s, u"Pasar Besar"_s},
                                                {u"Bacaan_semasa"_s, numbers::writeDouble(reading)},
                                                {u"kegunaan"_s, numbers::money(usage)},
                                                {u"Bil_semasa"_s, numbers::money(usage * 0.57)},
                                                {u"BTRM"_s, u"40.00"_s},
                                                {u"Jumlah_perlu_bayar"_s, u"44.38"_s}};
                const store::journal::Row before{
                    {u"Bacaan_semasa"_s, numbers::writeDouble(reading - usage)},
                    {u"Jumlah_perlu_bayar"_s, u"25.00"_s}};
                ++written;
                return out.append(store::journal::accountEntry(kind, a.key,
                                                               written <= qint64(accounts.size())
                                                                   ? store::journal::Row{}
                                                                   : before,
                                                               after),
                                  err) != 0;
            };
            for (const Current& a : accounts)
                if (!append(store::journal::Kind::BakiAwal, a, a.reading - a.usage * (rounds + 1),
                            a.usage))
                    return false;
            for (int r = rounds - 1; r >= 0 && written < kEntries; --r) {
                for (const Current& a : accounts) {
                    if (written >= kEntries)
                        break;
                    const double usage =
                        (a.key % 50 == 0 && r == 2) ? a.usage * 10 : a.usage + (a.key + r) % 5;
                    if (!append(store::journal::Kind::BacaanBaru, a, a.reading - a.usage * r,
                                r ? usage : a.usage))
                        return false;
                    if (written < kEntries &&
                        !append(store::journal::Kind::Bayaran, a, a.reading, usage))
                        return false;
                }
            }
            return true;
        },
        nullptr);
}

// Reads every row of a statement once, straight from SQLite, its first column as text.
qint64 scan(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    qint64 n = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        n += sqlite3_column_text(st, 0) != nullptr && sqlite3_column_bytes(st, 0) > 0;
    sqlite3_finalize(st);
    return n;
}

template <typename T> T* visible(QWidget* parent, const QString& name)
{
    for (T* w : parent->findChildren<T*>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

} // namespace

void benchChecks(const Generated& g, int size)
{
    const int runs = 15;
    const QString path = g.path + u".semakan"_s;
    for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + s);
    QFile::copy(g.path, path);
    fillJournal(path);
    store::Connection conn(path);
    conn.open(nullptr);
    reports::salin(conn, u"Semua"_s, false, nullptr);
    QSqlDatabase db = conn.database();
    sqlite3* h = store::sqliteHandle(db);
    {
        QSqlQuery q(db);
        q.exec(u"SELECT COUNT(*) FROM sejarah"_s);
        q.next();
        std::printf("(checks: %lld journal entries, %d accounts)\n", q.value(0).toLongLong(), size);
    }

    // The checks over the whole selection, beside one scan of the selection and of the whole
    // journal, in turn.
    qint64 named = 0;
    const auto [checked, bare] = measureInTurn(
        runs, {},
        [&] { named = checks::checkSelection(db, checks::storedLimits(db), kToday)->size(); }, {},
        [&] {
            scan(h,
                 "SELECT turutan, asal, No, Gerai, Nama, Bacaan_dahulu, Bacaan_semasa, kegunaan, "
                 "Tarikh_bacaan_semasa, Tunggakan, Bil_semasa, lain_lain, Jumlah_perlu_bayar, BTRM "
                 "FROM bil_air_aktif ORDER BY turutan");
            scan(h, "SELECT turutan, jenis, bacaan, kegunaan FROM sejarah ORDER BY id");
        });
    report(u"15 checks of the selection (1M entries)"_s, size, checked, bare);
    // The same checks beside the reads they make, bare: the selection and the journal's index
    // of readings.
    const QByteArray readings =
        u"SELECT turutan, jenis, bacaan, kegunaan FROM sejarah WHERE %1 ORDER BY turutan, id"_s
            .arg(store::journal::readingKinds())
            .toUtf8();
    const auto [again, reads] = measureInTurn(
        runs, {}, [&] { checks::checkSelection(db, checks::storedLimits(db), kToday); }, {},
        [&] {
            scan(h,
                 "SELECT turutan, asal, No, Gerai, Nama, Bacaan_dahulu, Bacaan_semasa, kegunaan, "
                 "Tarikh_bacaan_semasa, Tunggakan, Bil_semasa, lain_lain, Jumlah_perlu_bayar, BTRM "
                 "FROM bil_air_aktif ORDER BY turutan");
            scan(h, readings.constData());
        });
    report(u"15 (the same, beside the reads they make)"_s, size, again, reads);
    report(u"15 accounts named by the checks"_s, size, Stat{double(named), 0, 1}, std::nullopt,
           u"accounts"_s);

    // "Semak" in the report window, up to the list shown.
    ScriptedDialogs dialogs;
    auto* form = new reports::Form2(ui::Context{path, &dialogs, {}});
    form->load();
    form->show();
    QApplication::processEvents();
    auto* semak = form->findChild<QPushButton*>(u"Command7"_s);
    report(u"15 Semak up to the list shown"_s, size,
           measure(
               5,
               [&] {
                   if (auto* w = visible<QDialog>(form, u"Semakan"_s))
                       w->reject();
                   QApplication::processEvents();
               },
               [&] {
                   semak->click();
                   QApplication::processEvents();
               }),
           checked);
    delete form;
}

} // namespace bench

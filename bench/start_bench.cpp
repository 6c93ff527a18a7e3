// What the start does to an existing file after the login window shows, while it takes no
// input: SQLite's quick_check of every page, and the comparison of the kept runs and totals with
// the rows, side by side; beside one bare read of the file's bytes and integrity_check.
#include "app/startup.h"
#include "groups.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/steps/database.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

void readBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray piece;
    quint64 sum = 0;
    while (!(piece = f.read(4 << 20)).isEmpty())
        sum += quint8(piece[piece.size() / 2]);
    if (sum == 1)
        std::printf(" ");
}

void integrity(const QString& path)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(store::readOnlyName(path).toUtf8().constData(), &h,
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_exec(h, "PRAGMA integrity_check", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

bool drifted(const QString& path)
{
    std::optional<bool> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bench-susunan"_s);
        db.setDatabaseName(store::readOnlyName(path));
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s);
        if (db.open() && db.transaction()) {
            QSqlError err;
            out = store::kept::drifted(db, err);
            db.rollback();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"bench-susunan"_s);
    return out.value_or(true);
}

} // namespace

void benchStartChecks(const Generated& g, int size)
{
    const int runs = 5;
    QString damage;
    bool drift = false;
    auto [check, bare] = measureInTurn(
        runs, {}, [&] { damage = store::damageOf(g.path); }, {}, [&] { readBytes(g.path); });
    if (!damage.isEmpty())
        std::printf("quick_check found: %s\n", qPrintable(damage));
    report(u"19 quick_check at start"_s, size, check, bare);
    report(u"19 (integrity_check, for comparison)"_s, size,
           measure(runs, {}, [&] { integrity(g.path); }), bare);
    report(u"19 kept runs and totals against the rows"_s, size,
           measure(runs, {}, [&] { drift = drifted(g.path); }));
    if (drift)
        std::printf("the generated file's kept runs or totals differ from its rows\n");
    report(u"19 both side by side, as the start runs them"_s, size,
           measure(runs, {},
                   [&] {
                       std::thread t([&] { damage = store::damageOf(g.path); });
                       drift = drifted(g.path);
                       t.join();
                   }),
           check);
    report(u"19 the whole wait after the login window shows"_s, size, measure(runs, {}, [&] {
               ScriptedDialogs d;
               app::prepareDatabase(g.path, d, {});
           }));
    // The same file with a journal of a million entries beside its accounts.
    const QString journal = withJournal(g, size);
    auto [checkJournal, bareJournal] = measureInTurn(
        runs, {}, [&] { damage = store::damageOf(journal); }, {}, [&] { readBytes(journal); });
    report(u"19 quick_check, journal of 1,000,000 entries"_s, size, checkJournal, bareJournal);
    report(u"19 the whole wait, journal of 1,000,000 entries"_s, size, measure(runs, {}, [&] {
               ScriptedDialogs d;
               app::prepareDatabase(journal, d, {});
           }));
}

} // namespace bench

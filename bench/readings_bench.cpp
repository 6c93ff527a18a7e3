#include "checks/rules.h"
#include "groups.h"
#include "readings/bacaan_blok.h"
#include "readings/csv.h"
#include "readings/import.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTableView>
#include <QVariant>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

constexpr int kBlock = 2000;

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QString copyOf(const QString& path, const QString& suffix)
{
    const QString copy = path + suffix;
    for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(copy + s);
    QFile::copy(path, copy);
    return copy;
}

// A block of kBlock accounts: one of the generated blocks with the first accounts of the next one
// joined to it (a second run of the block further on).
QString blockOf(const QString& path, const Generated& g, QList<qint64>* keys)
{
    store::Connection c(path);
    c.open(nullptr);
    const QString block = g.blocks.value(1), next = g.blocks.value(2);
    QSqlQuery q(c.database());
    q.prepare(u"SELECT COUNT(*) FROM bil_air WHERE \"Gerai\" = ?"_s);
    q.addBindValue(block);
    q.exec();
    q.next();
    const int have = q.value(0).toInt();
    q.finish();
    c.write(
        [&](QSqlDatabase& db, QSqlError&) {
            QSqlQuery u(db);
            // Numbered after the block's own, so that no stall number is there twice.
            u.prepare(
                u"UPDATE bil_air SET \"Gerai\" = ?, \"No\" = CAST(\"No\" AS INTEGER) + ? WHERE "
                u"turutan IN "
                "(SELECT turutan FROM bil_air WHERE \"Gerai\" = ? ORDER BY susunan LIMIT ?)"_s);
            u.addBindValue(block);
            u.addBindValue(have);
            u.addBindValue(next);
            u.addBindValue(std::max(0, kBlock - have));
            return u.exec();
        },
        nullptr);
    q.prepare(u"SELECT turutan FROM bil_air WHERE \"Gerai\" = ? ORDER BY susunan"_s);
    q.addBindValue(block);
    q.exec();
    while (q.next())
        keys->append(q.value(0).toLongLong());
    return block;
}

} // namespace

void benchReadings(const Generated& g, int size)
{
    // The generated readings are of 18/12/2026: this month's are taken a month on.
    checks::setToday([] { return QDate(2027, 1, 18); });
    const QString path = copyOf(g.path, u".bacaan"_s);
    QList<qint64> keys;
    const QString block = blockOf(path, g, &keys);
    const int runs = 11;

    // Opening the grid on the block, up to its repaint, beside one bare read of the block's rows.
    ScriptedDialogs dialogs;
    const ui::Context ctx{path, &dialogs, {}};
    readings::BacaanBlok* w = nullptr;
    const Stat open = measure(
        runs,
        [&] {
            delete w;
            w = nullptr;
            settle();
        },
        [&] {
            w = new readings::BacaanBlok(ctx, block);
            w->load();
            w->show();
            settle();
        });
    store::Connection bare(path);
    bare.open(nullptr);
    const Stat scan = measure(runs, {}, [&] {
        QSqlQuery q(bare.database());
        q.setForwardOnly(true);
        q.prepare(u"SELECT * FROM bil_air WHERE \"Gerai\" = ? ORDER BY susunan"_s);
        q.addBindValue(block);
        q.exec();
        int n = 0;
        while (q.next())
            n += !q.value(1).toString().isEmpty();
    });
    report(u"17 open the reading grid, a block of %1"_s.arg(w->block().rows().size()), size, open,
           scan);

    // One reading typed and stored from it, up to the row shown and the next row's cell.
    auto* view = w->findChild<QTableView*>(u"DataGrid1"_s);
    int row = 0;
    report(u"17 store one reading from the grid"_s, size, measure(runs, {}, [&] {
               const auto& a = w->block().rows()[row].account;
               const QString reading = QString::number(a.value(u"Bacaan_semasa").toLongLong() + 31);
               view->model()->setData(view->model()->index(row++, readings::BacaanSemasa), reading);
               settle();
           }));
    delete w;

    // A file of kBlock readings imported (read, matched, checked, each stored), beside as many
    // readings stored by the store directly as the account screen stores them, on copies alike.
    QList<readings::csv::Line> lines;
    {
        store::Connection c(path);
        c.open(nullptr);
        store::Accounts a(c);
        for (qint64 key : keys) {
            const auto acc = a.read(key);
            lines.append({0, acc->value(u"No"), acc->value(u"Gerai"),
                          QString::number(acc->value(u"Bacaan_semasa").toLongLong() + 29),
                          u"17/01/2027"_s});
        }
    }
    const QByteArray file = readings::csv::write(lines);
    QString forImport, forStore;
    int imported = 0, storedDirectly = 0;
    const auto [import, direct] = measureInTurn(
        3, [&] { forImport = copyOf(path, u".import"_s); },
        [&] {
            store::Connection c(forImport);
            c.open(nullptr);
            auto p = readings::plan(c, *readings::csv::parse(file), block, QDate(2027, 1, 18));
            store::Accounts a(c);
            imported = int(readings::storePlan(a, *p, true).stored.size());
        },
        [&] { forStore = copyOf(path, u".terus"_s); },
        [&] {
            store::Connection c(forStore);
            c.open(nullptr);
            store::Accounts a(c);
            storedDirectly = 0;
            for (qsizetype i = 0; i < keys.size(); ++i)
                storedDirectly +=
                    a.reading(*a.read(keys[i]), lines[i].bacaan, lines[i].tarikh).ok();
        });
    report(u"17 import a file of %1 readings (%2 stored)"_s.arg(lines.size()).arg(imported), size,
           import, direct);
    Q_UNUSED(storedDirectly);
    checks::setToday({});
}

} // namespace bench

#include "datagen.h"

#include "store/figures/numbers.h"
#include "store/journal/journal.h"
#include "store/operations/susun.h"
#include "store/reads/kept.h"
#include "store/reads/order.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "store/steps/database.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <numeric>
#include <random>

using namespace Qt::StringLiterals;
using kelumbar::numbers::money;

namespace bench {

namespace {

const QStringList kPlaces{u"Pasar Besar"_s, u"Gerai Tamu"_s, u"Medan Selera"_s, u"Pasar Malam"_s,
                          u"Pekan Lama"_s,  u"Taman Sri"_s,  u"Kampung Baru"_s, u"Jalan Masjid"_s,
                          u"Tanjung Aru"_s, u"Bukit Indah"_s};
const QStringList kKinds{u""_s, u" Blok B"_s, u" Blok C"_s, u" Tambahan"_s, u" Utara"_s};
const QStringList kFirst{u"Ahmad"_s,    u"Siti"_s,   u"Kamal"_s,     u"Nur Aini"_s,
                         u"Lim"_s,      u"Rajes"_s,  u"Faridah"_s,   u"Mohd Yusof"_s,
                         u"Ah Chong"_s, u"Zainab"_s, u"Jos\u00e9"_s, u"Halimah"_s};
const QStringList kLast{u"Bin Ismail"_s,   u"Binti Hassan"_s, u"Bin Abd. Rahman"_s, u"A/L Muthu"_s,
                        u"Binti Mansor"_s, u"D'Cruz"_s,       u"Bin Osman"_s,       u"Wei Ming"_s};

constexpr qint64 kEntries = 1000000;
// Upper limit for the busy account alone; a journal that fills up in fewer rounds leaves it with
// fewer entries.
constexpr int kStatementEntries = 120;

void fillJournal(const QString& path, int accounts, qint64 busy)
{
    kelumbar::store::Connection c(path);
    c.open(nullptr);
    namespace journal = kelumbar::store::journal;
    c.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            journal::Writer out(db);
            const auto kinds = {journal::Kind::BacaanBaru, journal::Kind::BilTetap,
                                journal::Kind::Bayaran};
            qint64 written = 0, round = 0, forBusy = 0;
            while (written < kEntries) {
                for (qint64 a = 1; a <= accounts && written < kEntries; ++a) {
                    if (a == busy ? forBusy >= kStatementEntries : (round > 0 && a % 10 == 0))
                        continue;
                    const auto kind =
                        round == 0 ? journal::Kind::BakiAwal : *(kinds.begin() + round % 3);
                    const QString v = QString::number(1000 + round * 17);
                    const journal::Row before{{u"Bacaan_semasa"_s, v},
                                              {u"Jumlah_perlu_bayar"_s, u"25.00"_s}};
                    const journal::Row after{{u"Nama"_s, u"Ahmad Bin Ismail"_s},
                                             {u"No"_s, QString::number(a % 100)},
                                             {u"Gerai"_s, u"Pasar Besar"_s},
                                             {u"Bacaan_semasa"_s, v + u"1"_s},
                                             {u"kegunaan"_s, u"34.00"_s},
                                             {u"Bil_semasa"_s, u"19.38"_s},
                                             {u"BTRM"_s, u"40.00"_s},
                                             {u"Jumlah_perlu_bayar"_s, u"44.38"_s}};
                    if (!out.append(journal::accountEntry(
                                        kind, a, round == 0 ? journal::Row{} : before, after),
                                    err))
                        return false;
                    ++written;
                    forBusy += a == busy;
                }
                ++round;
            }
            return true;
        },
        nullptr);
}

} // namespace

// Filling the journal is slow, so a copy already on disk is used as it stands. Delete it after
// changing fillJournal or the generated accounts, or the old content is measured. The key goes to
// busy either way, and busy may be null.
QString withJournal(const Generated& g, int accounts, qint64* busy)
{
    const QString path = g.path + u".sejarah"_s;
    const qint64 key = accounts / 2;
    if (busy)
        *busy = key;
    if (!QFile::exists(path)) {
        // A -wal left from an earlier copy must not lie beside the new file, as SQLite could take
        // it for that file's own.
        for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(path + s);
        QFile::copy(g.path, path);
        fillJournal(path, accounts, key);
    }
    return path;
}

Generated generate(const QString& folder, int accounts, bool shuffled)
{
    Generated g;
    QDir().mkpath(folder);
    g.path = QDir(folder).filePath(
        u"bil air %1%2.db"_s.arg(accounts).arg(shuffled ? u" susun"_s : QString()));
    for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(g.path + s);
    QString error;
    kelumbar::store::createDatabase(g.path, u"rahsia"_s, &error);

    for (int b = 0; b < 50; ++b)
        g.blocks << kPlaces[b % 10] + kKinds[b / 10];
    // Blocks 0 to 48 are of one size, block 0 in two runs (half at the start, half at the
    // end); the last block, 49, takes the rest and is the largest.
    const int perBlock = accounts / 60;
    struct Run
    {
        int block, count;
    };
    QList<Run> runs{{0, perBlock / 2}};
    for (int b = 1; b < 49; ++b)
        runs.append({b, perBlock});
    runs.append({49, accounts - 49 * perBlock});
    runs.append({0, perBlock - perBlock / 2});
    g.largestBlock = g.blocks[49];
    g.lastBlock = g.blocks[49];

    const auto& table = kelumbar::store::bilAir();
    QList<QVariantList> cols(table.fields.size());
    QRandomGenerator rng(accounts);
    int n = 0;
    for (const Run& r : runs) {
        for (int i = 0; i < r.count; ++i, ++n) {
            const int before = 1000 + int(rng.bounded(5000));
            const int used = int(rng.bounded(80));
            const double price = 0.57;
            const double bill = std::max(used * price, 3.0);
            const double arrears = double(rng.bounded(20000)) / 100.0;
            const double other = (n % 7 == 0) ? 5.0 : 0.0;
            const QStringList values{
                kFirst[n % kFirst.size()] + u' ' + kLast[(n / 3) % kLast.size()],
                QString::number(i + 1),
                g.blocks[r.block],
                money(double(rng.bounded(30000)) / 100.0),
                u"%1/%2/2026"_s.arg(1 + n % 28, 2, 10, QChar(u'0'))
                    .arg(1 + n % 12, 2, 10, QChar(u'0')),
                u"18/11/2026"_s,
                u"18/12/2026"_s,
                QString::number(before),
                QString::number(before + used),
                money(double(used)),
                u"0.57"_s,
                money(bill),
                money(arrears),
                money(other),
                money(arrears + bill + other),
                u"0.00"_s,
                u"0.00"_s,
            };
            for (int c = 0; c < values.size(); ++c)
                cols[c] << values[c];
        }
    }

    if (shuffled) { // the rows in a random order of adding
        QList<int> order(cols.value(0).size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), std::mt19937(unsigned(accounts)));
        for (auto& c : cols) {
            QVariantList mixed;
            mixed.reserve(c.size());
            for (int i : std::as_const(order))
                mixed << c[i];
            c = mixed;
        }
    }
    const QString name = u"bench-gen"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(g.path);
        db.open();
        QStringList names, marks;
        for (const auto& f : table.fields) {
            names << u"\"%1\""_s.arg(f.name);
            marks << u"?"_s;
        }
        db.transaction();
        QSqlQuery q(db);
        q.prepare(
            u"INSERT INTO bil_air (%1) VALUES (%2)"_s.arg(names.join(u','), marks.join(u',')));
        for (const auto& c : std::as_const(cols))
            q.addBindValue(c);
        q.execBatch();
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Written straight into the table: what the store keeps beside the accounts made from them,
    // and the accounts put in the order of their blocks where the order of adding was random.
    kelumbar::store::Connection c(g.path);
    c.open(nullptr);
    c.write(
        [](QSqlDatabase& db, QSqlError& err) {
            return kelumbar::store::kept::rebuild(db, err) &&
                   kelumbar::store::kept::rebuildSelection(db, err);
        },
        nullptr);
    if (shuffled) {
        QString error;
        if (const auto p = kelumbar::store::order::plan(c.database(), &error))
            kelumbar::store::order::apply(c, *p, &error);
    }
    return g;
}

} // namespace bench

// The checks of a large selection walk it in ranges of its keys at once: what they find and name
// is what one walk of the whole finds, row for row, reason for reason.
#include "checks/selection.h"
#include "checks/selection_rows.h"
#include "reports/selection.h"
#include "store/journal/journal.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using store::journal::Kind;

namespace {

const QDate kToday(2026, 12, 22);

// Each listed row, its names and its reasons, in the list's order.
QStringList shown(const QList<checks::Listed>& listed)
{
    QStringList out;
    for (const auto& l : listed)
        out << u"%1 | %2 | %3 | %4 | %5 | %6"_s.arg(l.row)
                   .arg(l.no, l.gerai, l.nama, checks::reasons(l.found, u" / "))
                   .arg(l.account);
    return out;
}

// The rows per walk set for one test, and set back.
class RowsPerWalk
{
public:
    explicit RowsPerWalk(int rows) : m_was(checks::pieces::rowsPerWalk())
    {
        checks::pieces::rowsPerWalk() = rows;
    }
    ~RowsPerWalk() { checks::pieces::rowsPerWalk() = m_was; }

private:
    int m_was;
};

} // namespace

class TestSelectionParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rangesFindWhatOneWalkFinds()
    {
        if (TestDb::onServer())
            QSKIP("A server's selection is read in one query.");
        TestDb db;
        // Blocks whose spellings differ in case and blanks, spread over the whole selection so
        // that every range meets several and one spelling's rows stand in more than one range;
        // usages far from the block's, a zero usage, totals that do not add up, dates too old.
        const QStringList blocks{u"Pasar"_s, u"Medan"_s, u"pasar"_s, u"Medan "_s, u"Tamu"_s};
        {
            store::Connection c(db.path());
            QVERIFY(c.open(nullptr));
            QVERIFY(c.write(
                [&](QSqlDatabase& d, QSqlError& err) {
                    QSqlQuery q(d);
                    q.prepare(
                        u"INSERT INTO bil_air (\"Nama\", \"No\", \"Gerai\", \"Bacaan_dahulu\", "
                        "\"Bacaan_semasa\", kegunaan, \"Tarikh_bacaan_dahulu\", "
                        "\"Tarikh_bacaan_semasa\", \"Tunggakan\", \"Bil_semasa\", lain_lain, "
                        "\"Jumlah_perlu_bayar\", \"BTRM\", susunan) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
                    for (int i = 0; i < 400; ++i) {
                        const int usage = i % 37 == 0 ? 400 : (i % 53 == 0 ? 0 : 30 + i % 9);
                        const QString block = blocks[i % 23 == 0         ? 2 + (i / 23) % 2
                                                     : (i / 40) % 2 == 0 ? 0
                                                                         : i % 5];
                        q.addBindValue(u"Akaun %1"_s.arg(i));
                        q.addBindValue(QString::number(i % 100));
                        q.addBindValue(block);
                        q.addBindValue(u"1000"_s);
                        q.addBindValue(QString::number(1000 + usage));
                        q.addBindValue(u"%1.00"_s.arg(usage));
                        q.addBindValue(u"18/11/2026"_s);
                        q.addBindValue(i % 61 == 0 ? u"01/09/2026"_s : u"18/12/2026"_s);
                        q.addBindValue(u"10.00"_s);
                        q.addBindValue(u"17.10"_s);
                        q.addBindValue(u"0.00"_s);
                        q.addBindValue(i % 43 == 0 ? u"27.11"_s : u"27.10"_s);
                        q.addBindValue(u"0.00"_s);
                        q.addBindValue(i + 1);
                        if (!q.exec()) {
                            err = q.lastError();
                            return false;
                        }
                    }
                    QSqlError e;
                    return store::kept::rebuild(d, e);
                },
                nullptr));
            // Past readings for some accounts: above their usual usage, and the usual.
            QVERIFY(c.write(
                [&](QSqlDatabase& d, QSqlError& err) {
                    store::journal::Writer out(d);
                    for (qint64 key = 1; key <= 400; key += 7)
                        for (int k = 0; k < 4; ++k) {
                            store::journal::Draft draft;
                            draft.kind = Kind::BacaanBaru;
                            draft.account = key;
                            draft.bacaan = QString::number(900 + 25 * k);
                            draft.kegunaan = u"%1.00"_s.arg(key % 3 == 0 ? 5 : 30);
                            if (!out.append(draft, err))
                                return false;
                        }
                    return true;
                },
                nullptr));
            QVERIFY(reports::salin(c, u"Semua"_s, false, nullptr) == reports::Salin::Copied);
            // Accounts changed and gone after Lihat, at the start, inside and at the end.
            QSqlQuery q(c.database());
            QVERIFY(q.exec(u"UPDATE bil_air SET \"Nama\" = 'Diubah', versi = versi + 1 "
                           "WHERE turutan IN (1, 150, 151, 399)"_s));
            QVERIFY(q.exec(u"DELETE FROM bil_air WHERE turutan IN (2, 222, 400)"_s));
        }

        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QString error;
        std::optional<QList<checks::Listed>> whole, ranges;
        {
            RowsPerWalk one(1 << 30);
            whole = checks::checkSelection(c.database(), checks::Limits{}, kToday, &error);
        }
        QVERIFY2(whole, qPrintable(error));
        {
            RowsPerWalk many(1);
            ranges = checks::checkSelection(c.database(), checks::Limits{}, kToday, &error);
        }
        QVERIFY2(ranges, qPrintable(error));
        // Something of every kind was found, and the same in both.
        const QString all = shown(*whole).join(u'\n');
        for (const char16_t* reason :
             {u"Kegunaan sifar", u"akaun lain gerai", u"bacaan terakhir", u"Ejaan gerai berbeza",
              u"bukan tunggakan", u"sudah 112 hari", u"telah dipadam", u"telah diubah"})
            QVERIFY2(all.contains(QStringView(reason)), qPrintable(QString::fromUtf16(reason)));
        QCOMPARE(shown(*ranges), shown(*whole));
    }
};

QTEST_GUILESS_MAIN(TestSelectionParts)
#include "test_selection_parts.moc"

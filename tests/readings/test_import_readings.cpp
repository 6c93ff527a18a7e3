// Readings from a file: a preview of what every line will do, "Simpan" storing those marked to
// store, "Simpan Juga" those with findings too, the same file again storing nothing twice, a
// failure that stops and says what was stored, a malformed file refused changing nothing.
#include "grid.h"
#include "readings/import.h"
#include "readings/import_bacaan.h"

#include <QFile>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Status = readings::Planned::Status;

namespace {

// Pasar: Ali 1 (1000), Chong 2 (2000), Devi 3 (read 20/12/2026 at 3010), Eve 4 (1090 after three
// readings of 30), Fong 5 (5000, a four-digit meter at 9990 from Gerai Lama); Kedai: Abu 1.
void accounts(Grid& g)
{
    // Keys follow the order of these calls: Ali 1, Chong 2, Devi 3, Eve 4, Fong 5, Abu 6. The
    // tests name accounts by key, so a new account belongs at the end.
    g.db.addAccount(stall(u"Ali"_s, u"1"_s, u"1000"_s));
    g.db.addAccount(stall(u"Chong"_s, u"2"_s, u"2000"_s));
    g.db.addAccount(stall(u"Devi"_s, u"3"_s, u"3000"_s));
    // Eve's opening reading is dated 01/08/2026 so that the three readings stored below come after
    // it in order.
    g.db.addAccount(stall(u"Eve"_s, u"4"_s, u"1000"_s, u"Pasar"_s,
                          {{u"Tarikh_bacaan_semasa"_s, u"01/08/2026"_s}}));
    g.db.addAccount(stall(u"Fong"_s, u"5"_s, u"9990"_s));
    g.db.addAccount(stall(u"Abu"_s, u"1"_s, u"500"_s, u"Kedai"_s));
    QVERIFY(g.readElsewhere(3, u"3010"_s, u"20/12/2026"_s).ok());
    // Three readings of 30 a month give Eve a usual usage to compare with; 1990 after 1090 is 900,
    // far over 3 times that.
    for (const auto& [r, d] :
         {std::pair{u"1030"_s, u"01/09/2026"_s}, std::pair{u"1060"_s, u"01/10/2026"_s},
          std::pair{u"1090"_s, u"01/11/2026"_s}})
        QVERIFY(g.readElsewhere(4, r, d).ok());
    // Four digits make 9999 the largest reading, so 5 after 9990 is 10000 - 9990 + 5 = 15 units
    // instead of a drop.
    store::Connection c(g.db.path());
    QVERIFY(c.open(nullptr));
    store::Accounts a(c);
    QVERIFY(a.setDigits(*a.read(5), u"4"_s).ok());
}

const QByteArray kFile = "\xEF\xBB\xBFNo;Gerai;Bacaan;Tarikh\r\n"
                         "1;Pasar;1030;21/12/2026\r\n"
                         "2;;2010;\r\n"
                         "9;Pasar;100;\r\n"
                         "1;kedai;abc;\r\n"
                         "3;PASAR;3010;20/12/2026\r\n"
                         "4;Pasar;1990;\r\n"
                         "5;Pasar;5;\r\n"
                         "\"2\";\"Pasar\";\"2020\";\"2026-12-22\"\r\n";

// Parses and plans on a connection of its own, closed on return, so the plan is a snapshot of the
// accounts at that moment. A parse or a plan that fails gives an empty list; callers notice it by
// the size or count they compare next.
QList<readings::Planned> planOf(Grid& g, const QByteArray& bytes)
{
    store::Connection c(g.db.path());
    c.open(nullptr);
    const auto f = readings::csv::parse(bytes);
    if (!f)
        return {};
    return readings::plan(c, *f, u"Pasar"_s, QDate(2026, 12, 22))
        .value_or(QList<readings::Planned>());
}

// The name is fixed, so a second call on the same directory replaces the first file. The QFile
// closes as the function returns, which flushes the bytes before anyone opens the path.
QString write(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(u"bacaan.csv"_s);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

} // namespace

class TestImportReadings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What every line will do, before anything is stored.
    void preview()
    {
        Grid g;
        accounts(g);
        const qsizetype before = g.journal(1).size() + g.journal(2).size();
        const auto p = planOf(g, kFile);
        QCOMPARE(p.size(), 8);
        QStringList said;
        // Each text starts with the line number in the file, so these comparisons also pin the
        // numbering.
        for (const auto& l : p)
            said << u"%1 %2"_s.arg(l.line.line).arg(l.keputusan);
        QCOMPARE(said[0], u"2 akan disimpan"_s);
        QCOMPARE(said[1], u"3 berulang dalam fail (baris 3, 9)"_s);
        QCOMPARE(said[2], u"4 akaun tidak dijumpai"_s);
        QCOMPARE(said[3], u"5 bukan nombor"_s);
        QCOMPARE(said[4], u"6 sudah dibaca"_s);
        QVERIFY2(said[5].startsWith(u"7 Kegunaan 900.00 lebih daripada 3 kali"_s),
                 qPrintable(said[5]));
        QCOMPARE(said[6], u"8 Meter berpusing? Kegunaan 15 (9990 ke 0005)"_s);
        QCOMPARE(said[7], u"9 berulang dalam fail (baris 3, 9)"_s);
        QCOMPARE(p[0].status, Status::Simpan);
        QCOMPARE(p[0].date, u"21/12/2026"_s);
        QCOMPARE(p[1].status, Status::Berulang);
        QCOMPARE(p[2].status, Status::TiadaAkaun);
        QCOMPARE(p[3].status, Status::BukanNombor);
        // The account is filled in although the reading is refused, so the preview can still show
        // the name.
        QCOMPARE(p[3].account.value(u"Nama"),
                 u"Abu"_s); // the block compared as the go-to compares it
        QCOMPARE(p[4].status, Status::SudahDibaca);
        QCOMPARE(p[5].status, Status::Semakan);
        QCOMPARE(p[6].status, Status::Semakan);
        // The file's 2026-12-22 comes out in the day/month/year form that the accounts store.
        QCOMPARE(p[7].date, u"22/12/2026"_s);
        QCOMPARE(readings::countToStore(p, false), 1);
        QCOMPARE(readings::countToStore(p, true), 3);
        QCOMPARE(g.journal(1).size() + g.journal(2).size(), before); // nothing stored
        const auto t = readings::previewTable(p);
        QCOMPARE(t.headings, (QStringList{u"Baris"_s, u"No"_s, u"Gerai"_s, u"Nama"_s, u"Bacaan"_s,
                                          u"Tarikh"_s, u"Keputusan"_s}));
        QCOMPARE(t.rows[0][3].text, u"Ali"_s);
    }

    // "Simpan" stores those marked to store, each as its own reading; "Simpan Juga" those with
    // findings too, noted; the same file again stores nothing twice.
    void storing()
    {
        Grid g;
        accounts(g);
        auto p = planOf(g, kFile);
        store::Connection c(g.db.path());
        QVERIFY(c.open(nullptr));
        store::Accounts a(c);
        auto done = readings::storePlan(a, p, false);
        // These are line numbers in the file, not keys or positions in the plan; a failedLine of 0
        // means that nothing failed.
        QCOMPARE(done.stored, QList<int>{2});
        QCOMPARE(done.failedLine, 0);
        QCOMPARE(readings::outcomeText(done), u"1 bacaan disimpan."_s);
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1030"_s);
        QCOMPARE(g.stored(1, u"Tarikh_bacaan_semasa"_s), u"21/12/2026"_s);
        QCOMPARE(g.stored(2, u"Bacaan_semasa"_s), u"2000"_s); // named twice: neither
        QCOMPARE(g.journal(1).last().jenis, u"Bacaan baru"_s);
        QCOMPARE(g.journal(1).last().catatan, QString());
        // With the findings: those stored already are not stored again.
        done = readings::storePlan(a, p, true);
        QCOMPARE(done.stored, (QList<int>{7, 8}));
        QCOMPARE(g.stored(4, u"Bacaan_semasa"_s), u"1990"_s);
        QVERIFY(g.journal(4).last().catatan.startsWith(
            u"Amaran dilihat dan diteruskan: Kegunaan 900.00"_s));
        QCOMPARE(g.stored(5, u"kegunaan"_s), u"15.00"_s); // the meter past its largest reading
        QCOMPARE(g.journal(1).size(), 1);
        // The same file again: nothing to store.
        const auto again = planOf(g, kFile);
        QCOMPARE(readings::countToStore(again, true), 0);
        QCOMPARE(again[0].keputusan, u"sudah dibaca"_s);
        QCOMPARE(again[5].status, Status::SudahDibaca);
    }

    // The first line that cannot be stored stops the rest; what was stored is named.
    void aFailureStops()
    {
        Grid g;
        accounts(g);
        const QByteArray file = "No,Bacaan\n1,1030\n2,2010\n4,1100\n";
        auto p = planOf(g, file);
        QCOMPARE(readings::countToStore(p, false), 3);
        store::Connection c(g.db.path());
        QVERIFY(c.open(nullptr));
        store::Accounts a(c);
        QVERIFY(a.payment(*a.read(2), u"5.00"_s, u"22/12/2026"_s).ok()); // since the preview
        const auto done = readings::storePlan(a, p, false);
        QCOMPARE(done.stored, QList<int>{2});
        QCOMPARE(done.failedLine, 3);
        QCOMPARE(done.error, store::staleText());
        QCOMPARE(g.stored(4, u"Bacaan_semasa"_s), u"1090"_s);
        const QString told = readings::outcomeText(done);
        QVERIFY2(told.startsWith(u"Bacaan baris 3 tidak disimpan: "_s) &&
                     told.contains(u"baris 2"_s),
                 qPrintable(told));
    }

    // Through the grid: "Import Bacaan..." shows the preview, "Simpan" stores and the grid shows
    // it.
    void throughTheGrid()
    {
        Grid g;
        accounts(g);
        QVERIFY(g.open());
        QTemporaryDir dir;
        // The chosen path is scripted before the click, because the click is what asks for a file.
        g.d.file(write(dir, kFile));
        g.button(u"Command2"_s)->click();
        readings::ImportBacaan* w = g.w->importWindow();
        QVERIFY(w && w->isVisible());
        auto* table = w->findChild<QTableView*>(u"DataGrid1"_s);
        QCOMPARE(table->model()->rowCount(), 8);
        QCOMPARE(table->model()->index(2, 6).data().toString(), u"akaun tidak dijumpai"_s);
        auto* simpan = w->findChild<QPushButton*>(u"Command1"_s);
        auto* juga = w->findChild<QPushButton*>(u"Command2"_s);
        QVERIFY(simpan->isEnabled() && juga->isEnabled());
        QCOMPARE(w->findChild<QPushButton*>(u"Command3"_s)->text(), u"Batal"_s);
        simpan->click();
        Grid::settle();
        QCOMPARE(g.d.last().text, u"1 bacaan disimpan."_s);
        QVERIFY(!g.w->importWindow());
        QCOMPARE(g.cell(0, readings::BacaanSemasa), u"1030"_s);
        // Ali from the import and Devi from the setup; Abu is in Kedai and not among the five.
        QCOMPARE(g.count()->text(), u"2 daripada 5 akaun sudah dibaca"_s);
        // "Batal" stores nothing.
        g.d.file(write(dir, "No,Bacaan\n2,2010\n"));
        // Simpan would store this line, so an unchanged 2000 below shows that Batal made the
        // difference.
        g.button(u"Command2"_s)->click();
        g.w->importWindow()->findChild<QPushButton*>(u"Command3"_s)->click();
        Grid::settle();
        QCOMPARE(g.stored(2, u"Bacaan_semasa"_s), u"2000"_s);
    }

    // A reading below the previous one that is no rollover, and a date that is no date: refused
    // in the preview with why, and stored by neither button, "Simpan Juga" storing the line with
    // a finding beside them.
    void refusedLines_data()
    {
        QTest::addColumn<QString>("date");
        for (const QString& d : {u"31/02/2026"_s, u"29/02/2027"_s, u"00/01/2027"_s, u"32/12/2026"_s,
                                 u"12/13/2026"_s, u"2026-02-31"_s})
            QTest::newRow(qPrintable(d)) << d;
    }
    void refusedLines()
    {
        QFETCH(QString, date);
        Grid g;
        accounts(g);
        QVERIFY(g.open());
        QTemporaryDir dir;
        g.d.file(
            write(dir, u"No,Bacaan,Tarikh\n1,1030,%1\n2,1965,\n4,1990,\n"_s.arg(date).toUtf8()));
        g.button(u"Command2"_s)->click();
        readings::ImportBacaan* w = g.w->importWindow();
        QVERIFY(w && w->isVisible());
        const auto& p = w->plan();
        QCOMPARE(p.size(), 3);
        QCOMPARE(p[0].status, Status::Ditolak);
        QCOMPARE(p[0].keputusan,
                 u"Tarikh bacaan semasa \"%1\" bukan tarikh yang sah: tidak disimpan. Tarikh "
                 "ditulis hh/bb/tttt, contohnya 01/12/2026."_s.arg(date));
        QCOMPARE(p[1].status, Status::Ditolak);
        QVERIFY2(p[1].keputusan.startsWith(u"Bacaan 1965 lebih kecil daripada bacaan dahulu 2000: "
                                           "tidak disimpan."_s),
                 qPrintable(p[1].keputusan));
        QCOMPARE(p[2].status, Status::Semakan);
        auto* table = w->findChild<QTableView*>(u"DataGrid1"_s);
        QCOMPARE(table->model()->index(1, 6).data().toString(), p[1].keputusan);
        auto* juga = w->findChild<QPushButton*>(u"Command2"_s);
        QVERIFY(!w->findChild<QPushButton*>(u"Command1"_s)->isEnabled());
        QVERIFY(juga->isEnabled());
        juga->click();
        Grid::settle();
        QCOMPARE(g.d.last().text, u"1 bacaan disimpan."_s);
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1000"_s);
        QCOMPARE(g.stored(1, u"Tarikh_bacaan_semasa"_s), u"01/11/2026"_s);
        QCOMPARE(g.stored(2, u"Bacaan_semasa"_s), u"2000"_s);
        QCOMPARE(g.stored(2, u"kegunaan"_s), u"30.00"_s);
        QCOMPARE(g.journal(1).size() + g.journal(2).size(), 0);
        QCOMPARE(g.stored(4, u"Bacaan_semasa"_s), u"1990"_s);
    }

    void malformedFileRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        // The first line is taken as the header whatever it holds, so a file of bare readings
        // fails for want of the column No.
        QTest::newRow("no header") << QByteArray("1,1030\n2,2010\n") << u"Lajur No tiada"_s;
        QTest::newRow("a missing column")
            << QByteArray("No,Gerai\n1,Pasar\n") << u"Lajur Bacaan tiada"_s;
        // The length is given because the bytes contain zeros, at which a plain literal would end.
        QTest::newRow("not text") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                  << u"bukan fail teks"_s;
        QTest::newRow("empty") << QByteArray() << u"kosong"_s;
    }
    void malformedFileRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        Grid g;
        accounts(g);
        QVERIFY(g.open());
        QTemporaryDir dir;
        g.d.file(write(dir, bytes));
        g.button(u"Command2"_s)->click();
        // The refusal comes before any preview: a notice with the reason, and no import window.
        QVERIFY(!g.w->importWindow());
        QCOMPARE(g.d.last().kind, ScriptedDialogs::Kind::Notice);
        QVERIFY2(g.d.last().text.contains(why) && g.d.last().text.contains(u"tiada yang berubah"_s),
                 qPrintable(g.d.last().text));
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1000"_s);
    }
};

QTEST_MAIN(TestImportReadings)
#include "test_import_readings.moc"

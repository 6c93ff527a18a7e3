// The grid "Bacaan Meter Mengikut Gerai" driven through its keyboard: Enter stores a reading as
// the account screen's "Bacaan Baru" stores it and moves on, a finding shown in "Semakan" and
// stored with Enter again, Escape, a reading of this cycle replaced as a correction, the tick
// "Belum dibaca sahaja", a meter past its largest reading, an estimate, a stale store.
#include "accounts/screen.h"
#include "grid.h"
#include "readings/tukar_meter.h"
#include "support/failing_vfs.h"

using namespace Qt::StringLiterals;
using namespace kelumbar;
using readings::Column;

namespace {

// Three real readings of 30 a month on the account, the last on 01/11/2026 at 1090.
void pastReadings(Grid& g, qint64 key)
{
    QVERIFY(g.readElsewhere(key, u"1030"_s, u"01/09/2026"_s).ok());
    QVERIFY(g.readElsewhere(key, u"1060"_s, u"01/10/2026"_s).ok());
    QVERIFY(g.readElsewhere(key, u"1090"_s, u"01/11/2026"_s).ok());
}

// Ali (Pasar 1, at 1000), Abu of another block, Chong (Pasar 2, at 2000), Devi (pasar 3, at 3000).
void block(TestDb& db)
{
    db.addAccount(stall(u"Ali"_s, u"1"_s, u"1000"_s));
    db.addAccount(stall(u"Abu"_s, u"1"_s, u"500"_s, u"Kedai"_s));
    db.addAccount(stall(u"Chong"_s, u"2"_s, u"2000"_s));
    db.addAccount(stall(u"Devi"_s, u"3"_s, u"3000"_s, u"pasar"_s));
}

} // namespace

class TestBacaanBlok : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensOnTheBlock()
    {
        Grid g;
        block(g.db);
        QVERIFY(g.open(u"PASAR"_s));
        QCOMPARE(g.gerai()->count(), 2); // Pasar (and pasar) once, Kedai
        QCOMPARE(g.gerai()->currentText(), u"Pasar"_s);
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.cell(0, Column::Nama), u"Ali"_s);
        QCOMPARE(g.cell(1, Column::Nama), u"Chong"_s);
        QCOMPARE(g.cell(2, Column::Nama), u"Devi"_s);
        QCOMPARE(g.cell(0, Column::BacaanDahulu), u"1000"_s);
        QCOMPARE(g.cell(0, Column::TarikhDahulu), u"01/11/2026"_s);
        QCOMPARE(g.cell(0, Column::BacaanSemasa), QString());
        QCOMPARE(g.date()->date(), QDate(2026, 12, 22));
        QCOMPARE(g.count()->text(), u"0 daripada 3 akaun sudah dibaca"_s);
        QCOMPARE(g.current(), g.model()->index(0, Column::BacaanSemasa));
        QStringList heads;
        for (int c = 0; c < g.model()->columnCount(); ++c)
            heads << g.model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(heads, (QStringList{u"No"_s, u"Nama"_s, u"Bacaan Dahulu"_s, u"Tarikh Dahulu"_s,
                                     u"Bacaan Semasa"_s, u"Anggaran"_s, u"Kegunaan"_s, u"Caj"_s,
                                     u"Jumlah"_s, u"Digit"_s, u"Semakan"_s}));
        QStringList names;
        for (QWidget* c : g.w->findChildren<QWidget*>())
            if (!c->objectName().isEmpty() && !c->objectName().startsWith(u"qt_"_s) &&
                !qobject_cast<QLabel*>(c))
                names << c->accessibleName();
        names.sort();
        QCOMPARE(names, (QStringList{u"Bacaan Meter"_s, u"Belum dibaca sahaja"_s,
                                     u"Cetak Senarai Bacaan"_s, u"Gerai"_s, u"Import Bacaan..."_s,
                                     u"Tarikh Bacaan"_s, u"Tutup"_s}));
        // Another block from the list.
        g.gerai()->setCurrentIndex(1);
        Q_EMIT g.gerai()->activated(1);
        QCOMPARE(g.rows(), 1);
        QCOMPARE(g.cell(0, Column::Nama), u"Abu"_s);
    }

    // Enter stores the reading at once, as the account screen's "Bacaan Baru" stores it (the same
    // figures, the same entry), and the next row's reading takes the keyboard.
    void enterStoresAsTheAccountScreenAndMovesOn()
    {
        Grid g;
        block(g.db);
        QVERIFY(g.open());
        Grid::enter(u"1030"_s);
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1030"_s);
        QCOMPARE(g.cell(0, Column::BacaanDahulu), u"1000"_s);
        QCOMPARE(g.cell(0, Column::BacaanSemasa), u"1030"_s);
        QCOMPARE(g.cell(0, Column::Kegunaan), u"30.00"_s);
        QCOMPARE(g.cell(0, Column::Caj), u"15.00"_s);
        QCOMPARE(g.cell(0, Column::Jumlah), u"35.00"_s);
        QCOMPARE(g.cell(0, Column::Semakan), u"sudah dibaca"_s);
        QCOMPARE(g.current(), g.model()->index(1, Column::BacaanSemasa));
        Grid::enter(u"2010"_s);
        QCOMPARE(g.stored(3, u"Bacaan_semasa"_s), u"2010"_s);
        QCOMPARE(g.current(), g.model()->index(2, Column::BacaanSemasa));
        QCOMPARE(g.count()->text(), u"2 daripada 3 akaun sudah dibaca"_s);
        QCOMPARE(g.d.shown.size(), 0); // no question on the way

        // The account screen on the same account stores the same.
        Screen s;
        s.db.addAccount(stall(u"Ali"_s, u"1"_s, u"1000"_s));
        QVERIFY(s.open());
        s.d.yes().yes();
        s.click(u"Command1"_s);
        s.type(9, u"1030"_s);
        s.type(7, u"22/12/2026"_s);
        s.click(u"Command1"_s);
        for (const QString& f : store::bilAir().fieldNames())
            QCOMPARE(g.stored(1, f), s.stored(f));
        const auto a = g.journal(1).last();
        store::Connection c(s.db.path());
        QVERIFY(c.open(nullptr));
        const auto screen = store::journal::entriesOf(c.database(), 1).last();
        QCOMPARE(a.jenis, screen.jenis);
        QCOMPARE(a.perubahan, screen.perubahan);
        QCOMPARE(a.bacaan, screen.bacaan);
        QCOMPARE(a.kegunaan, screen.kegunaan);
        QCOMPARE(a.caj, screen.caj);
        QCOMPARE(a.baki, screen.baki);
        QCOMPARE(a.catatan, screen.catatan);
    }

    // A reading whose commit failed and whose outcome could not be read back: the row says so
    // and keeps the reading; another reading waits; Enter on it, once the disk works, stores it
    // once.
    void aReadingWhoseOutcomeIsNotKnown()
    {
        if (TestDb::onServer())
            QSKIP("The disk of a file.");
        failing_vfs::install();
        bool seen = false;
        // The Nth sync of the store is its commit's, N by whether the WAL starts afresh.
        for (int n = 1; n <= 3 && !seen; ++n) {
            Grid g;
            block(g.db);
            QVERIFY(g.open());
            failing_vfs::arm({failing_vfs::Op::Sync, n, failing_vfs::Error::Io, true});
            Grid::enter(u"1030"_s);
            failing_vfs::disarm();
            if (!g.cell(0, Column::Semakan).startsWith(u"Tidak dapat dipastikan"_s))
                continue;
            seen = true;
            QVERIFY2(
                g.cell(0, Column::Semakan)
                    .startsWith(u"Tidak dapat dipastikan sama ada bacaan ini telah disimpan."_s),
                qPrintable(g.cell(0, Column::Semakan)));
            QCOMPARE(g.cell(0, Column::BacaanSemasa), u"1030"_s);
            const auto readingsOf = [&] {
                int n = 0;
                for (const auto& e : g.journal(1))
                    n += e.jenis == u"Bacaan baru"_s;
                return n;
            };
            const auto backToTheRow = [&] {
                while (g.current().row() > 0)
                    Grid::key(Qt::Key_Up);
                QCOMPARE(g.current(), g.model()->index(0, Column::BacaanSemasa));
            };
            // Another reading is not taken over it.
            backToTheRow();
            Grid::enter(u"1040"_s);
            QVERIFY2(g.cell(0, Column::Semakan).startsWith(u"Belum dapat dipastikan"_s),
                     qPrintable(g.cell(0, Column::Semakan)));
            QCOMPARE(readingsOf(), 0);
            QCOMPARE(g.cell(0, Column::BacaanSemasa), u"1030"_s); // the reading so stored stays
            backToTheRow();
            Grid::enter(u"1030"_s);
            QCOMPARE(g.cell(0, Column::Semakan), u"sudah dibaca"_s);
            QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1030"_s);
            QCOMPARE(readingsOf(), 1);
        }
        QVERIFY2(seen, "No sync of the reading left its outcome unknown.");
    }

    // A usage far from the account's own: nothing stored, the row says why in red; Enter again
    // on the same value stores it with the finding in its entry's note.
    void findingThenEnterAgain()
    {
        Grid g;
        g.db.addAccount(stall(u"Ali"_s, u"1"_s, u"1000"_s, u"Pasar"_s,
                              {{u"Tarikh_bacaan_semasa"_s, u"01/08/2026"_s}}));
        g.db.addAccount(stall(u"Chong"_s, u"2"_s, u"2000"_s));
        pastReadings(g, 1);
        QVERIFY(g.open());
        const qsizetype entries = g.journal(1).size();
        Grid::enter(u"1990"_s);
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1090"_s);
        QCOMPARE(g.journal(1).size(), entries);
        QVERIFY2(g.cell(0, Column::Semakan).contains(u"Kegunaan 900.00 lebih daripada 3 kali"_s),
                 qPrintable(g.cell(0, Column::Semakan)));
        QCOMPARE(g.colour(0, Column::Semakan), QColor(192, 0, 0));
        QCOMPARE(g.cell(0, Column::BacaanSemasa), u"1990"_s);
        QCOMPARE(g.current(), g.model()->index(0, Column::BacaanSemasa));
        Grid::key(Qt::Key_Return); // again, on the same value
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1990"_s);
        const auto e = g.journal(1).last();
        QCOMPARE(e.jenis, u"Bacaan baru"_s);
        QVERIFY2(e.catatan.startsWith(
                     u"Amaran dilihat dan diteruskan: Kegunaan 900.00 lebih daripada 3 kali"_s),
                 qPrintable(e.catatan));
        QCOMPARE(g.current(), g.model()->index(1, Column::BacaanSemasa));
        QCOMPARE(g.cell(0, Column::Semakan), u"sudah dibaca"_s);
    }

    // Below the last reading, 2100 after 2135: the ways it may be stored are offered, and nothing
    // is stored whatever else is pressed: "Batal", Enter again on the same value, another value.
    // "Pembetulan bacaan" replaces the last reading; "Tukar Meter" opens that window.
    void belowTheLastReading()
    {
        Grid g;
        g.db.addAccount(stall(u"Ali"_s, u"1"_s, u"2000"_s));
        g.db.addAccount(stall(u"Chong"_s, u"2"_s, u"2000"_s));
        QVERIFY(g.readElsewhere(1, u"2135"_s, u"01/11/2026"_s).ok());
        QVERIFY(g.open());
        const auto was = [&] {
            return QStringList{g.stored(1, u"Bacaan_semasa"_s), g.stored(1, u"kegunaan"_s),
                               g.stored(1, u"Bil_semasa"_s)};
        };
        const QStringList stored = was();
        Grid::enter(u"2100"_s);
        QCOMPARE(g.d.shown.size(), 1);
        const auto asked = g.d.last();
        QCOMPARE(asked.kind, ScriptedDialogs::Kind::Choice);
        QCOMPARE(asked.title, readings::kTitle);
        QCOMPARE(asked.buttons,
                 (QStringList{u"Pembetulan bacaan"_s, u"Tukar Meter"_s, u"Batal"_s}));
        QCOMPARE(asked.text,
                 u"Bacaan 2100 lebih kecil daripada bacaan dahulu 2135: kegunaan tidak boleh "
                 "negatif.\nPembetulan bacaan: bacaan dahulu 2135 (01/11/2026) salah dan diganti "
                 "dengan 2100.\nTukar Meter: meter telah ditukar; bacaan meter baru dimasukkan "
                 "selepas itu."_s);
        QCOMPARE(g.cell(0, Column::Semakan),
                 u"Bacaan lebih kecil daripada bacaan dahulu: tidak disimpan."_s);
        QCOMPARE(g.colour(0, Column::Semakan), QColor(192, 0, 0));
        QCOMPARE(g.current(), g.model()->index(0, Column::BacaanSemasa));
        QCOMPARE(was(), stored);
        g.d.pick(2);
        Grid::key(Qt::Key_Return); // again, on the same value: asked again, nothing stored
        QCOMPARE(g.d.shown.size(), 2);
        QCOMPARE(g.d.last().kind, ScriptedDialogs::Kind::Choice);
        Grid::enter(u"2101"_s); // another value below: the same
        QCOMPARE(g.d.shown.size(), 3);
        QCOMPARE(was(), stored);
        QCOMPARE(g.journal(1).size(), 1);
        // "Pembetulan bacaan": the last reading replaced, billed from the reading before it.
        g.d.pick(0);
        Grid::enter(u"2100"_s);
        QCOMPARE(g.stored(1, u"Bacaan_dahulu"_s), u"2000"_s);
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"2100"_s);
        QCOMPARE(g.stored(1, u"kegunaan"_s), u"100.00"_s);
        QCOMPARE(g.stored(1, u"Bil_semasa"_s), u"50.00"_s);
        QCOMPARE(g.journal(1).size(), 2);
        QCOMPARE(g.journal(1).last().jenis, u"Pembetulan bacaan"_s);
        QCOMPARE(g.current(), g.model()->index(1, Column::BacaanSemasa));
        // Chong has no reading to correct: "Tukar Meter" or "Batal"; "Tukar Meter" opens it.
        g.d.pick(0);
        Grid::enter(u"1990"_s);
        QCOMPARE(g.d.last().buttons, (QStringList{u"Tukar Meter"_s, u"Batal"_s}));
        QVERIFY2(g.d.last().text.contains(u"Pembetulan bacaan tidak boleh: Bacaan semasa akaun "
                                          "ini ialah angka awalnya"_s),
                 qPrintable(g.d.last().text));
        auto* meter = g.w->findChild<readings::TukarMeter*>();
        QVERIFY(meter && meter->isVisible());
        QVERIFY2(meter->findChild<QLabel*>(u"Label1"_s)->text().startsWith(u"Chong"_s),
                 qPrintable(meter->findChild<QLabel*>(u"Label1"_s)->text()));
        QCOMPARE(g.stored(2, u"Bacaan_semasa"_s), u"2000"_s);
        QCOMPARE(g.journal(2).size(), 0);
        // The change stored by the keyboard, the grid shows the new meter; the reading typed
        // again bills both meters.
        QVERIFY(QTest::qWaitForWindowActive(meter));
        QCOMPARE(QApplication::focusWidget()->objectName(), u"Text1"_s);
        g.d.yes();
        Grid::enter(u"2010"_s);
        QCOMPARE(g.d.last().text, u"Meter telah ditukar."_s);
        Grid::settle();
        QVERIFY(!g.w->findChild<readings::TukarMeter*>());
        QCOMPARE(g.cell(1, Column::BacaanDahulu), u"0"_s); // read again once it was stored
        g.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(g.w));
        QCOMPARE(g.stored(2, u"meter_lama"_s), u"10"_s);
        QCOMPARE(g.cell(1, Column::BacaanDahulu), u"0"_s);
        g.grid()->setCurrentIndex(g.model()->index(1, Column::BacaanSemasa));
        Grid::enter(u"25"_s);
        QCOMPARE(g.stored(2, u"Bacaan_semasa"_s), u"25"_s);
        QCOMPARE(g.stored(2, u"kegunaan"_s), u"35.00"_s);
    }

    // "Pembetulan bacaan" of a reading below the one before the last too: refused in the row with
    // why, nothing stored.
    void correctionBelowTheReadingBefore()
    {
        Grid g;
        g.db.addAccount(stall(u"Ali"_s, u"1"_s, u"2000"_s));
        QVERIFY(g.readElsewhere(1, u"2135"_s, u"01/11/2026"_s).ok());
        QVERIFY(g.open());
        g.d.pick(0);
        Grid::enter(u"1990"_s);
        QVERIFY2(g.cell(0, Column::Semakan)
                     .startsWith(u"Bacaan 1990 lebih kecil daripada bacaan dahulu 2000: tidak "
                                 "disimpan."_s),
                 qPrintable(g.cell(0, Column::Semakan)));
        QCOMPARE(g.colour(0, Column::Semakan), QColor(192, 0, 0));
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"2135"_s);
        QCOMPARE(g.journal(1).size(), 1);
    }

    // A reading below the one it follows with the minimum charge set at 5.00: never billed as a
    // negative usage at the minimum, whatever is pressed.
    void belowNeverBilledAtTheMinimum()
    {
        Grid g;
        g.db.addAccount(stall(u"Ali"_s, u"1"_s, u"2135"_s));
        g.db.setHarga(u"kadar_tetap"_s, u"5"_s);
        QVERIFY(g.open());
        for (int press = 0; press < 3; ++press) {
            g.d.pick(2); // "Batal"
            Grid::enter(u"2100"_s);
            Grid::key(Qt::Key_Return);
        }
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"2135"_s);
        QCOMPARE(g.stored(1, u"kegunaan"_s), u"30.00"_s);
        QCOMPARE(g.journal(1).size(), 0);
    }

    void notANumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << u"abc"_s;
        QTest::newRow("a letter after") << u"12a"_s;
        QTest::newRow("two points") << u"1.2.3"_s;
    }
    void notANumber()
    {
        QFETCH(QString, typed);
        Grid g;
        block(g.db);
        QVERIFY(g.open());
        Grid::enter(typed);
        QCOMPARE(g.cell(0, Column::Semakan), u"bukan nombor"_s);
        QCOMPARE(g.colour(0, Column::Semakan), QColor(192, 0, 0));
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1000"_s);
        QCOMPARE(g.journal(1).size(), 0);
        QCOMPARE(g.current(), g.model()->index(0, Column::BacaanSemasa));
        // Corrected in place.
        Grid::enter(u"1010"_s);
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1010"_s);
    }

    // Escape puts back what the cell held: while typing, and after a finding.
    void escapePutsBack()
    {
        Grid g;
        block(g.db);
        QVERIFY(g.open());
        Grid::keys(u"15"_s);
        Grid::key(Qt::Key_Escape);
        QCOMPARE(g.cell(0, Column::BacaanSemasa), QString());
        Grid::enter(u"900"_s); // below the last: the ways offered, "Batal"
        QVERIFY(!g.cell(0, Column::Semakan).isEmpty());
        Grid::key(Qt::Key_Escape);
        QCOMPARE(g.cell(0, Column::BacaanSemasa), QString());
        QCOMPARE(g.cell(0, Column::Semakan), QString());
        QCOMPARE(g.journal(1).size(), 0);
        QCOMPARE(g.d.shown.size(), 1); // the ways, and nothing since
        QVERIFY(g.w->isVisible());
        // Enter on an empty reading stores nothing and goes on.
        Grid::key(Qt::Key_Return);
        QCOMPARE(g.current(), g.model()->index(1, Column::BacaanSemasa));
        QCOMPARE(g.journal(1).size(), 0);
    }

    // A row read this cycle: greyed, "sudah dibaca"; typing into it asks, and "Ya" replaces the
    // reading as a correction, the earlier entry kept; "Tidak" leaves it.
    void replacingAReadingOfThisCycle()
    {
        Grid g;
        block(g.db);
        QVERIFY(g.readElsewhere(1, u"1900"_s, u"20/12/2026"_s).ok());
        QVERIFY(g.open());
        QCOMPARE(g.cell(0, Column::Semakan), u"sudah dibaca"_s);
        QCOMPARE(g.colour(0, Column::Nama), QColor(128, 128, 128));
        QCOMPARE(g.cell(0, Column::BacaanDahulu), u"1000"_s);
        QCOMPARE(g.cell(0, Column::BacaanSemasa), u"1900"_s);
        QCOMPARE(g.count()->text(), u"1 daripada 3 akaun sudah dibaca"_s);
        g.d.no();
        Grid::enter(u"1090"_s);
        QCOMPARE(g.d.last().text, u"Bacaan sudah diambil pada 20/12/2026. Ganti bacaan itu?"_s);
        QCOMPARE(g.cell(0, Column::BacaanSemasa), u"1900"_s);
        QCOMPARE(g.journal(1).size(), 1);
        g.d.yes();
        Grid::enter(u"1090"_s);
        const auto e = g.journal(1);
        QCOMPARE(e.size(), 2);
        QCOMPARE(e[0].bacaan, u"1900"_s);
        QCOMPARE(e[1].jenis, u"Pembetulan bacaan"_s);
        QCOMPARE(g.stored(1, u"Bacaan_dahulu"_s), u"1000"_s);
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1090"_s);
        QCOMPARE(g.stored(1, u"Tarikh_bacaan_semasa"_s), u"22/12/2026"_s);
        QCOMPARE(g.stored(1, u"Tarikh_bacaan_dahulu"_s), u"01/11/2026"_s);
        QCOMPARE(g.stored(1, u"Tunggakan"_s), u"20.00"_s);
        QCOMPARE(g.stored(1, u"Jumlah_perlu_bayar"_s), u"65.00"_s);
        QCOMPARE(g.cell(0, Column::Kegunaan), u"90.00"_s);
        QCOMPARE(g.current(), g.model()->index(1, Column::BacaanSemasa));
    }

    void unreadOnly()
    {
        Grid g;
        block(g.db);
        QVERIFY(g.readElsewhere(3, u"2010"_s, u"21/12/2026"_s).ok());
        QVERIFY(g.open());
        QCOMPARE(g.rows(), 3);
        g.unread()->click();
        QCOMPARE(g.rows(), 2);
        QCOMPARE(g.cell(0, Column::Nama), u"Ali"_s);
        QCOMPARE(g.cell(1, Column::Nama), u"Devi"_s);
        Grid::enter(u"1010"_s); // Ali, read now: still shown until the tick is set again
        QCOMPARE(g.current(), g.model()->index(1, Column::BacaanSemasa));
        g.unread()->click();
        g.unread()->click();
        QCOMPARE(g.rows(), 1);
        QCOMPARE(g.cell(0, Column::Nama), u"Devi"_s);
    }

    // The meter's digits typed into "Digit"; a reading below the previous one then asks whether
    // the meter passed its largest reading, naming both: "Ya" bills what it turned through.
    void rolloverAsked()
    {
        Grid g;
        g.db.addAccount(stall(u"Ali"_s, u"1"_s, u"9990"_s));
        g.db.addAccount(stall(u"Chong"_s, u"2"_s, u"9000"_s));
        QVERIFY(g.open());
        g.grid()->setCurrentIndex(g.model()->index(0, Column::Digit));
        Grid::enter(u"4"_s);
        QCOMPARE(g.stored(1, u"digit_meter"_s), u"4"_s);
        QCOMPARE(g.cell(0, Column::Digit), u"4"_s);
        QCOMPARE(g.journal(1).last().jenis, u"Kemaskini"_s);
        g.grid()->setCurrentIndex(g.model()->index(0, Column::BacaanSemasa));
        g.d.no(); // "Tidak": the other ways, then "Batal"
        Grid::enter(u"5"_s);
        QCOMPARE(
            g.d.shown[g.d.shown.size() - 2].text,
            u"Bacaan 5 lebih kecil daripada bacaan dahulu 9990.\nMeter berpusing? Kegunaan 15 (9990 ke 0005)"_s);
        QCOMPARE(g.d.last().buttons, (QStringList{u"Tukar Meter"_s, u"Batal"_s}));
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"9990"_s);
        QCOMPARE(g.current(), g.model()->index(0, Column::BacaanSemasa));
        g.d.yes();
        Grid::enter(u"5"_s);
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"5"_s);
        QCOMPARE(g.stored(1, u"kegunaan"_s), u"15.00"_s);
        QCOMPARE(g.stored(1, u"Bil_semasa"_s), u"7.50"_s);
        QCOMPARE(g.journal(1).last().catatan, QString()); // the rollover is no finding
        // Digits out of range are refused in the row.
        g.grid()->setCurrentIndex(g.model()->index(1, Column::Digit));
        Grid::enter(u"9"_s);
        QVERIFY2(g.cell(1, Column::Semakan).contains(u"4 hingga 8"_s),
                 qPrintable(g.cell(1, Column::Semakan)));
        QCOMPARE(g.stored(2, u"digit_meter"_s), QString());
    }

    // "Anggaran" ticked: the average daily usage of the last three real readings times the days
    // since the previous one; with fewer, the reason and nothing stored.
    void estimateTicked()
    {
        Grid g;
        g.db.addAccount(stall(u"Ali"_s, u"1"_s, u"1000"_s, u"Pasar"_s,
                              {{u"Tarikh_bacaan_semasa"_s, u"02/08/2026"_s}}));
        g.db.addAccount(stall(u"Chong"_s, u"2"_s, u"2000"_s));
        QVERIFY(g.readElsewhere(1, u"1030"_s, u"01/09/2026"_s).ok()); // 30 days
        QVERIFY(g.readElsewhere(1, u"1060"_s, u"01/10/2026"_s).ok()); // 30 days
        QVERIFY(g.readElsewhere(1, u"1091"_s, u"01/11/2026"_s).ok()); // 31 days
        QVERIFY(g.open());
        g.grid()->setCurrentIndex(g.model()->index(0, Column::Anggaran));
        Grid::key(Qt::Key_Space);
        // 91 units over 91 days, 51 days since 01/11/2026.
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1142"_s);
        QCOMPARE(g.stored(1, u"anggaran"_s), u"1091"_s);
        QCOMPARE(g.journal(1).last().jenis, u"Bacaan anggaran"_s);
        QCOMPARE(g.model()->index(0, Column::Anggaran).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        QCOMPARE(g.cell(0, Column::Semakan), u"sudah dibaca (anggaran)"_s);
        g.grid()->setCurrentIndex(g.model()->index(1, Column::Anggaran));
        Grid::key(Qt::Key_Space);
        QVERIFY2(g.cell(1, Column::Semakan).contains(u"3 bacaan sebenar"_s),
                 qPrintable(g.cell(1, Column::Semakan)));
        QCOMPARE(g.journal(2).size(), 0);
        QCOMPARE(g.model()->index(1, Column::Anggaran).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
    }

    // Another window stored on the account since the grid showed it: nothing stored, the row
    // says so and shows the account as stored; the reading typed again is stored on that.
    void staleStore()
    {
        Grid g;
        block(g.db);
        QVERIFY(g.open());
        {
            store::Connection c(g.db.path());
            QVERIFY(c.open(nullptr));
            store::Accounts a(c);
            QVERIFY(a.payment(*a.read(1), u"20.00"_s, u"22/12/2026"_s).ok());
        }
        Grid::enter(u"1030"_s);
        QCOMPARE(g.cell(0, Column::Semakan), store::staleText());
        QCOMPARE(g.journal(1).size(), 1); // the payment alone
        Grid::enter(u"1030"_s);
        QCOMPARE(g.stored(1, u"Bacaan_semasa"_s), u"1030"_s);
        QCOMPARE(g.stored(1, u"Tunggakan"_s), u"0.00"_s);
        QCOMPARE(g.stored(1, u"Jumlah_perlu_bayar"_s), u"15.00"_s);
    }

    // The grid follows what other windows store, when it is shown again.
    void followsOtherWindows()
    {
        Grid g;
        block(g.db);
        QVERIFY(g.open());
        QVERIFY(g.readElsewhere(3, u"2010"_s, u"22/12/2026"_s).ok());
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        g.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(g.w));
        QCOMPARE(g.cell(1, Column::BacaanSemasa), u"2010"_s);
        QCOMPARE(g.cell(1, Column::Semakan), u"sudah dibaca"_s);
        QCOMPARE(g.count()->text(), u"1 daripada 3 akaun sudah dibaca"_s);
    }

    // "Tarikh Bacaan" decides which rows are read this cycle, and the date the readings take.
    void dateOfTheReadings()
    {
        Grid g;
        block(g.db);
        QVERIFY(g.open());
        g.date()->setDate(QDate(2026, 11, 10));
        QCOMPARE(g.count()->text(), u"3 daripada 3 akaun sudah dibaca"_s);
        g.date()->setDate(QDate(2026, 12, 20));
        QCOMPARE(g.count()->text(), u"0 daripada 3 akaun sudah dibaca"_s);
        g.grid()->setCurrentIndex(g.model()->index(0, Column::BacaanSemasa));
        g.grid()->setFocus();
        Grid::enter(u"1010"_s);
        QCOMPARE(g.stored(1, u"Tarikh_bacaan_semasa"_s), u"20/12/2026"_s);
    }

    void printsTheSheet()
    {
        Grid g;
        block(g.db);
        QVERIFY(g.open());
        g.button(u"Command1"_s)->click();
        QCOMPARE(g.paper.jobs, QStringList{u"senarai_bacaan"_s});
        QCOMPARE(g.paper.documents.size(), 1);
        QStringList texts;
        for (const auto& t : g.paper.documents.first().texts)
            texts << t.joined();
        QVERIFY(texts.contains(u"SENARAI BACAAN METER"_s));
        QVERIFY(texts.contains(u"Chong"_s));
        QVERIFY(!texts.contains(u"Abu"_s));
    }
};

QTEST_MAIN(TestBacaanBlok)
#include "test_bacaan_blok.moc"

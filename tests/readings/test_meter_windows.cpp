// The meter steps on the account screen and in the statement: "Tukar Meter", the rollover
// question at "Bacaan Baru", "Anggaran" and the real reading after it with ANGGARAN on the
// bill, "Bacaan Blok", "Batal Bacaan"; and "Bacaan Blok" on the main menu.
#include "accounts/screen.h"
#include "app/form1.h"
#include "app/windows.h"
#include "history/sejarah.h"
#include "readings/bacaan_blok.h"
#include "readings/tukar_meter.h"
#include "reports/batch.h"
#include "reports/selection.h"
#include "store/operations/accounts.h"

#include <QApplication>
#include <QTableView>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Kind = ScriptedDialogs::Kind;

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Ali at 1000 read on 01/11/2026, 0.57 a unit; `over` changes what it holds.
QMap<QString, QString> ali(const QMap<QString, QString>& over = {})
{
    QMap<QString, QString> o{{u"Bacaan_semasa"_s, u"1000"_s},
                             {u"Tarikh_bacaan_semasa"_s, u"01/11/2026"_s}};
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        o[it.key()] = it.value();
    return account(u"Ali"_s, u"Pasar"_s, o);
}

store::Stored
storeOn(const TestDb& db,
        const std::function<store::Stored(store::Accounts&, const store::Account&)>& f)
{
    store::Connection c(db.path());
    c.open(nullptr);
    store::Accounts a(c);
    return f(a, *a.read(1));
}

// "Bacaan Baru" on the screen: the reading and date typed, the questions after them answered
// in turn.
void bacaanBaru(Screen& s, const QString& reading, const QList<bool>& answers)
{
    s.d.yes(); // "Anda pasti?"
    s.click(u"Command1"_s);
    s.type(9, reading);
    s.type(7, u"22/12/2026"_s);
    for (bool a : answers)
        a ? s.d.yes() : s.d.no();
    s.click(u"Command1"_s);
}

// "Bacaan Baru" by the keyboard: the date typed over the one selected, Enter, the reading,
// Enter; `pick`, when given, answers the ways of a lower reading.
void keyReading(Screen& s, const QString& date, const QString& reading, int pick = -1)
{
    s.d.yes(); // "Anda pasti?"
    s.click(u"Command1"_s);
    QCOMPARE(QApplication::focusWidget(), s.box(7));
    QTest::keyClicks(QApplication::focusWidget(), date);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), s.box(9));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), reading);
    if (pick >= 0)
        s.d.pick(pick);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
}

QStringList kinds(const TestDb& db)
{
    store::Connection c(db.path());
    c.open(nullptr);
    QStringList out;
    for (const auto& e : store::journal::entriesOf(c.database(), 1))
        out << e.jenis;
    return out;
}

} // namespace

class TestMeterWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "Tukar Meter": the window of that name; "Simpan" stores the change and the screen shows it;
    // the next "Bacaan Baru" bills both meters; the statement shows the entry.
    void tukarMeter()
    {
        Screen s;
        s.db.addAccount(ali());
        QVERIFY(s.open());
        s.click(u"Command20"_s);
        auto* w = s.w->findChild<readings::TukarMeter*>();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), u"Tukar Meter"_s);
        auto* last = w->findChild<QLineEdit*>(u"Text1"_s);
        auto* first = w->findChild<QLineEdit*>(u"Text2"_s);
        auto* digits = w->findChild<QLineEdit*>(u"Text3"_s);
        QCOMPARE(last->accessibleName(), u"Bacaan Akhir Meter Lama"_s);
        QCOMPARE(first->accessibleName(), u"Bacaan Awal Meter Baru"_s);
        QCOMPARE(digits->accessibleName(), u"Digit Meter Baru"_s);
        QCOMPARE(first->text(), u"0"_s);
        // Refused with why, the window staying open.
        last->setText(u"990"_s);
        s.d.yes();
        w->findChild<QPushButton*>(u"Command1"_s)->click();
        QVERIFY2(s.d.last().text.contains(u"lebih kecil daripada bacaan dahulu 1000"_s),
                 qPrintable(s.d.last().text));
        QVERIFY(w->isVisible());
        last->setText(u"1040"_s);
        first->setText(u"5"_s);
        digits->setText(u"6"_s);
        s.d.yes();
        w->findChild<QPushButton*>(u"Command1"_s)->click();
        QCOMPARE(s.d.last().text, u"Meter telah ditukar."_s);
        settle();
        QVERIFY(!s.w->findChild<readings::TukarMeter*>());
        QCOMPARE(s.t(9), u"5"_s);
        QCOMPARE(s.stored(u"meter_lama"_s), u"40"_s);
        QCOMPARE(s.stored(u"digit_meter"_s), u"6"_s);
        bacaanBaru(s, u"25"_s, {true});
        QCOMPARE(s.stored(u"kegunaan"_s), u"60.00"_s); // 1040 - 1000 + 25 - 5
        QCOMPARE(s.t(10), u"60.00"_s);
        QCOMPARE(kinds(s.db), (QStringList{u"Tukar meter"_s, u"Bacaan baru"_s}));
        s.click(u"Command17"_s);
        auto* statement = s.w->findChild<history::Sejarah*>();
        QVERIFY(statement);
        QCOMPARE(statement->statement().entries.first().jenis, u"Tukar meter"_s);
        QCOMPARE(statement->statement().entries.first().bacaan, u"5"_s);
        statement->close();
    }

    // A reading below the previous one on a meter of known digits: the question names both; "Ya"
    // bills the usage it turned through, "Tidak" keeps the entry open.
    void rolloverAtBacaanBaru()
    {
        Screen s;
        s.db.addAccount(ali({{u"Bacaan_semasa"_s, u"9990"_s}}));
        QVERIFY(storeOn(s.db, [](store::Accounts& a, const store::Account& x) {
                    return a.setDigits(x, u"4"_s);
                }).ok());
        QVERIFY(s.open());
        bacaanBaru(s, u"5"_s, {false}); // "Tidak", then "Batal" to the other ways
        const auto asked = s.d.shown[s.d.shown.size() - 2];
        QCOMPARE(asked.title, u"Bacaan Baru"_s);
        QCOMPARE(
            asked.text,
            u"Bacaan 5 lebih kecil daripada bacaan dahulu 9990.\nMeter berpusing? Kegunaan 15 (9990 ke 0005)"_s);
        QCOMPARE(s.d.last().kind, Kind::Choice);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s); // still open
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"9990"_s);
        s.d.yes().yes();
        s.click(u"Command1"_s);
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"5"_s);
        QCOMPARE(s.stored(u"kegunaan"_s), u"15.00"_s);
        QCOMPARE(s.stored(u"Bil_semasa"_s), u"8.55"_s);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Bacaan Baru"_s);
    }

    // Without digits, no rollover: the ways a lower reading may be stored, and "Batal" keeps the
    // entry open, nothing stored.
    void noRolloverWithoutDigits()
    {
        Screen s;
        s.db.addAccount(ali({{u"Bacaan_semasa"_s, u"9990"_s}}));
        QVERIFY(s.open());
        bacaanBaru(s, u"5"_s, {});
        QCOMPARE(s.d.last().title, u"Bacaan Baru"_s);
        QCOMPARE(s.d.last().kind, Kind::Choice);
        QVERIFY(s.d.last().text.startsWith(u"Bacaan 5 lebih kecil daripada bacaan dahulu 9990"_s));
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s);
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"9990"_s);
    }

    // "Bacaan Baru" by the keyboard, 2100 after 2135: the ways offered, nothing stored on
    // "Batal" nor on Enter again; "Pembetulan bacaan" replaces the last reading; "Tukar Meter"
    // closes the entry and opens that window.
    void belowTheLastReading()
    {
        Screen s;
        s.db.addAccount(ali({{u"Bacaan_semasa"_s, u"2000"_s}}));
        QVERIFY(storeOn(s.db, [](store::Accounts& a, const store::Account& x) {
                    return a.reading(x, u"2135"_s, u"01/12/2026"_s);
                }).ok());
        QVERIFY(s.open());
        keyReading(s, u"22/12/2026"_s, u"2100"_s);
        QCOMPARE(s.d.last().kind, Kind::Choice);
        QCOMPARE(s.d.last().title, u"Bacaan Baru"_s);
        QCOMPARE(s.d.last().buttons,
                 (QStringList{u"Pembetulan bacaan"_s, u"Tukar Meter"_s, u"Batal"_s}));
        QVERIFY2(s.d.last().text.startsWith(
                     u"Bacaan 2100 lebih kecil daripada bacaan dahulu 2135: kegunaan tidak boleh "
                     "negatif."_s),
                 qPrintable(s.d.last().text));
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s);
        QCOMPARE(QApplication::focusWidget(), s.box(9));
        const qsizetype shown = s.d.shown.size();
        s.d.pick(2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Enter again
        QCOMPARE(s.d.shown.size(), shown + 1);
        QCOMPARE(s.d.last().kind, Kind::Choice);
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"2135"_s);
        QCOMPARE(s.stored(u"kegunaan"_s), u"135.00"_s);
        QCOMPARE(kinds(s.db), QStringList{u"Bacaan baru"_s});
        s.d.clear();
        // "Pembetulan bacaan", then the screen's own question.
        s.d.pick(0).yes();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(s.stored(u"Bacaan_dahulu"_s), u"2000"_s);
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"2100"_s);
        QCOMPARE(s.stored(u"kegunaan"_s), u"100.00"_s);
        QCOMPARE(s.stored(u"Bil_semasa"_s), u"57.00"_s);
        QCOMPARE(kinds(s.db), (QStringList{u"Bacaan baru"_s, u"Pembetulan bacaan"_s}));
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Bacaan Baru"_s);
        // Lower again: "Tukar Meter".
        s.d.clear();
        keyReading(s, u"22/12/2026"_s, u"50"_s, 1);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Bacaan Baru"_s);
        auto* w = s.w->findChild<readings::TukarMeter*>();
        QVERIFY(w && w->isVisible());
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"2100"_s);
        w->close();
    }

    // A reading date that is no date, typed at "Bacaan Baru": refused with why before any
    // question, nothing stored, the entry open on the date.
    void readingDateThatIsNoDate_data()
    {
        QTest::addColumn<QString>("date");
        for (const QString& d :
             {u"31/02/2026"_s, u"29/02/2027"_s, u"00/01/2027"_s, u"32/12/2026"_s, u"12/13/2026"_s})
            QTest::newRow(qPrintable(d)) << d;
    }
    void readingDateThatIsNoDate()
    {
        QFETCH(QString, date);
        Screen s;
        s.db.addAccount(ali());
        QVERIFY(s.open());
        keyReading(s, date, u"1030"_s);
        QCOMPARE(s.d.shown.size(), 2); // "Anda pasti?", then why
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().text,
                 u"Tarikh bacaan semasa \"%1\" bukan tarikh yang sah: tidak disimpan. Tarikh "
                 "ditulis hh/bb/tttt, contohnya 01/12/2026."_s.arg(date));
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s);
        QCOMPARE(QApplication::focusWidget(), s.box(7));
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"1000"_s);
        QCOMPARE(s.stored(u"Tarikh_bacaan_semasa"_s), u"01/11/2026"_s);
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
    }

    // "Kemaskini" with a date that is no date typed into a date box: refused with why, the edit
    // open, nothing stored.
    void editedDateThatIsNoDate_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("named");
        for (const QString& d : {u"31/02/2026"_s, u"29/02/2027"_s, u"00/01/2027"_s, u"32/12/2026"_s,
                                 u"12/13/2026"_s}) {
            QTest::newRow(qPrintable(u"Bayaran Terakhir Tarikh "_s + d))
                << 5 << d << u"Tarikh bayaran terakhir"_s;
            QTest::newRow(qPrintable(u"Tarikh Bacaan Semasa "_s + d))
                << 7 << d << u"Tarikh bacaan semasa"_s;
        }
    }
    void editedDateThatIsNoDate()
    {
        QFETCH(int, box);
        QFETCH(QString, date);
        QFETCH(QString, named);
        Screen s;
        s.db.addAccount(ali());
        QVERIFY(s.open());
        s.click(u"Command5"_s); // "Kemaskini"
        QTest::mouseClick(s.box(box), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), s.box(box));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), date);
        s.click(u"Command5"_s); // "Simpan"
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().text,
                 u"%1 \"%2\" bukan tarikh yang sah: tidak disimpan. Tarikh ditulis hh/bb/tttt, "
                 "contohnya 01/12/2026."_s.arg(named, date));
        QCOMPARE(s.button(u"Command5"_s)->text(), u"Simpan"_s);
        QCOMPARE(s.stored(u"BTT"_s), u"05/10/2026"_s);
        QCOMPARE(s.stored(u"Tarikh_bacaan_semasa"_s), u"01/11/2026"_s);
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
    }

    // "Anggaran": the estimate named and asked, stored, shown, printed ANGGARAN on the bill; the
    // real reading below it then named as below the estimate and billed as a credit.
    void anggaranAndTheRealReading()
    {
        Screen s;
        s.db.addAccount(
            ali({{u"Bacaan_semasa"_s, u"1000"_s}, {u"Tarikh_bacaan_semasa"_s, u"02/08/2026"_s}}));
        for (const auto& [r, d] :
             {std::pair{u"1030"_s, u"01/09/2026"_s}, std::pair{u"1060"_s, u"01/10/2026"_s},
              std::pair{u"1091"_s, u"01/11/2026"_s}})
            QVERIFY(storeOn(s.db, [&](store::Accounts& a, const store::Account& x) {
                        return a.reading(x, r, d);
                    }).ok());
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command21"_s);
        QCOMPARE(s.d.last().title, u"Bacaan Anggaran"_s);
        QVERIFY2(s.d.last().text.contains(u"51 hari, kegunaan 51"_s) &&
                     s.d.last().text.contains(u"1142"_s),
                 qPrintable(s.d.last().text));
        QCOMPARE(s.t(9), u"1142"_s);
        QCOMPARE(s.t(8), u"1091"_s);
        QCOMPARE(s.label(u"Label26"_s)->text(), u"Bacaan semasa ialah ANGGARAN"_s);
        QCOMPARE(kinds(s.db).last(), u"Bacaan anggaran"_s);
        // The bill says it is an estimate.
        s.d.yes();
        s.click(u"Command3"_s);
        QStringList printed;
        for (const auto& t : s.paper.allTexts())
            printed << t.joined();
        QVERIFY(printed.contains(u"ANGGARAN"_s));
        // And so does its bill among the selection's.
        {
            store::Connection c(s.db.path());
            QVERIFY(c.open(nullptr));
            QCOMPARE(reports::salin(c, u"Pasar"_s, false, nullptr), reports::Salin::Copied);
            QSqlQuery rows(c.database());
            QVERIFY(rows.exec(u"SELECT * FROM bil_air_aktif ORDER BY turutan"_s));
            printing::RecordingSurface batch;
            QCOMPARE(reports::printBills(batch, rows, [] { return reports::BillSettings{}; }),
                     qint64(1));
            batch.EndDoc();
            QStringList texts;
            for (const auto& t : batch.allTexts())
                texts << t.joined();
            QVERIFY(texts.contains(u"ANGGARAN"_s));
        }
        // The real reading, below the estimate: named, and billed as a credit.
        bacaanBaru(s, u"1130"_s, {true, true});
        bool named = false;
        for (const auto& d : s.d.shown)
            named =
                named ||
                (d.title == u"Semakan Bacaan" &&
                 d.text.contains(
                     u"lebih kecil daripada bacaan anggaran 1142: kegunaan -12.00 dikreditkan"_s));
        QVERIFY(named);
        QCOMPARE(s.stored(u"kegunaan"_s), u"-12.00"_s);
        QCOMPARE(s.stored(u"Bil_semasa"_s), u"-6.84"_s);
        QCOMPARE(s.label(u"Label26"_s)->text(), QString());
        // Another bill prints no ANGGARAN.
        s.paper.documents.clear();
        s.d.yes();
        s.click(u"Command3"_s);
        for (const auto& t : s.paper.allTexts())
            QVERIFY(t.joined() != u"ANGGARAN");
    }

    void anggaranRefusedWithoutThreeReadings()
    {
        Screen s;
        s.db.addAccount(ali());
        QVERIFY(s.open());
        s.click(u"Command21"_s);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QVERIFY2(s.d.last().text.contains(u"3 bacaan sebenar"_s), qPrintable(s.d.last().text));
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"1000"_s);
        QVERIFY(kinds(s.db).isEmpty());
    }

    // "Batal Bacaan" in the statement: asks for the reason, asks again, puts the account back;
    // refused with why when the reading has a later entry.
    void batalBacaan()
    {
        Screen s;
        s.db.addAccount(ali());
        QVERIFY(storeOn(s.db, [](store::Accounts& a, const store::Account& x) {
                    return a.reading(x, u"1100"_s, u"20/12/2026"_s);
                }).ok());
        QVERIFY(s.open());
        QCOMPARE(s.t(9), u"1100"_s);
        s.click(u"Command17"_s);
        auto* w = s.w->findChild<history::Sejarah*>();
        QVERIFY(w);
        auto* grid = w->findChild<QTableView*>(u"DataGrid1"_s);
        grid->selectRow(0);
        s.d.type(u"  "_s).type(u"Salah baca"_s).yes();
        w->findChild<QPushButton*>(u"Command10"_s)->click();
        QVERIFY(s.d.shown.size() >= 4);
        QCOMPARE(s.d.shown[1].text, u"Sebab pembatalan tidak boleh kosong."_s);
        QCOMPARE(s.d.shown[3].kind, Kind::Question);
        QVERIFY(s.d.shown[3].text.contains(u"Akaun akan kembali seperti sebelum bacaan ini"_s));
        QVERIFY2(s.d.last().text.contains(u"telah dibatalkan"_s), qPrintable(s.d.last().text));
        QCOMPARE(w->statement().entries.size(), 2);
        QCOMPARE(w->statement().entries.last().jenis, u"Batal bacaan"_s);
        QVERIFY(w->statement().entries.last().catatan.endsWith(u"Salah baca"_s));
        w->close();
        settle();
        QCOMPARE(s.t(9), u"1000"_s); // the screen read it again
        QCOMPARE(s.stored(u"Tarikh_bacaan_semasa"_s), u"01/11/2026"_s);
        // A reading with a later entry.
        QVERIFY(storeOn(s.db, [](store::Accounts& a, const store::Account& x) {
                    return a.reading(x, u"1100"_s, u"21/12/2026"_s);
                }).ok());
        QVERIFY(storeOn(s.db, [](store::Accounts& a, const store::Account& x) {
                    return a.payment(x, u"10.00"_s, u"22/12/2026"_s);
                }).ok());
        s.reactivate();
        s.d.clear();
        s.click(u"Command17"_s);
        w = s.w->findChild<history::Sejarah*>();
        w->findChild<QTableView*>(u"DataGrid1"_s)->selectRow(2);
        w->findChild<QPushButton*>(u"Command10"_s)->click();
        QCOMPARE(s.d.shown.size(), 1);
        QVERIFY2(s.d.last().text.contains(u"entri selepasnya (Bayaran"_s),
                 qPrintable(s.d.last().text));
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"1100"_s);
        w->close();
    }

    // "Bacaan Blok" on the account screen: the grid on the block shown; the screen shows what it
    // stored once it closes.
    void bacaanBlokFromTheScreen()
    {
        Screen s;
        s.db.addAccount(account(u"Abu"_s, u"Kedai"_s));
        s.db.addAccount(ali());
        QVERIFY(s.open());
        s.click(u"Command15"_s); // Ali
        s.click(u"Command19"_s);
        auto* grid = s.w->findChild<readings::BacaanBlok*>();
        QVERIFY(grid && grid->isVisible());
        QCOMPARE(grid->windowTitle(), u"Bacaan Meter Mengikut Gerai"_s);
        QCOMPARE(grid->findChild<QComboBox*>(u"Combo1"_s)->currentText(), u"Pasar"_s);
        QCOMPARE(grid->block().rows().size(), 1);
        auto* view = grid->findChild<QTableView*>(u"DataGrid1"_s);
        view->model()->setData(view->model()->index(0, readings::BacaanSemasa), u"1010"_s);
        settle();
        QCOMPARE(s.stored(u"Bacaan_semasa"_s, 1), u"1010"_s);
        grid->close();
        settle();
        QCOMPARE(s.t(9), u"1010"_s);
    }

    // "Bacaan Blok" on the main menu stands with the windows' buttons, is locked with them, and
    // opens the grid once.
    void bacaanBlokOnTheMenu()
    {
        TestDb db(u"x"_s);
        db.addAccount(ali());
        ScriptedDialogs dialogs;
        const ui::Context ctx{db.path(), &dialogs, {}};
        QPointer<app::Form1> form = new app::Form1(ctx, app::windows(ctx));
        QVERIFY(form->load());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto* bacaan = form->findChild<QPushButton*>(u"Command9"_s);
        QCOMPARE(bacaan->text(), u"Bacaan Blok"_s);
        QVERIFY(!bacaan->isEnabled());
        form->findChild<QLineEdit*>(u"Text1"_s)->setText(u"x"_s);
        form->findChild<QPushButton*>(u"Command1"_s)->click();
        QVERIFY(bacaan->isEnabled());
        bacaan->click();
        bacaan->click();
        int shown = 0;
        QPointer<QWidget> grid;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"BacaanBlok" && w->isVisible()) {
                ++shown;
                grid = w;
            }
        QCOMPARE(shown, 1);
        QCOMPARE(grid->windowTitle(), u"Bacaan Meter Mengikut Gerai"_s);
        delete grid;
        delete form;
        QVERIFY(dialogs.shown.isEmpty());
    }
};

QTEST_MAIN(TestMeterWindows)
#include "test_meter_windows.moc"

// Receipts through the windows: the question after a payment on the account screen and the
// series across prints that fail or are not asked for and stores that fail; the copy and the
// cancellation on the statement window; the window Laporan Kutipan Harian.
#include "history/history.h"
#include "receipts.h"
#include "receipts/kutipan.h"

#include <QFile>
#include <QLabel>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Kind = ScriptedDialogs::Kind;
using ui::Icon;

namespace {

// The last of a payment's messages, with the question of its receipt, in one box.
const QString kBefore = u"Telah Dibayar. Cetak resit %1?"_s;

// A payment through the account screen, the questions answered Ya, and the receipt's answer.
void payOnScreen(Screen& s, const QString& amount, bool print)
{
    s.d.yes().yes();
    if (print)
        s.d.yes();
    else
        s.d.no();
    s.click(u"Command2"_s);
    s.type(18, amount);
    s.click(u"Command2"_s);
}

QStringList texts(const ScriptedDialogs& d)
{
    QStringList out;
    for (const auto& sh : d.shown)
        out << sh.text;
    return out;
}

QStringList printedTexts(const printing::RecordingSurface::Document& d)
{
    QStringList out;
    for (const auto& t : d.texts)
        out << t.joined();
    return out;
}

// The row of the grid whose Perkara is `kind`, the last one of it.
int rowOf(QTableView* grid, const QString& kind)
{
    const QList<QStringList> rows = rowsOf(grid);
    for (int r = int(rows.size()) - 1; r >= 0; --r)
        if (rows[r].value(2) == kind) // Perkara, after Tarikh and Tarikh Bacaan
            return r;
    return -1;
}

struct Collection
{
    TestDb db;
    ScriptedDialogs d;
    printing::RecordingSurface paper;
    QPointer<receipts::Kutipan> w;
    ~Collection() { delete w; }
    bool open()
    {
        w = new receipts::Kutipan(
            ui::Context{db.path(), &d, [this](const QString& what) { return paper.job(what); }});
        if (!w->load())
            return false;
        w->show();
        return QTest::qWaitForWindowExposed(w);
    }
    QTableView* grid(int n) const { return w->findChild<QTableView*>(u"DataGrid%1"_s.arg(n)); }
    QDateEdit* date(int n) const { return w->findChild<QDateEdit*>(u"DTPicker%1"_s.arg(n)); }
    QString label() const { return w->findChild<QLabel*>(u"Label5"_s)->text(); }
    void click(const QString& name) const { w->findChild<QPushButton*>(name)->click(); }
};

} // namespace

class TestReceiptWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "Ya": the receipt of the payment just stored, at once, on A5.
    void printedAtOnce()
    {
        Clock clock({at(2026, 12, 22, 9, 30, 5)});
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"100.00"_s}}));
        QVERIFY(s.open());
        payOnScreen(s, u"40"_s, true);
        QCOMPARE(texts(s.d).mid(2), (QStringList{kBefore.arg(u"2026/000001"_s)}));
        QCOMPARE(s.d.shown.last().kind, Kind::Question);
        QCOMPARE(s.d.shown.last().title, u"Mesej"_s);
        QCOMPARE(s.d.shown.last().icon, Icon::Information);
        QCOMPARE(s.d.shown.last().buttons, (QStringList{u"Ya"_s, u"Tidak"_s}));
        QCOMPARE(s.d.unanswered, 0);
        QCOMPARE(s.paper.jobs, QStringList{u"resit"_s});
        QCOMPARE(s.paper.documents.size(), 1);
        const auto& receipt = s.paper.documents[0];
        QCOMPARE(receipt.papers, QList<printing::PaperSize>{printing::PaperSize::A5});
        const QStringList printed = printedTexts(receipt);
        for (const QString& t : {u"RESIT RASMI"_s, u"2026/000001"_s, u"RM 40.00"_s, u"RM 100.00"_s,
                                 u"RM 60.00"_s, u"Ali"_s, u"22/12/2026"_s, u"09:30:05"_s})
            QVERIFY2(printed.contains(t), qPrintable(t));
        QVERIFY(!printed.contains(u"SALINAN"_s));
        // Stored with its number before the question.
        QCOMPARE(s.db.count(u"resit"_s), 1);
        QCOMPARE(s.stored(u"BTRM"_s), u"40.00"_s);
    }

    // The receipt prints the payer's whole name, wrapped onto further lines when long, each line
    // within the receipt's right margin; a short name keeps its one line.
    void wholeNameWrapped_data()
    {
        QTest::addColumn<QString>("nama");
        QTest::addColumn<int>("lines");
        QTest::newRow("short") << u"Ali bin Abu"_s << 1;
        QTest::newRow("long") << u"Siti Nur'Aini binti Hassan al-Tembulori bin Abdul Rahman"_s << 2;
        QTest::newRow("one long word") << u"Nurulhidayahbintimuhammadabdullah"_s << 2;
    }
    void wholeNameWrapped()
    {
        QFETCH(QString, nama);
        QFETCH(int, lines);
        Clock clock({at(2026, 12, 22, 9, 30, 5)});
        Screen s;
        s.db.addAccount(account(nama, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"100.00"_s}}));
        QVERIFY(s.open());
        payOnScreen(s, u"40"_s, true);
        QCOMPARE(s.paper.documents.size(), 1);
        const auto& texts = s.paper.documents[0].texts;
        float from = -1, to = -1;
        for (const auto& t : texts) {
            if (t.joined() == u"Nama")
                from = t.y;
            if (t.joined() == u"No.")
                to = t.y;
        }
        QVERIFY(from >= 0 && to > from);
        QStringList printed;
        const float right = s.paper.a5Width - 600; // the right margin
        for (const auto& t : texts)
            if (t.y >= from && t.y < to && t.x == 600 + 3300) { // where a value begins
                printed << t.joined();
                QVERIFY2(t.x + float(t.joined().size()) * 12 * t.size <= right,
                         qPrintable(t.joined()));
            }
        QCOMPARE(printed.size(), lines);
        QCOMPARE(printed.join(nama.contains(u' ') ? u" "_s : QString()), nama);
        QVERIFY(!printed.join(QString()).contains(u"\u2026"_s)); // nothing cut
    }

    // Numbers go on whether the receipt is printed, not asked for, or its print fails.
    void theSeriesGoesOnAcrossPrints()
    {
        Clock clock({at(2026, 12, 22, 9, 0)});
        Screen s;
        s.printFails = true;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"100.00"_s}}));
        QVERIFY(s.open());
        payOnScreen(s, u"10"_s, true); // the print fails
        QCOMPARE(s.d.last().text, u"Cetakan gagal: Kertas tersekat."_s);
        QCOMPARE(s.d.last().icon, Icon::Critical);
        payOnScreen(s, u"20"_s, false);
        QCOMPARE(s.d.last().text, kBefore.arg(u"2026/000002"_s));
        s.paper.endDocResult.reset();
        payOnScreen(s, u"30"_s, true);
        QCOMPARE(s.d.last().text, kBefore.arg(u"2026/000003"_s));
        QCOMPARE(numbersOf(s.db.path()),
                 (QStringList{u"2026/000001"_s, u"2026/000002"_s, u"2026/000003"_s}));
        QCOMPARE(s.paper.documents.size(), 2);
        QVERIFY(printedTexts(s.paper.documents[1]).contains(u"2026/000003"_s));
        QVERIFY(printedTexts(s.paper.documents[1]).contains(u"RM 30.00"_s));
        QCOMPARE(s.d.unanswered, 0);
    }

    // A payment that cannot be stored takes no number and no question is asked: the notice of
    // the failed store, as for every store.
    void aFailedStoreAsksNothing()
    {
        Clock clock({at(2026, 12, 22, 9, 0)});
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"100.00"_s}}));
        s.db.addAccount(account(u"Abu"_s));
        s.db.failWhen(u"penuh"_s, u"BEFORE UPDATE"_s, u"bil_air"_s, u"new.\"BTRM\" = '40.00'"_s,
                 u"database or disk is full"_s, u"FAIL"_s);
        QVERIFY(s.open());
        s.d.yes().yes();
        s.click(u"Command2"_s);
        s.type(18, u"40"_s);
        s.click(u"Command2"_s);
        QVERIFY(texts(s.d).filter(u"Telah Dibayar"_s).isEmpty()); // said only once it is stored
        QCOMPARE(s.d.shown.size(), 3);
        QVERIFY2(s.d.last().text.contains(u"tidak dapat disimpan"_s), qPrintable(s.d.last().text));
        QCOMPARE(s.db.count(u"resit"_s), 0);
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
        QCOMPARE(s.d.unanswered, 0);
        // Once it can be stored (the same "Ok" again), it takes the first number; nothing was
        // used before.
        s.db.dropFault(u"penuh"_s, u"bil_air"_s);
        s.d.yes().no();
        s.click(u"Command2"_s);
        QCOMPARE(numbersOf(s.db.path()), QStringList{u"2026/000001"_s});
        QCOMPARE(receiptsOf(s.db.path()).value(0).amaun, u"40.00"_s);
        QCOMPARE(s.d.last().text, kBefore.arg(u"2026/000001"_s));
    }

    void copyFromTheStatement()
    {
        Clock clock({at(2026, 12, 22, 9, 0), at(2026, 12, 22, 9, 5)});
        Window w;
        w.db.addAccount(account(u"Ali"_s));
        const qint64 key = keyOf(w.db);
        QVERIFY(pay(w.db.path(), key, u"25.00"_s, u"0.00"_s));
        QVERIFY(storeAs(w.db.path(), key, store::journal::Kind::BacaanBaru,
                        {{u"Bacaan_semasa"_s, u"150"_s}}));
        QVERIFY(w.open(key));
        // No row chosen, then a row that is no payment.
        w.grid()->clearSelection();
        w.grid()->setCurrentIndex({});
        w.click(u"Command7"_s);
        QCOMPARE(w.d.last().text, u"Sila pilih entri bayaran dalam senarai dahulu."_s);
        w.grid()->selectRow(rowOf(w.grid(), u"Bacaan baru"_s));
        w.click(u"Command7"_s);
        QCOMPARE(w.d.last().text, u"Sila pilih entri bayaran untuk dicetak semula resitnya."_s);
        QVERIFY(w.paper.documents.isEmpty());
        // The payment, an older entry than the reading: its copy.
        w.grid()->selectRow(rowOf(w.grid(), u"Bayaran"_s));
        w.d.yes();
        w.click(u"Command7"_s);
        QCOMPARE(w.d.last().text, u"Cetak semula resit 2026/000001 sebagai salinan?"_s);
        QCOMPARE(w.paper.jobs, QStringList{u"resit"_s});
        const QStringList printed = printedTexts(w.paper.documents.value(0));
        for (const QString& t : {u"SALINAN"_s, u"RESIT RASMI"_s, u"2026/000001"_s, u"RM 25.00"_s})
            QVERIFY2(printed.contains(t), qPrintable(t));
        QCOMPARE(w.d.unanswered, 0);
    }

    void cancelFromTheStatement()
    {
        Clock clock({at(2026, 12, 22, 9, 0), at(2026, 12, 22, 9, 5), at(2026, 12, 22, 9, 10)});
        Window w;
        w.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"100.00"_s}}));
        const qint64 key = keyOf(w.db);
        QStringList before;
        for (const auto& f : store::bilAir().fields)
            before << w.db.value(u"bil_air"_s, f.name);
        QVERIFY(pay(w.db.path(), key, u"100.00"_s, u"0.00"_s));
        QVERIFY(w.open(key));
        w.grid()->selectRow(rowOf(w.grid(), u"Bayaran"_s));
        // An empty reason is asked again; then the question, its default Tidak.
        w.d.type(u"  "_s).type(u"Bayar dua kali"_s).yes();
        w.click(u"Command8"_s);
        QCOMPARE(w.d.shown.size(), 5);
        QCOMPARE(w.d.shown[0].kind, Kind::Input);
        QCOMPARE(w.d.shown[0].title, u"Batal Bayaran"_s);
        QVERIFY(w.d.shown[0].text.contains(u"resit 2026/000001"_s));
        QCOMPARE(w.d.shown[1].text, u"Sebab pembatalan tidak boleh kosong."_s);
        QCOMPARE(w.d.shown[2].kind, Kind::Input);
        QCOMPARE(w.d.shown[3].kind, Kind::Question);
        QCOMPARE(w.d.shown[3].defaultButton, 1);
        QCOMPARE(w.d.shown[4].icon, Icon::Information);
        QStringList after;
        for (const auto& f : store::bilAir().fields)
            after << w.db.value(u"bil_air"_s, f.name);
        QCOMPARE(after, before);
        // The statement shows the cancellation; the receipt stays, listed as cancelled.
        const QStringList last = rowsOf(w.grid()).last();
        QCOMPARE(last.value(2), u"Batal bayaran"_s);
        QCOMPARE(last.value(6), u"-100.00"_s);
        QCOMPARE(last.value(7), u"100.00"_s);
        const auto r = receiptsOf(w.db.path());
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].batal->sebab, u"Bayar dua kali"_s);
        QCOMPARE(w.d.unanswered, 0);
    }

    // Tidak to the question, Batal to the reason: nothing changes. An older payment: told why.
    void cancelRefusedOrNotConfirmed()
    {
        Window w;
        w.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"100.00"_s}}));
        const qint64 key = keyOf(w.db);
        QVERIFY(pay(w.db.path(), key, u"40.00"_s, u"60.00"_s));
        QVERIFY(w.open(key));
        w.grid()->selectRow(rowOf(w.grid(), u"Bayaran"_s));
        w.d.cancel();
        w.click(u"Command8"_s);
        w.d.type(u"Salah"_s).no();
        w.click(u"Command8"_s);
        QCOMPARE(w.db.count(u"sejarah"_s), 1);
        QCOMPARE(w.db.value(u"bil_air"_s, u"Tunggakan"_s), u"60.00"_s);

        QVERIFY(pay(w.db.path(), key, u"60.00"_s, u"0.00"_s));
        w.d.clear();
        w.grid()->selectRow(0); // the older payment
        w.click(u"Command8"_s);
        QCOMPARE(w.d.shown.size(), 1);
        QCOMPARE(w.d.last().icon, Icon::Exclamation);
        QVERIFY2(w.d.last().text.contains(u"mempunyai entri selepasnya (Bayaran"_s),
                 qPrintable(w.d.last().text));
        QCOMPARE(w.db.count(u"sejarah"_s), 2);
        QCOMPARE(w.db.count(u"resit_batal"_s), 0);
    }

    void theCollectionWindow()
    {
        const QDate today = QDate::currentDate();
        const QDate yesterday = today.addDays(-1);
        Clock clock({QDateTime(yesterday, QTime(15, 0)), QDateTime(today, QTime(8, 30)),
                     QDateTime(today, QTime(9, 0)), QDateTime(today, QTime(9, 30)),
                     QDateTime(today, QTime(10, 0))});
        Collection c;
        c.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"100.00"_s}}));
        c.db.addAccount(account(u"Siti"_s, u"Tamu"_s, {{u"No"_s, u"7"_s}}));
        const qint64 ali = keyOf(c.db), siti = keyOf(c.db, 1);
        QVERIFY(pay(c.db.path(), ali, u"10.00"_s, u"90.00"_s)); // yesterday
        QVERIFY(pay(c.db.path(), siti, u"25.00"_s, u"0.00"_s));
        QVERIFY(pay(c.db.path(), ali, u"90.00"_s, u"0.00"_s));
        {
            store::Connection conn(c.db.path());
            QVERIFY(conn.open(nullptr));
            const auto e = store::journal::entriesOf(conn.database(), ali);
            QVERIFY(receipts::cancel(conn, e.last(), u"Salah amaun"_s, nullptr));
        }
        QVERIFY(c.open());
        QCOMPARE(c.w->windowTitle(), u"Laporan Kutipan Harian"_s);
        QCOMPARE(c.date(1)->date(), today);
        QCOMPARE(c.date(2)->date(), today);
        const int y = today.year(), ly = yesterday.year();
        const QString second = receipts::number(y, ly == y ? 2 : 1),
                      third = receipts::number(y, ly == y ? 3 : 2);
        QCOMPARE(rowsOf(c.grid(1)),
                 (QList<QStringList>{{today.toString(u"dd/MM/yyyy 08:30"_s), second, u"Tamu / 7"_s,
                                      u"Siti"_s, u"25.00"_s, u"Kaunter"_s}}));
        QCOMPARE(rowsOf(c.grid(2)).value(0).mid(1, 4),
                 (QStringList{third, u"Pasar / 12"_s, u"Ali"_s, u"90.00"_s}));
        QCOMPARE(rowsOf(c.grid(2)).value(0).last(), u"Salah amaun"_s);
        // On a server each counter's total stands beside the day's.
        const QString byCounter = TestDb::onServer()
                                      ? u"Mengikut kaunter - Kaunter 1 : 1 resit, RM 25.00\n"_s
                                      : QString();
        QVERIFY2(
            c.label().startsWith((u"Jumlah %1 : 1 resit, RM 25.00\nKaunter : 1 resit, RM 25.00 "
                                  u"   Bank : 0 resit, RM 0.00\n"_s +
                                  byCounter + u"Resit pertama : %2    Resit terakhir : %3"_s)
                                     .arg(today.toString(u"dd/MM/yyyy"_s), second, third)),
            qPrintable(c.label()));

        // "Cetak": the report on A4.
        c.d.yes();
        c.click(u"Command1"_s);
        QCOMPARE(c.paper.jobs, QStringList{u"kutipan"_s});
        const auto& doc = c.paper.documents.value(0);
        QCOMPARE(doc.papers, QList<printing::PaperSize>{printing::PaperSize::A4});
        QVERIFY(printedTexts(doc).contains(u"RM 25.00"_s));
        QVERIFY(printedTexts(doc).contains(u"Salah amaun"_s));

        // "Eksport CSV".
        const QString file = c.db.folder() + u"/kutipan.csv"_s;
        c.d.file(file);
        c.click(u"Command2"_s);
        QCOMPARE(c.d.shown.value(c.d.shown.size() - 2).suggested,
                 u"kutipan-%1.csv"_s.arg(today.toString(Qt::ISODate)));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray csv = f.readAll();
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QVERIFY(csv.contains(second.toUtf8() + ",Tamu,7,Siti,25.00,Sah"));
        QVERIFY(csv.contains(third.toUtf8() + ",Pasar,12,Ali,90.00,Batal"));

        // A range from yesterday: yesterday's receipt too, and a total for each day.
        c.date(1)->setDate(yesterday);
        QCOMPARE(c.date(2)->date(), today);
        QCOMPARE(rowsOf(c.grid(1)).size(), 2);
        QVERIFY2(c.label().contains(
                     u"Jumlah %1 : 1 resit, RM 10.00"_s.arg(yesterday.toString(u"dd/MM/yyyy"_s))),
                 qPrintable(c.label()));
        QVERIFY(c.label().contains(u": 2 resit, RM 35.00"_s));
        // A start after the end takes the end with it: one day again.
        c.date(1)->setDate(today.addDays(1));
        QCOMPARE(c.date(2)->date(), today.addDays(1));
        QCOMPARE(rowsOf(c.grid(1)).size(), 0);
        QCOMPARE(c.d.unanswered, 0);
    }

    // A payment taken while the window is open shows when it is used again.
    void readAgainOnReturn()
    {
        Collection c;
        c.db.addAccount(account(u"Ali"_s));
        QVERIFY(c.open());
        c.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.w));
        QCOMPARE(rowsOf(c.grid(1)).size(), 0);
        QVERIFY(pay(c.db.path(), keyOf(c.db), u"5.00"_s, u"20.00"_s));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        c.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.w));
        QTRY_COMPARE(rowsOf(c.grid(1)).size(), 1);
    }
};

QTEST_MAIN(TestReceiptWindows)
#include "test_receipt_windows.moc"

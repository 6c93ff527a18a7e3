// The notices of arrears through "Cetak Notis" and "Senarai Pemotongan": a reminder for arrears
// older than the limit, never twice; a notice of disconnection only once the reminder's date to
// pay has passed with what it named still open; cleared by payment; copies the same day; the
// series without a gap across prints that fail, closed previews and a number taken meanwhile;
// the register that refuses every change; the notices among the statement's entries.
#include "backup/restore.h"
#include "history/statement.h"
#include "store/operations/notis.h"
#include "store/steps/steps.h"
#include "ui/print.h"
#include "window.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Kind = ScriptedDialogs::Kind;

namespace {

QDate d(int month, int day, int year = 2026)
{
    return QDate(year, month, day);
}

// Ali owes 100.00 from 5 January; Bala paid his 100.00 on 20 January; Chong owes 5.00 (less than
// the minimum of 10.00); Devi was billed 50.00 on 20 February.
struct Block
{
    Office o{d(1, 5)};
    qint64 ali, bala, chong, devi;
    Block()
    {
        ali = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s, u"100.00"_s);
        bala = o.open(u"Pasar"_s, u"Bala"_s, u"2"_s, u"100.00"_s);
        chong = o.open(u"Pasar"_s, u"Chong"_s, u"3"_s, u"5.00"_s);
        devi = o.open(u"Pasar"_s, u"Devi"_s, u"4"_s);
        o.on(d(1, 20));
        o.pay(bala, u"100"_s);
        o.on(d(2, 20));
        o.bill(devi, u"50"_s);
        o.on(d(2, 25));
    }
};

QStringList noticeTexts(const ScriptedDialogs& dialogs)
{
    QStringList out;
    for (const auto& s : dialogs.shown)
        out << s.text;
    return out;
}

QString lastNoticeColumn(const Window& w, int row)
{
    return w.rows().value(row).value(9);
}

} // namespace

class TestNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aReminderThenADisconnectionThenTheList()
    {
        Block b;
        Window w(b.o);
        QVERIFY(w.open());
        w.cetakNotis();
        // Asked first, naming how many and whom.
        QCOMPARE(w.d.shown[0].kind, Kind::Question);
        QCOMPARE(w.d.shown[0].title, u"Cetak Notis"_s);
        QVERIFY2(w.d.shown[0].text.contains(u"1 Notis Peringatan: Ali (Pasar / 1)"_s),
                 qPrintable(w.d.shown[0].text));
        QVERIFY(!w.d.shown[0].text.contains(u"Pemotongan"_s));
        QCOMPARE(w.paper.jobs, QStringList{u"notis"_s});
        QCOMPARE(w.paper.documents.size(), 1);
        QCOMPARE(w.paper.documents[0].pages, 1);
        QVERIFY(w.printed().contains(u"NOTIS PERINGATAN TUNGGAKAN BIL AIR"_s));
        QVERIFY(w.printed().contains(u"NP/2026/000001"_s));
        QCOMPARE(w.d.last().text, u"1 notis dicetak dan didaftarkan: NP/2026/000001"_s);
        QCOMPARE(w.notices(), 1);
        QCOMPARE(lastNoticeColumn(w, 0), u"NP/2026/000001 25/02/2026"_s);
        // Its journal entry, the account's total as its balance.
        const auto entries = b.o.entries(b.ali);
        QCOMPARE(entries.last().jenis, u"Notis peringatan"_s);
        QCOMPARE(entries.last().baki, u"100.00"_s);
        QCOMPARE(entries.last().catatan,
                 u"NP/2026/000001; tunggakan RM 100.00; bayar sebelum 11/03/2026"_s);

        // The next day: no second reminder, and the date to pay has not passed.
        for (const QDate& day : {d(2, 26), d(3, 11)}) {
            w.d.clear();
            w.on(day);
            w.click(u"Command3"_s);
            QCOMPARE(noticeTexts(w.d),
                     QStringList{u"Tiada notis untuk dicetak bagi akaun yang dipaparkan."_s});
        }
        QCOMPARE(w.paper.documents.size(), 1);

        // The day after the date to pay: a notice of disconnection that names the reminder.
        w.d.clear();
        w.on(d(3, 12));
        w.cetakNotis();
        QVERIFY(w.d.shown[0].text.contains(u"1 Notis Pemotongan Bekalan: Ali (Pasar / 1)"_s));
        QVERIFY(w.printed().contains(u"NOTIS PEMOTONGAN BEKALAN AIR"_s));
        QVERIFY(w.printed().contains(u"NB/2026/000001"_s));
        QVERIFY(w.printed().join(u' ').contains(
            u"Notis Peringatan NP/2026/000001 bertarikh 25/02/2026"_s));
        QCOMPARE(w.notices(), 2);
        QCOMPARE(b.o.entries(b.ali).last().jenis, u"Notis pemotongan"_s);
        // Nothing more for Ali after it.
        w.d.clear();
        w.on(d(3, 20));
        w.click(u"Command3"_s);
        QCOMPARE(noticeTexts(w.d),
                 QStringList{u"Tiada notis untuk dicetak bagi akaun yang dipaparkan."_s});

        // On the list once its own date to pay has passed.
        w.d.clear();
        w.on(d(3, 26));
        w.click(u"Command4"_s);
        QCOMPARE(noticeTexts(w.d), QStringList{u"Tiada akaun dalam senarai pemotongan."_s});
        w.d.clear();
        w.on(d(3, 27));
        w.click(u"Command4"_s);
        QCOMPARE(w.paper.jobs.last(), u"senarai"_s);
        const QStringList list = w.printed();
        QVERIFY(list.contains(u"SENARAI PEMOTONGAN BEKALAN AIR"_s));
        QVERIFY(list.contains(u"NB/2026/000001"_s));
        QVERIFY(list.contains(u"Ali"_s) && !list.contains(u"Bala"_s) && !list.contains(u"Devi"_s));
        QVERIFY(list.contains(u"100.00"_s));
        QVERIFY(list.contains(u"Muka surat 1 daripada 1"_s));
        QVERIFY(w.d.shown.isEmpty()); // printed at once

        // A payment of part leaves Ali on it, with what is still open; one that clears it takes
        // him off at once.
        QVERIFY(b.o.pay(b.ali, u"30"_s));
        w.click(u"Command4"_s);
        QVERIFY(w.printed().contains(u"70.00"_s));
        QVERIFY(b.o.pay(b.ali, u"70"_s));
        w.click(u"Command4"_s);
        QCOMPARE(noticeTexts(w.d), QStringList{u"Tiada akaun dalam senarai pemotongan."_s});
    }

    // Paid in full before its date: no notice of disconnection; the next arrears start again from a
    // reminder, the next number of its series.
    void paidBeforeTheDateToPay()
    {
        Block b;
        Window w(b.o);
        QVERIFY(w.open());
        w.cetakNotis();
        QCOMPARE(w.notices(), 1);
        b.o.on(d(3, 1));
        QVERIFY(b.o.pay(b.ali, u"100"_s));
        w.d.clear();
        w.on(d(3, 12));
        w.click(u"Command3"_s);
        // Devi's bill of 20 February is 20 days old: nothing for anyone.
        QCOMPARE(noticeTexts(w.d),
                 QStringList{u"Tiada notis untuk dicetak bagi akaun yang dipaparkan."_s});
        b.o.on(d(3, 15));
        QVERIFY(b.o.bill(b.ali, u"40"_s));
        w.d.clear();
        w.on(d(4, 20));
        w.cetakNotis();
        QVERIFY(
            w.d.shown[0].text.contains(u"2 Notis Peringatan: Ali (Pasar / 1), Devi (Pasar / 4)"_s));
        QCOMPARE(w.numbers(), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        const QStringList printed = w.printed();
        QVERIFY(printed.contains(u"NP/2026/000002"_s) && printed.contains(u"NP/2026/000003"_s));
    }

    // A payment of part after the reminder: no notice of disconnection, a reminder again for what
    // is still older than the limit.
    void aPaymentOfPartStartsAgainFromAReminder()
    {
        Block b;
        Window w(b.o);
        QVERIFY(w.open());
        w.cetakNotis();
        b.o.on(d(3, 1));
        QVERIFY(b.o.pay(b.ali, u"40"_s));
        w.d.clear();
        w.on(d(3, 12));
        w.cetakNotis();
        QVERIFY2(w.d.shown[0].text.contains(u"1 Notis Peringatan: Ali"_s),
                 qPrintable(w.d.shown[0].text));
        QVERIFY(w.printed().contains(u"NP/2026/000002"_s));
        QVERIFY(w.printed().contains(u"RM 60.00"_s));
        QVERIFY(!w.printed().contains(u"NOTIS PEMOTONGAN BEKALAN AIR"_s));
    }

    // The settings decide: the limit of days, the days to pay, the minimum, the signatory.
    void theSettingsDecide()
    {
        Block b;
        Window w(b.o);
        w.setting(u"notis_selepas_hari"_s, u"60"_s);
        QVERIFY(w.open());
        w.click(u"Command3"_s);
        QCOMPARE(noticeTexts(w.d),
                 QStringList{u"Tiada notis untuk dicetak bagi akaun yang dipaparkan."_s});
        w.setting(u"notis_selepas_hari"_s, u"3"_s);
        w.setting(u"notis_amaun_minimum"_s, u"5.00"_s);
        w.setting(u"notis_tempoh_bayar"_s, u"7"_s);
        w.setting(u"notis_pegawai"_s, u"Encik Rahim bin Salleh"_s);
        w.d.clear();
        w.cetakNotis();
        // Chong's 5.00 reaches the minimum now, Devi's bill is older than three days.
        QVERIFY2(w.d.shown[0].text.contains(
                     u"3 Notis Peringatan: Ali (Pasar / 1), Chong (Pasar / 3), Devi (Pasar / 4)"_s),
                 qPrintable(w.d.shown[0].text));
        QCOMPARE(w.paper.documents.last().pages, 3);
        const QStringList printed = w.printed();
        QCOMPARE(printed.count(u"04/03/2026"_s), 3); // 25 February and seven days
        QCOMPARE(printed.count(u"Encik Rahim bin Salleh"_s), 3);
    }

    // Printed again the same day: the notices recorded today as copies from the register, no new
    // number; on a later day no copies.
    void copiesTheSameDay()
    {
        Block b;
        Window w(b.o);
        QVERIFY(w.open());
        w.cetakNotis();
        w.d.clear();
        b.o.on(d(2, 25), QTime(15, 0));
        w.cetakNotis();
        QVERIFY2(w.d.shown[0].text.contains(
                     u"1 salinan notis yang telah didaftarkan hari ini: Ali (Pasar / 1)"_s),
                 qPrintable(w.d.shown[0].text));
        QVERIFY(!w.d.shown[0].text.contains(u"Notis Peringatan:"_s));
        const QStringList copy = w.printed();
        QVERIFY(copy.contains(u"SALINAN"_s));
        QVERIFY(copy.contains(u"NP/2026/000001"_s));
        QVERIFY(copy.contains(u"25/02/2026"_s));
        QCOMPARE(w.d.last().text, u"1 salinan notis dicetak."_s);
        QCOMPARE(w.notices(), 1);
        w.d.clear();
        w.on(d(2, 26));
        w.click(u"Command3"_s);
        QCOMPARE(noticeTexts(w.d),
                 QStringList{u"Tiada notis untuk dicetak bagi akaun yang dipaparkan."_s});
        // Not on any other day than today.
        w.d.clear();
        w.get<QDateEdit>(u"DTPicker1"_s)->setDate(d(2, 25));
        w.click(u"Command3"_s);
        QCOMPARE(w.d.shown.size(), 1);
        QVERIFY(w.d.shown[0].text.startsWith(u"Notis dicetak mengikut tunggakan hari ini."_s));
    }

    // A notice is recorded only once its printout went out: a print that fails, a preview closed or
    // saved as a PDF, or "Tidak" to the question takes no number; the next print takes it.
    void noNumberWithoutAPrintout()
    {
        Block b;
        Window w(b.o);
        QVERIFY(w.open());
        w.d.no();
        w.click(u"Command3"_s);
        QCOMPARE(w.paper.documents.size(), 0);
        w.paper.endDocResult =
            printing::PrintResult{printing::PrintResult::Outcome::Failed, {}, u"Kertas habis."_s};
        w.cetakNotis();
        QCOMPARE(w.paper.documents.size(), 1);
        QCOMPARE(w.notices(), 0);
        QVERIFY(w.d.last().text.contains(u"Kertas habis."_s));
        w.paper.endDocResult.reset();
        w.setting(ui::kPratonton, u"1"_s);
        QTemporaryDir dir;
        w.d.yes().preview(ui::PreviewChoice::Tutup);
        w.click(u"Command3"_s);
        w.d.yes().preview(ui::PreviewChoice::SimpanPdf).file(dir.filePath(u"notis.pdf"_s));
        w.click(u"Command3"_s);
        QVERIFY(QFile::exists(dir.filePath(u"notis.pdf"_s)));
        QCOMPARE(w.notices(), 0);
        QCOMPARE(w.paper.documents.size(), 1);
        w.d.yes().preview(ui::PreviewChoice::Cetak);
        w.click(u"Command3"_s);
        QCOMPARE(w.d.unanswered, 0);
        QCOMPARE(w.notices(), 1);
        QVERIFY(w.printed().contains(u"NP/2026/000001"_s));
        // Each kind and each year a series of its own.
        b.o.on(d(1, 10, 2027));
        w.setting(ui::kPratonton, u"0"_s);
        w.d.clear();
        w.on(d(1, 10, 2027));
        w.cetakNotis();
        const QString asked = w.d.shown.value(0).text;
        QVERIFY2(asked.contains(u"Notis Pemotongan Bekalan: Ali"_s) &&
                     asked.contains(u"Notis Peringatan: Devi"_s),
                 qPrintable(asked));
        QVERIFY(w.printed().contains(u"NB/2027/000001"_s));
        QVERIFY(w.printed().contains(u"NP/2027/000001"_s));
    }

    // A number another window recorded while this one printed: nothing of this print is recorded,
    // and the clerk is told that the printout is void; no number is ever recorded twice.
    void aNumberTakenMeanwhile()
    {
        Block b;
        Window w(b.o);
        QVERIFY(w.open());
        store::Connection other(b.o.db.path());
        QVERIFY(other.open(nullptr));
        bool once = false;
        w.paper.onPrint = [&] {
            if (once)
                return;
            once = true;
            store::notis::Notice n;
            n.tahun = 2026;
            n.bilangan = 1;
            n.account = b.chong;
            n.nama = u"Chong"_s;
            n.jumlah = u"5.00"_s;
            n.tarikhBayar = d(3, 11);
            QList<store::notis::Notice> one{n};
            QString error;
            QVERIFY2(store::notis::recordAll(other, one, &error), qPrintable(error));
        };
        w.cetakNotis();
        QCOMPARE(w.notices(), 1);
        QCOMPARE(w.o.db.column(u"notis"_s, u"turutan"_s), QStringList{QString::number(b.chong)});
        QVERIFY(w.d.last().text.startsWith(u"Notis yang dicetak tidak dapat didaftarkan"_s));
        QVERIFY2(w.d.last().text.contains(u"NP/2026/000001"_s), qPrintable(w.d.last().text));
        QVERIFY(w.d.last().text.contains(u"tidak sah"_s));
        QCOMPARE(w.d.last().icon, ui::Icon::Critical);
        // Printed again: the next number.
        w.paper.onPrint = {};
        w.cetakNotis();
        QVERIFY(w.printed().contains(u"NP/2026/000002"_s));
        QCOMPARE(w.numbers(), (QStringList{u"1"_s, u"2"_s}));
    }

    // The register refuses every change, every number but the next of its series, and a notice
    // without its journal entry.
    void theRegisterIsAppendOnly_data()
    {
        // %1 is a journal entry of a reminder that no notice has yet.
        const QString columns =
            u"umur_30, umur_60, umur_90, umur_120, umur_lebih, jumlah, tarikh_bayar, susulan, "
            "susulan_tarikh, pegawai FROM notis"_s;
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>(
            "why"); // the refusal, or one of them where two triggers refuse it
        QTest::newRow("changed") << u"UPDATE notis SET jumlah = '0.00'"_s
                                 << QStringList{u"Notis tidak boleh diubah."_s};
        QTest::newRow("removed") << u"DELETE FROM notis"_s
                                 << QStringList{u"Notis tidak boleh dipadam."_s};
        QTest::newRow("replaced")
            << u"INSERT OR REPLACE INTO notis SELECT jenis, tahun, bilangan, %1, masa, turutan, \"No\", \"Gerai\", \"Nama\", "_s +
                   columns
            << QStringList{u"Notis tidak boleh diganti."_s,
                           u"Nombor notis mesti nombor berikutnya dalam siri tahunnya."_s};
        QTest::newRow("the same entry again")
            << u"INSERT OR REPLACE INTO notis SELECT jenis, tahun, 2, sejarah, masa, turutan, \"No\", \"Gerai\", \"Nama\", "_s +
                   columns
            << QStringList{u"Notis tidak boleh diganti."_s};
        QTest::newRow("a number skipped")
            << u"INSERT INTO notis SELECT jenis, tahun, 3, %1, masa, turutan, \"No\", \"Gerai\", \"Nama\", "_s +
                   columns
            << QStringList{u"Nombor notis mesti nombor berikutnya dalam siri tahunnya."_s};
        QTest::newRow("no journal entry")
            << u"INSERT INTO notis SELECT jenis, tahun, 2, %1 + 100, masa, turutan, \"No\", \"Gerai\", \"Nama\", "_s +
                   columns
            << QStringList{u"Notis mesti mempunyai entri sejarahnya."_s};
        QTest::newRow("the entry of another kind")
            << u"INSERT INTO notis SELECT 'NB', tahun, 1, %1, masa, turutan, \"No\", \"Gerai\", \"Nama\", "_s +
                   columns
            << QStringList{u"Notis mesti mempunyai entri sejarahnya."_s};
    }
    void theRegisterIsAppendOnly()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, why);
        if (TestDb::onServer() && sql.startsWith(u"INSERT OR REPLACE"_s))
            QSKIP("INSERT OR REPLACE is the SQLite file's own; a server has no such statement.");
        Block b;
        Window w(b.o);
        QVERIFY(w.open());
        w.cetakNotis();
        QCOMPARE(w.notices(), 1);
        qint64 spare = 0;
        QVERIFY(b.o.conn.write(
            [&](QSqlDatabase& db, QSqlError& err) {
                store::journal::Draft e;
                e.kind = store::journal::Kind::NotisPeringatan;
                e.account = b.ali;
                spare = store::journal::append(db, e, err);
                return spare != 0;
            },
            nullptr));
        QSqlQuery q(b.o.conn.database());
        QVERIFY(!q.exec(sql.contains(u"%1"_s) ? sql.arg(spare) : sql));
        const QString said = q.lastError().text();
        QVERIFY2(std::any_of(why.cbegin(), why.cend(),
                             [&](const QString& w) { return said.contains(w); }),
                 qPrintable(said));
        QCOMPARE(w.notices(), 1);
        QCOMPARE(b.o.db.value(u"notis"_s, u"jumlah"_s), u"100.00"_s);
        QVERIFY(store::checkTriggers(b.o.conn.database()).isEmpty());
    }

    // The numbers a restore took out of the file refuse every change, and neither a notice of the
    // register nor a new notice can take one.
    void theLostNumbersAreAppendOnly_data()
    {
        // %1 is a journal entry of a reminder that no notice has yet.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("why");
        QTest::newRow("changed") << u"UPDATE notis_hilang SET sandaran = 'x'"_s
                                 << u"Nombor notis yang hilang tidak boleh diubah."_s;
        QTest::newRow("removed") << u"DELETE FROM notis_hilang"_s
                                 << u"Nombor notis yang hilang tidak boleh dipadam."_s;
        QTest::newRow("replaced")
            << u"INSERT OR REPLACE INTO notis_hilang VALUES ('NP', 2026, 2, 'x', 'x', 'x')"_s
            << u"Nombor notis yang hilang tidak boleh diganti."_s;
        QTest::newRow("a number of the register")
            << u"INSERT INTO notis_hilang VALUES ('NP', 2026, 1, 'x', 'x', 'x')"_s
            << u"Nombor notis yang hilang masih ada dalam fail ini."_s;
        QTest::newRow("a lost number given to a notice")
            << u"INSERT INTO notis SELECT jenis, tahun, 2, %1, masa, turutan, \"No\", \"Gerai\", "
               u"\"Nama\", "
               "umur_30, umur_60, umur_90, umur_120, umur_lebih, jumlah, tarikh_bayar, susulan, "
               "susulan_tarikh, pegawai FROM notis"_s
            << u"Nombor notis mesti nombor berikutnya dalam siri tahunnya."_s;
    }
    void theLostNumbersAreAppendOnly()
    {
        QFETCH(QString, sql);
        QFETCH(QString, why);
        if (TestDb::onServer() && sql.startsWith(u"INSERT OR REPLACE"_s))
            QSKIP("INSERT OR REPLACE is the SQLite file's own; a server has no such statement.");
        Block b;
        Window w(b.o);
        QVERIFY(w.open());
        w.cetakNotis();
        QCOMPARE(w.numbers(), QStringList{u"1"_s});
        b.o.db.exec(u"INSERT INTO notis_hilang VALUES ('NP', 2026, 2, '2026-02-26T09:00:00+08:00', "
                    "'bil air-20260226-100000.db', '2026-02-27T09:00:00+08:00')"_s);
        qint64 spare = 0;
        QVERIFY(b.o.conn.write(
            [&](QSqlDatabase& db, QSqlError& err) {
                store::journal::Draft e;
                e.kind = store::journal::Kind::NotisPeringatan;
                e.account = b.ali;
                spare = store::journal::append(db, e, err);
                return spare != 0;
            },
            nullptr));
        QSqlQuery q(b.o.conn.database());
        QVERIFY(!q.exec(sql.contains(u"%1"_s) ? sql.arg(spare) : sql));
        QVERIFY2(q.lastError().text().contains(why), qPrintable(q.lastError().text()));
        QCOMPARE(w.numbers(), QStringList{u"1"_s});
        QCOMPARE(b.o.db.column(u"notis_hilang"_s, u"bilangan"_s), QStringList{u"2"_s});
        QCOMPARE(b.o.db.value(u"notis_hilang"_s, u"sandaran"_s), u"bil air-20260226-100000.db"_s);
        QVERIFY(store::checkTriggers(b.o.conn.database()).isEmpty());
        // The next reminder follows the lost number.
        b.o.on(d(4, 20));
        w.d.clear();
        w.on(d(4, 20));
        w.cetakNotis();
        QVERIFY2(w.printed().contains(u"NP/2026/000003"_s), qPrintable(w.printed().join(u' ')));
    }

    // A restore never gives a notice's number out again: the notices issued after the backup are
    // named before, recorded in the restored file as lost (naming the safety backup that still
    // holds them), and each series goes on after the highest number ever issued; restored once
    // more, the numbers lost the first time stay lost.
    void aRestoreGivesNoNumberOutAgain()
    {
        if (TestDb::onServer())
            QSKIP("A backup of a server's database is a dump restored into a new database, "
                  "not yet the backup here.");
        Block b;
        Window w(b.o);
        QVERIFY(w.open());
        w.cetakNotis();
        const auto chosen = backup::make(b.o.db.path());
        QVERIFY(chosen);
        w.d.clear();
        w.on(d(3, 12));
        w.cetakNotis(); // Ali's notice of disconnection
        w.d.clear();
        w.on(d(3, 23));
        w.cetakNotis(); // Devi's reminder
        QCOMPARE(w.numbers(), (QStringList{u"1"_s, u"1"_s, u"2"_s}));

        // The window and the clerk's connection closed, as the menu closes them for a restore.
        const auto restore = [&] {
            delete w.w;
            b.o.conn.close();
            QString error;
            const auto done = backup::restore(b.o.db.path(), chosen->backup.path, &error);
            if (!done)
                qWarning("restore: %s", qPrintable(error));
            return done;
        };
        QString error;
        const auto lost = backup::noticesAfter(b.o.db.path(), chosen->backup.path, &error);
        QVERIFY2(lost, qPrintable(error));
        QCOMPARE(backup::lostWarning(*lost),
                 u"2 notis (NP/2026/000002, NB/2026/000001) dikeluarkan selepas sandaran ini. "
                 "Notis itu tidak akan ada dalam fail yang dipulihkan."_s);
        const auto done = restore();
        QVERIFY(done);
        QCOMPARE(done->lostNotices.size(), 2);
        const QString safety = QFileInfo(done->safety.path).fileName();
        QCOMPARE(w.numbers(), QStringList{u"1"_s});
        QCOMPARE(b.o.db.column(u"notis_hilang"_s, u"jenis"_s), (QStringList{u"NP"_s, u"NB"_s}));
        QCOMPARE(b.o.db.column(u"notis_hilang"_s, u"bilangan"_s), (QStringList{u"2"_s, u"1"_s}));
        QCOMPARE(b.o.db.column(u"notis_hilang"_s, u"sandaran"_s), QStringList(2, safety));
        QCOMPARE(b.o.db.value(u"notis_hilang"_s, u"masa"_s), u"2026-03-23T09:00:00+08:00"_s);
        const QString note = b.o.db.column(u"sejarah"_s, u"catatan"_s).last();
        QVERIFY2(note.contains(u"2 notis (NP/2026/000002, NB/2026/000001) dikeluarkan selepas"_s),
                 qPrintable(note));

        // The next notices of both kinds follow the highest numbers ever issued.
        QVERIFY(b.o.conn.open(nullptr));
        QVERIFY(w.open());
        w.d.clear();
        w.on(d(3, 24));
        w.cetakNotis();
        QVERIFY2(w.d.shown[0].text.contains(u"1 Notis Pemotongan Bekalan: Ali"_s) &&
                     w.d.shown[0].text.contains(u"1 Notis Peringatan: Devi"_s),
                 qPrintable(w.d.shown[0].text));
        QCOMPARE(w.d.last().text,
                 u"2 notis dicetak dan didaftarkan: NB/2026/000002, NP/2026/000003"_s);

        // The same backup again: the numbers lost the first time stay as they were recorded.
        QVERIFY(restore());
        QCOMPARE(b.o.db.column(u"notis_hilang"_s, u"bilangan"_s),
                 (QStringList{u"2"_s, u"3"_s, u"1"_s, u"2"_s}));
        QCOMPARE(b.o.db.column(u"notis_hilang"_s, u"sandaran"_s).first(), safety);
        QVERIFY(b.o.conn.open(nullptr));
        QVERIFY(w.open());
        w.d.clear();
        w.on(d(3, 25));
        w.cetakNotis();
        QCOMPARE(w.d.last().text,
                 u"2 notis dicetak dan didaftarkan: NB/2026/000003, NP/2026/000004"_s);
    }

    // The statement shows the notices among the entries, by their numbers; they move no balance,
    // and a payment followed only by notices can still be taken back.
    void theStatementShowsTheNotices()
    {
        Block b;
        b.o.on(d(2, 24));
        const qint64 paid = b.o.pay(b.ali, u"10"_s);
        b.o.on(d(2, 25));
        Window w(b.o);
        QVERIFY(w.open());
        w.cetakNotis();
        QVERIFY(w.printed().contains(u"NP/2026/000001"_s));
        history::Statement s;
        const auto account = history::accountOf(b.o.conn.database(), b.ali);
        QVERIFY(account);
        QVERIFY(history::readStatement(b.o.conn.database(), *account, {}, {}, &s));
        const auto table = s.table();
        QCOMPARE(table.rows.last()[history::Perkara].text, u"Notis peringatan NP/2026/000001"_s);
        QCOMPARE(table.rows.last()[history::Baki].text, u"90.00"_s);
        QCOMPARE(table.rows.last()[history::Bayaran].text, QString());
        QCOMPARE(s.closing(), u"90.00"_s);
        const auto payment = store::journal::entry(b.o.conn.database(), paid);
        QCOMPARE(store::journal::whyNotCancellable(b.o.conn.database(), *payment), QString());
        QVERIFY(b.o.cancel(paid));
        QCOMPARE(b.o.read(b.ali).value(u"Jumlah_perlu_bayar"), u"100.00"_s);
        const auto check = store::journal::verifyAccounts(b.o.conn.database());
        QCOMPARE(check.differ, qint64(0));
    }
};

QTEST_MAIN(TestNotices)
#include "test_notices.moc"

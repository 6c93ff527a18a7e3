// The checks before a batch of bills in the report window: "Cetak Bil" names what looks wrong
// in the window "Semakan Sebelum Cetak" before its own question; "Semak" shows the same list.
#include "checks/rules.h"
#include "form2_window.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Kind = ScriptedDialogs::Kind;

namespace {

// An account of this cycle whose figures add up: 120 to 154, 34 used at 0.57.
QMap<QString, QString> account(const QString& nama, const QString& gerai,
                               const QMap<QString, QString>& over = {})
{
    QMap<QString, QString> a{{u"Nama"_s, nama},
                             {u"No"_s, nama.right(1)},
                             {u"Gerai"_s, gerai},
                             {u"BTRM"_s, u"10.00"_s},
                             {u"BTT"_s, u"05/11/2026"_s},
                             {u"Tarikh_bacaan_dahulu"_s, u"15/11/2026"_s},
                             {u"Tarikh_bacaan_semasa"_s, u"15/12/2026"_s},
                             {u"Bacaan_dahulu"_s, u"120"_s},
                             {u"Bacaan_semasa"_s, u"154"_s},
                             {u"kegunaan"_s, u"34.00"_s},
                             {u"harga"_s, u"0.57"_s},
                             {u"Bil_semasa"_s, u"19.38"_s},
                             {u"Tunggakan"_s, u"25.00"_s},
                             {u"lain_lain"_s, u"0.00"_s},
                             {u"Jumlah_perlu_bayar"_s, u"44.38"_s}};
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        a[it.key()] = it.value();
    return a;
}

// Three readings of 30, 34 and 36 before this one of the account.
void usualPast(const TestDb& db, qint64 key)
{
    store::Connection c(db.path());
    QVERIFY(c.open(nullptr));
    QVERIFY(c.write(
        [&](QSqlDatabase& d, QSqlError& err) {
            store::journal::Writer out(d);
            int reading = 0;
            for (int u : {30, 34, 36}) {
                store::journal::Draft draft;
                draft.kind = store::journal::Kind::BacaanBaru;
                draft.account = key;
                draft.bacaan = QString::number(reading += u);
                draft.kegunaan = u"%1.00"_s.arg(u);
                if (!out.append(draft, err))
                    return false;
            }
            return true;
        },
        nullptr));
}

// The report window on a selection of every block of a mix of accounts: A1 clean, A2 a reading
// below the last, B1 clean, B2 ten times its usual usage, B3 a total a sen off.
struct Mixed : Form2Window
{
    Mixed()
    {
        checks::setToday([] { return QDate(2026, 12, 22); });
        db.addAccount(account(u"A1"_s, u"A"_s));
        db.addAccount(account(u"A2"_s, u"A"_s,
                              {{u"Bacaan_dahulu"_s, u"154"_s},
                               {u"Bacaan_semasa"_s, u"120"_s},
                               {u"kegunaan"_s, u"-34.00"_s},
                               {u"Bil_semasa"_s, u"3.00"_s},
                               {u"Jumlah_perlu_bayar"_s, u"28.00"_s}}));
        db.addAccount(account(u"B1"_s, u"B"_s));
        db.addAccount(account(u"B2"_s, u"B"_s,
                              {{u"Bacaan_semasa"_s, u"460"_s},
                               {u"kegunaan"_s, u"340.00"_s},
                               {u"Bil_semasa"_s, u"193.80"_s},
                               {u"Jumlah_perlu_bayar"_s, u"218.80"_s}}));
        db.addAccount(account(u"B3"_s, u"B"_s, {{u"Jumlah_perlu_bayar"_s, u"44.39"_s}}));
        for (qint64 key = 1; key <= 5; ++key)
            usualPast(db, key);
    }
    ~Mixed() { checks::setToday({}); }
};

const QStringList kReasons{
    u"Bacaan semasa 120 lebih kecil daripada bacaan dahulu 154."_s,
    u"Kegunaan 340.00 lebih daripada 3 kali median 34.00 bagi 3 bacaan terakhir."_s,
    u"Jumlah perlu bayar 44.39 bukan tunggakan 25.00 + bil semasa 19.38 + lain-lain 0.00 = 44.38."_s};

// The list the window shows: its headings, then its rows.
QList<QStringList> listOf(QDialog* w)
{
    QList<QStringList> out;
    auto* view = w->findChild<QTableView*>(u"List1"_s);
    auto* m = view->model();
    QStringList headings;
    for (int c = 0; c < m->columnCount(); ++c)
        headings << m->headerData(c, Qt::Horizontal).toString();
    out << headings;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(r, c).data().toString();
        out << row;
    }
    return out;
}

QStringList visibleButtons(QDialog* w)
{
    QStringList out;
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->isVisible())
            out << b->text();
    return out;
}

} // namespace

class TestForm2Checks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The list comes before the question, in the selection's order.
    void listedBeforeTheQuestion()
    {
        Mixed w;
        QVERIFY(w.open());
        w.lihat(u"B"_s);
        w.lihat(u"A"_s, true); // the selection: B1, B2, B3, A1, A2
        w.dialogs.yes();
        w.click(u"Command5"_s);

        QDialog* list = w.semakan();
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), u"Semakan Sebelum Cetak"_s);
        QCOMPARE(list->windowModality(), Qt::WindowModal);
        QCOMPARE(list->parentWidget(), w.form.data());
        QCOMPARE(listOf(list), (QList<QStringList>{{u"No"_s, u"Gerai"_s, u"Nama"_s, u"Sebab"_s},
                                                   {u"2"_s, u"B"_s, u"B2"_s, kReasons[1]},
                                                   {u"3"_s, u"B"_s, u"B3"_s, kReasons[2]},
                                                   {u"2"_s, u"A"_s, u"A2"_s, kReasons[0]}}));
        QCOMPARE(list->findChild<QLabel*>(u"Label1"_s)->text(),
                 u"3 akaun perlu disemak sebelum bilnya dicetak:"_s);
        QCOMPARE(list->findChild<QTableView*>(u"List1"_s)->accessibleName(),
                 u"Semakan Sebelum Cetak"_s);
        QCOMPARE(visibleButtons(list), (QStringList{u"Cetak Juga"_s, u"Batal"_s, u"Eksport"_s}));
        QVERIFY(w.dialogs.shown.isEmpty()); // the question waits for the list
        QVERIFY(w.printed.jobs.isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // "Batal" prints nothing and asks nothing; "Cetak Juga" goes on to the question and prints
    // every account, those named too.
    void batalOrCetakJuga_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("bills");
        QTest::newRow("Batal") << u"Batal"_s << 0;
        QTest::newRow("Cetak Juga") << u"Cetak Juga"_s << 5;
    }
    void batalOrCetakJuga()
    {
        QFETCH(QString, button);
        QFETCH(int, bills);
        Mixed w;
        QVERIFY(w.open());
        w.lihat(u"Semua"_s);
        const auto before = w.rows(u"bil_air_aktif"_s);
        w.dialogs.yes();
        w.click(u"Command5"_s);
        QVERIFY(w.inSemakan(button));
        QVERIFY(!w.semakan());
        if (!bills) {
            QVERIFY(w.dialogs.shown.isEmpty());
            QVERIFY(w.printed.jobs.isEmpty());
            QCOMPARE(w.dialogs.pending(), 1);
        } else {
            QCOMPARE(w.dialogs.shown.size(), 2);
            QCOMPARE(w.dialogs.shown[0].title, u"Cetak Bil"_s);
            QCOMPARE(w.dialogs.shown[0].text, u"Anda pasti?"_s);
            QCOMPARE(w.dialogs.shown[1].text, u"%1 bil dicetak"_s.arg(bills));
            QCOMPARE(w.printed.documents.size(), 1);
            QCOMPARE(w.printed.documents[0].pages, bills);
        }
        QCOMPARE(w.rows(u"bil_air_aktif"_s), before);
        QVERIFY(!QApplication::overrideCursor());
        // Asked again, the list comes again.
        w.dialogs.clear();
        w.click(u"Command5"_s);
        QVERIFY(w.semakan());
    }

    // Nothing named: the question at once, no window.
    void nothingNamedAsksAtOnce()
    {
        Mixed w;
        QVERIFY(w.open());
        w.lihat(u"B"_s);
        w.db.exec(u"DELETE FROM bil_air_aktif WHERE \"Nama\" IN ('B2', 'B3')"_s);
        w.dialogs.yes();
        w.click(u"Command5"_s);
        QVERIFY(!w.semakan());
        QCOMPARE(w.dialogs.shown.size(), 2);
        QCOMPARE(w.dialogs.shown[0].title, u"Cetak Bil"_s);
        QCOMPARE(w.dialogs.shown[1].text, u"1 bil dicetak"_s);
        QCOMPARE(w.printed.documents.value(0).pages, 1);
    }

    // "Semak": the same list, without printing.
    void semak()
    {
        Mixed w;
        QVERIFY(w.open());
        auto* semak = w.get<QPushButton>(u"Command7"_s);
        QCOMPARE(semak->text(), u"Semak"_s);
        QCOMPARE(semak->parentWidget(), w.get<QWidget>(u"Frame1"_s));
        w.lihat(u"Semua"_s);
        w.click(u"Command5"_s);
        QVERIFY(w.semakan());
        const auto beforePrint = listOf(w.semakan());
        QVERIFY(w.inSemakan(u"Batal"_s));

        w.click(u"Command7"_s);
        QDialog* list = w.semakan();
        QVERIFY(list);
        QCOMPARE(listOf(list), beforePrint);
        QCOMPARE(visibleButtons(list), (QStringList{u"Tutup"_s, u"Eksport"_s}));
        QVERIFY(w.inSemakan(u"Tutup"_s));
        QVERIFY(!w.semakan());
        QVERIFY(w.dialogs.shown.isEmpty());
        QVERIFY(w.printed.jobs.isEmpty());

        // A selection with nothing to name says so.
        w.lihat(u"B"_s);
        w.db.exec(u"DELETE FROM bil_air_aktif WHERE \"Nama\" IN ('B2', 'B3')"_s);
        w.click(u"Command7"_s);
        QVERIFY(!w.semakan());
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.last().title, u"Semakan Sebelum Cetak"_s);
        QCOMPARE(w.dialogs.last().text, u"Tiada akaun dalam senarai laporan yang perlu disemak."_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Information);
    }

    // "Eksport": the list as a CSV file, the window staying open.
    void eksport()
    {
        Mixed w;
        w.db.exec(u"UPDATE bil_air SET \"Nama\" = 'Abu, \"Pak\" Long' WHERE \"Nama\" = 'A2'"_s);
        QVERIFY(w.open());
        w.lihat(u"A"_s);
        w.click(u"Command5"_s);
        const QString file = w.db.folder() + u"/senarai.csv"_s;
        w.dialogs.file(file);
        QVERIFY(w.inSemakan(u"Eksport"_s));
        QCOMPARE(w.dialogs.shown.size(), 2);
        QCOMPARE(w.dialogs.shown[0].kind, Kind::SaveFile);
        QCOMPARE(w.dialogs.shown[0].suggested, u"semakan-sebelum-cetak.csv"_s);
        QCOMPARE(w.dialogs.shown[0].text, u"Fail CSV (*.csv);;Buku Kerja Excel (*.xlsx)"_s);
        QCOMPARE(w.dialogs.shown[1].text, u"Senarai disimpan dalam %1."_s.arg(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(),
                 (u"\uFEFFNo,Gerai,Nama,Sebab\r\n2,A,\"Abu, \"\"Pak\"\" Long\",%1\r\n"_s.arg(
                      kReasons[0]))
                     .toUtf8());
        QCOMPARE(f.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(w.semakan());

        // Cancelled: nothing written; a folder that is not there: told, nothing written.
        QVERIFY(QFile::remove(file));
        w.dialogs.clear();
        QVERIFY(w.inSemakan(u"Eksport"_s));
        QCOMPARE(w.dialogs.shown.size(), 1);
        QVERIFY(!QFile::exists(file));
        w.dialogs.clear();
        w.dialogs.file(w.db.folder() + u"/tiada/senarai.csv"_s);
        QVERIFY(w.inSemakan(u"Eksport"_s));
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Critical);
        QVERIFY(w.dialogs.last().text.contains(u"tiada/senarai.csv"_s));
        QVERIFY(w.semakan());
    }

    // "Cetak Bil" prints the copy made at "Lihat": an account stored since is named, and "Lihat
    // Semula" copies the same blocks again before the question.
    void changedAfterLihat()
    {
        Mixed w;
        QVERIFY(w.open());
        w.lihat(u"B"_s);
        w.db.exec(
            u"DELETE FROM bil_air_aktif WHERE \"Nama\" IN ('B2', 'B3')"_s); // nothing else to say
        {
            store::Connection c(w.db.path());
            QVERIFY(c.open(nullptr));
            store::Accounts accounts(c);
            QVERIFY(accounts.payment(*accounts.read(3), u"44.38"_s, u"22/12/2026"_s)
                        .ok()); // B1 paid meanwhile
        }
        w.click(u"Command5"_s);
        QDialog* list = w.semakan();
        QVERIFY(list);
        QCOMPARE(listOf(list).value(1), (QStringList{u"1"_s, u"B"_s, u"B1"_s,
                                                     u"Berubah selepas Lihat: akaun ini telah "
                                                     u"diubah selepas senarai dibuat; bilnya akan "
                                                     "dicetak dengan angka semasa Lihat."_s}));
        QCOMPARE(visibleButtons(list),
                 (QStringList{u"Lihat Semula"_s, u"Cetak Juga"_s, u"Batal"_s, u"Eksport"_s}));
        QCOMPARE(w.db.column(u"bil_air_aktif"_s, u"Jumlah_perlu_bayar"_s), QStringList{u"44.38"_s});
        w.dialogs.yes();
        QVERIFY(w.inSemakan(u"Lihat Semula"_s));
        // The same block copied again: the payment is in the copy, nothing is named, the question
        // comes.
        QCOMPARE(w.db.column(u"bil_air_aktif"_s, u"Nama"_s),
                 (QStringList{u"B1"_s, u"B2"_s, u"B3"_s}));
        QCOMPARE(w.db.column(u"bil_air_aktif"_s, u"Jumlah_perlu_bayar"_s).value(0), u"0.00"_s);
        QVERIFY(w.semakan()); // B2 and B3 are copied again with what they have to say
        QVERIFY(!w.semakan()->findChild<QPushButton*>(u"Command4"_s)->isVisible());
    }

    // "Lihat" keeps which account each row copies.
    void lihatKeepsTheAccount()
    {
        Mixed w;
        QVERIFY(w.open());
        w.lihat(u"B"_s);
        w.lihat(u"A"_s, true);
        w.dialogs.yes(); // B is in the selection already: added again
        w.lihat(u"B"_s, true);
        QCOMPARE(
            w.db.column(u"bil_air_aktif"_s, u"Nama"_s),
            (QStringList{u"B1"_s, u"B2"_s, u"B3"_s, u"A1"_s, u"A2"_s, u"B1"_s, u"B2"_s, u"B3"_s}));
        QCOMPARE(w.db.column(u"bil_air_aktif"_s, u"asal"_s),
                 (QStringList{u"3"_s, u"4"_s, u"5"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    }
};

QTEST_MAIN(TestForm2Checks)
#include "test_form2_checks.moc"

// The windows of payments through the bank, driven through their controls: "Import Bayaran
// Bank..." from the daily collection, the profile asked for the first time and chosen the next,
// the preview, "Rekod", the exceptions exported, the collection's bank total after; and the
// settings group "Bayaran Bank" of the settings window.
#include "bank.h"
#include "bank/bill_block.h"
#include "bank/emv.h"
#include "bank/import_window.h"
#include "receipts/kutipan.h"
#include "settings/form4.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Kind = ScriptedDialogs::Kind;

namespace {

// Drives the import window and the settings window through their named controls, on a test
// database and with scripted answers in place of real dialogs. A Collection opens the daily
// collection, writes a bank's file and presses the import button; the tests then read the grids
// back as text and compare that with the rows in the database. The import test is one long
// sequence: what the first file posts decides what the second file must treat as already posted.
// An answer has to be queued before the click that asks for it, because the question is asked and
// answered inside that click.
QList<QStringList> rowsOf(QTableView* grid)
{
    QList<QStringList> out;
    const auto* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        // data() without a role gives the display text, so the tests compare what a cell shows and
        // not a value behind it.
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(r, c).data().toString();
        out << row;
    }
    return out;
}

QStringList column(QTableView* grid, int c)
{
    QStringList out;
    // value() gives an empty string for a column the grid does not have, so a wrong number fails
    // the comparison instead of stopping the program.
    for (const auto& r : rowsOf(grid))
        out << r.value(c);
    return out;
}

// The window is handed pointers to the members here, and its print function captures this, so an
// object of this type must stay where it was made. The destructor's body deletes the window before
// the members go, which keeps the database, the dialogs and the paper alive for as long as the
// window may use them.
struct Collection
{
    TestDb db;
    ScriptedDialogs d;
    printing::RecordingSurface paper;
    // A QPointer turns null if the window is deleted elsewhere, so the delete in the destructor
    // then does nothing.
    QPointer<receipts::Kutipan> w;
    QTemporaryDir dir;
    ~Collection() { delete w; }
    bool open()
    {
        w = new receipts::Kutipan(
            ui::Context{db.path(), &d, [this](const QString& what) { return paper.job(what); }});
        // A window that fails to load is not shown, but it stays in w and the destructor still
        // frees it.
        if (!w->load())
            return false;
        w->show();
        return QTest::qWaitForWindowExposed(w);
    }
    // A bank's file of yesterday's payments, written into the test's folder.
    QString file(const QString& name, const QStringList& lines) const
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        // The lines are joined with nothing between them, so each one must bring its own line
        // break, as the trailer in the second test does. The file is closed when f goes out of
        // scope, so its bytes are written before the caller uses the path.
        f.write((banktest::heading() + lines.join(QString())).toUtf8());
        return f.fileName();
    }
    // "Import Bayaran Bank..." on the file given: the window it opened.
    bank::ImportBank* import(const QString& path)
    {
        d.file(path);
        w->findChild<QPushButton*>(u"Command4"_s)->click();
        // The import window is looked up by its type among the children of the collection. The
        // result is null when none opened, and an earlier one must be gone first or it could be
        // found instead.
        return w->findChild<bank::ImportBank*>();
    }
};

QString yesterday(const QString& time)
{
    return QDate::currentDate().addDays(-1).toString(u"dd/MM/yyyy"_s) + u' ' + time;
}

template <typename T> T* in(QWidget* w, const QString& name)
{
    // Names such as Command1 and DataGrid1 occur in more than one window, so the widget given
    // decides which control is meant. The result is null when the name or the type does not match.
    return w->findChild<T*>(name);
}

} // namespace

class TestBankWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importFromTheDailyCollection()
    {
        Collection c;
        banktest::threeAccounts(c.db);
        QVERIFY(c.open());
        QCOMPARE(in<QPushButton>(c.w, u"Command4"_s)->text(), u"Import Bayaran Bank..."_s);
        // Two payments can be posted and one cannot: account 1 has the reference 000000018, so
        // 000000019 carries a wrong check digit.
        const QString first =
            c.file(u"jompay-1.csv"_s,
                   {banktest::line(u"JP1"_s, yesterday(u"10:00:00"_s), u"30.00"_s, bank::ref1(1)),
                    banktest::line(u"JP2"_s, yesterday(u"11:00:00"_s), u"20.00"_s, bank::ref1(2)),
                    banktest::line(u"JP3"_s, yesterday(u"11:30:00"_s), u"5.00"_s, u"000000019"_s)});
        bank::ImportBank* w = c.import(first);
        QVERIFY(w && w->isVisible());
        QCOMPARE(c.d.shown.value(0).kind, Kind::OpenFile);
        QCOMPARE(w->windowTitle(), u"Import Bayaran Bank"_s);
        // The first time: no profile, the mapping asked for; the file's rows as they are.
        auto* profil = in<QComboBox>(w, u"Combo1"_s);
        QCOMPARE(profil->count(), 0);
        QCOMPARE(profil->accessibleName(), u"Profil"_s);
        // The first cell is the row's number in the file, and the heading counts as row 1.
        QCOMPARE(rowsOf(in<QTableView>(w, u"DataGrid1"_s)).value(0),
                 (QStringList{u"1"_s, u"ID Transaksi"_s, u"Tarikh"_s, u"Amaun"_s, u"Rujukan 1"_s}));
        auto* grid = in<QTableView>(w, u"DataGrid2"_s);
        QCOMPARE(column(grid, 7),
                 (QStringList{u"akan direkod"_s, u"akan direkod"_s, u"Ref-1 tidak sah"_s}));
        // Columns 3 to 6 are the reference, the stall, the holder and the amount. The stall and
        // the name come from the account found, since the bank's line gives no more than the
        // reference.
        QCOMPARE(rowsOf(grid)[0].mid(3, 4),
                 (QStringList{bank::ref1(1), u"Pasar / 12"_s, u"Ali"_s, u"30.00"_s}));
        // A mapping that reads the amount as the Ref-1 finds nothing to post.
        in<QSpinBox>(w, u"Spin5"_s)->setValue(3);
        // The spin box counts the file's columns from 1: 3 is Amaun and 4 is Rujukan 1. Three
        // equal texts are expected, one for each payment.
        QCOMPARE(column(grid, 7), (QStringList{3, u"Ref-1 tidak sah"_s}));
        QVERIFY(!in<QPushButton>(w, u"Command1"_s)->isEnabled());
        in<QSpinBox>(w, u"Spin5"_s)->setValue(4);
        QVERIFY(in<QPushButton>(w, u"Command1"_s)->isEnabled());

        // "Rekod" without a name for the profile: asked for, nothing posted.
        in<QPushButton>(w, u"Command1"_s)->click();
        QCOMPARE(c.d.last().text, u"Taip nama profil (contoh: nama bank) di ruangan Profil."_s);
        QCOMPARE(c.db.count(u"resit"_s), 0);
        profil->setEditText(u"Bank Tembulor"_s);
        c.d.yes();
        in<QPushButton>(w, u"Command1"_s)->click();
        // The result message is the last dialog, so the question stands one before it. Its total
        // is 30.00 + 20.00; the 5.00 of the refused row is left out.
        QCOMPARE(c.d.shown[c.d.shown.size() - 2].text,
                 u"Rekod 2 bayaran berjumlah RM 50.00 dari fail jompay-1.csv?"_s);
        // Receipt numbers follow the year of the payment, not of the import. The two differ when
        // the test runs on the first day of a year.
        QCOMPARE(c.d.last().text,
                 u"2 bayaran direkod (resit %1 hingga %2)."_s.arg(
                     receipts::number(QDate::currentDate().addDays(-1).year(), 1),
                     receipts::number(QDate::currentDate().addDays(-1).year(), 2)));
        QCOMPARE(c.d.unanswered, 0);
        // The preview is worked out again after posting, so the same window has nothing left to
        // post and its button goes off.
        QCOMPARE(column(grid, 7),
                 (QStringList{u"sudah direkod"_s, u"sudah direkod"_s, u"Ref-1 tidak sah"_s}));
        QVERIFY(!in<QPushButton>(w, u"Command1"_s)->isEnabled());
        QCOMPARE(c.db.count(u"resit"_s), 2);

        // The exceptions: the row not posted alone.
        const QString out = c.dir.filePath(u"pengecualian.csv"_s);
        c.d.file(out);
        in<QPushButton>(w, u"Command2"_s)->click();
        // The suggested name is built from the imported file's name; the scripted answer picks
        // another, so the suggestion and the place written are checked apart.
        QCOMPARE(c.d.shown[c.d.shown.size() - 2].suggested, u"pengecualian-jompay-1.csv"_s);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(f.readAll().mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
        // The heading and one exception; the two posted rows are left out.
        QCOMPARE(lines.size(), 2);
        // JP3 is the third payment, and with the heading as row 1 its number is 4.
        QVERIFY(lines[1].startsWith(u"4,JP3,"_s));
        QVERIFY(lines[1].contains(u"Ref-1 tidak sah,Digit semak Ref-1 000000019 salah."_s));

        // The collection of yesterday shows the bank's total apart.
        QVERIFY(w->close());
        // The closed window may be destroyed only when events are next handled, so this waits. It
        // must be gone before the next lookups, because it is a child of the collection and has a
        // DataGrid1 of its own.
        QTRY_VERIFY(!c.w->findChild<bank::ImportBank*>());
        c.w->findChild<QDateEdit*>(u"DTPicker1"_s)->setDate(QDate::currentDate().addDays(-1));
        QVERIFY(in<QLabel>(c.w, u"Label5"_s)
                    ->text()
                    .contains(u"Kaunter : 0 resit, RM 0.00    Bank : 2 resit, RM 50.00"_s));
        QCOMPARE(column(in<QTableView>(c.w, u"DataGrid1"_s), 5),
                 (QStringList{u"Bank"_s, u"Bank"_s}));

        // The next file: the profile last used is chosen; the overlap is not posted twice.
        const QString second =
            c.file(u"jompay-2.csv"_s,
                   {banktest::line(u"JP2"_s, yesterday(u"11:00:00"_s), u"20.00"_s, bank::ref1(2)),
                    banktest::line(u"JP4"_s, yesterday(u"12:00:00"_s), u"7.00"_s, bank::ref1(3))});
        c.d.clear();
        w = c.import(second);
        QVERIFY(w);
        QCOMPARE(in<QComboBox>(w, u"Combo1"_s)->currentText(), u"Bank Tembulor"_s);
        // This is a new window, so JP2 can be known as posted from the database alone.
        QCOMPARE(column(in<QTableView>(w, u"DataGrid2"_s), 7),
                 (QStringList{u"sudah direkod"_s, u"akan direkod"_s}));
        c.d.yes();
        in<QPushButton>(w, u"Command1"_s)->click();
        // A single receipt is named without a range, and the numbering goes on from 2 to 3.
        QCOMPARE(c.d.last().text, u"1 bayaran direkod (resit %1)."_s.arg(receipts::number(
                                      QDate::currentDate().addDays(-1).year(), 3)));
        QCOMPARE(c.db.count(u"resit"_s), 3);
        QCOMPARE(c.db.count(u"bayaran_bank"_s), 3);
        QCOMPARE(c.db.column(u"resit"_s, u"pegawai"_s), (QStringList{3, u"Bank"_s}));
    }

    // A trailer that does not agree: said, and nothing posted.
    void aTrailerThatDoesNotAgree()
    {
        Collection c;
        banktest::threeAccounts(c.db);
        QVERIFY(c.open());
        // The trailer's sum of 30.00 agrees with the one payment, but it counts 2 payments, so the
        // count alone makes the difference.
        const QString path =
            c.file(u"jompay.csv"_s,
                   {banktest::line(u"JP1"_s, yesterday(u"10:00:00"_s), u"30.00"_s, bank::ref1(1)),
                    u"JUMLAH,2,30.00,\r\n"_s});
        bank::ImportBank* w = c.import(path);
        QVERIFY(w);
        // With a profile name given, a missing name cannot be what keeps "Rekod" off.
        in<QComboBox>(w, u"Combo1"_s)->setEditText(u"Bank Tembulor"_s);
        in<QCheckBox>(w, u"Check1"_s)->setChecked(true);
        QVERIFY(in<QLabel>(w, u"Label2"_s)->text().contains(u"Treler tidak sepadan"_s));
        QVERIFY(!in<QPushButton>(w, u"Command1"_s)->isEnabled());
        // Once the box is ticked, the trailer is no longer taken for a payment.
        QCOMPARE(w->preview().rows.size(), 1);
        QCOMPARE(c.db.count(u"resit"_s), 0);
    }

    // Checks the group's defaults, then three refused values, then a save that is accepted. The
    // refusals come first so that the empty settings table proves they stored nothing.
    void settingsGroup()
    {
        TestDb db;
        ScriptedDialogs d;
        printing::RecordingSurface paper;
        QPointer<settings::Form4> form = new settings::Form4(
            ui::Context{db.path(), &d, [&paper](const QString& w) { return paper.job(w); }});
        QVERIFY(form->load());
        form->show();
        auto* group = form->findChild<QGroupBox*>(u"Frame9"_s);
        QVERIFY(group);
        QCOMPARE(group->title(), u"Bayaran Bank"_s);
        auto box = [&](const QString& name) { return form->findChild<QLineEdit*>(name); };
        QCOMPARE(box(u"Text21"_s)->accessibleName(), u"Kod Biller JomPAY"_s);
        QCOMPARE(box(u"Text22"_s)->accessibleName(), u"Kod QR DuitNow"_s);
        QCOMPARE(box(u"Text21"_s)->text(), QString());
        QCOMPARE(box(u"Text22"_s)->text(), QString());
        QCOMPARE(box(u"Text23"_s)->text(), u"5450"_s);
        QCOMPARE(box(u"Text24"_s)->text(), u"5900"_s);
        QCOMPARE(box(u"Text25"_s)->text(), u"Bank"_s);
        auto* tick = form->findChild<QCheckBox*>(u"Check21"_s);
        QCOMPARE(tick->text(), u"Sertakan amaun dan rujukan dalam QR"_s);
        QVERIFY(!tick->isChecked());

        // withCrc adds the closing field 63. The lengths must fit by hand: field 26 holds 18 + 16
        // = 34 characters, which is the 34 after its id.
        const QString good = bank::emv::withCrc(u"000201010211"
                                                u"2634"
                                                u"0014A0000006150001"
                                                u"0112000000123456"
                                                u"5204939953034585802MY5906MAJLIS6008TEMBULOR"_s);
        QCOMPARE(bank::emv::refusal(good), QString());
        QString bad = good;
        // One letter is replaced by another, so the fields and their lengths still fit and the CRC
        // is the check that fails.
        bad[bad.indexOf(u"MAJLIS")] = u'N';
        for (const auto& [name, text, why] :
             {std::tuple{u"Text21"_s, u"12A45"_s,
                         u"\"Kod Biller JomPAY\" mesti nombor, paling banyak 10 digit."_s},
              std::tuple{u"Text22"_s, bad, u"\"Kod QR DuitNow\" ditolak: CRC tidak sepadan."_s},
              std::tuple{u"Text23"_s, u"-1"_s,
                         u"Nilai \"Kiri (twip)\" mesti nombor bulat dari 0 hingga 20000."_s}}) {
            // The old text is put back after a refusal, so the next round is refused for its own
            // field and not for this one.
            const QString before = box(name)->text();
            box(name)->setText(text);
            form->findChild<QPushButton*>(u"Command1"_s)->click();
            QCOMPARE(d.last().text, why);
            QVERIFY(form->isVisible());
            box(name)->setText(before);
        }
        QCOMPARE(db.count(u"tetapan"_s), 0);
        box(u"Text21"_s)->setText(u"12345"_s);
        box(u"Text22"_s)->setText(good);
        tick->setChecked(true);
        box(u"Text24"_s)->setText(u"6000"_s);
        form->findChild<QPushButton*>(u"Command1"_s)->click();
        // An accepted save closes the form and deletes it, which is why it is held in a QPointer.
        QTRY_VERIFY(form.isNull());
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        const auto block = bank::storedBlock(conn.database());
        QCOMPARE(block.biller, u"12345"_s);
        QCOMPARE(block.kodQr, good);
        QVERIFY(block.dynamic);
        // The left position was not changed and has no stored row, so 5450 here is the default
        // filled in on reading.
        QCOMPARE(block.kiri, 5450);
        QCOMPARE(block.atas, 6000);
        // Each changed setting journaled; the ones left at their defaults not stored at all.
        QCOMPARE(db.count(u"tetapan"_s), 4);
        QSqlQuery q(conn.database());
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM sejarah WHERE jenis = 'Tetapan'"_s) && q.next());
        // The four are the biller code, the QR text, the tick and the top position.
        QCOMPARE(q.value(0).toInt(), 4);
    }
};

QTEST_MAIN(TestBankWindows)
#include "test_bank_windows.moc"

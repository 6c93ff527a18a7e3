// The account screen stores each completed action at once, refuses letters in number boxes,
// and takes the keyboard where the clerk types.
#include "screen.h"
#include "store/schema/schema.h"
#include "support/pg_server.h"

#include <QApplication>

using namespace Qt::StringLiterals;
using Kind = ScriptedDialogs::Kind;
using kelumbar::ui::Icon;

namespace {

QStringList row(const Screen& s, int r = 0)
{
    QStringList out;
    for (const auto& f : kelumbar::store::bilAir().fields)
        out << s.stored(f.name, r);
    return out;
}

// Takes the database away, so that every store fails: the file moved aside ("telah hilang"), or
// the server stopped; back() puts it again.
struct FileAway
{
    QString path, away;
    explicit FileAway(const QString& p) : path(p), away(p + u".pergi"_s)
    {
        if (TestDb::onServer())
            PgServer::shared()->stop();
        else
            QFile::rename(path, away);
    }
    bool back()
    {
        return TestDb::onServer() ? PgServer::shared()->start() : QFile::rename(away, path);
    }
};

} // namespace

class TestForm6Mends : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each completed action is in the database as soon as it is done, with no move.
    void completedActionIsStoredAtOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("new reading")
            << u"Command1"_s << 9 << u"154"_s << u"Jumlah_perlu_bayar"_s << u"44.38"_s;
        QTest::newRow("fixed bill")
            << u"Command4"_s << 14 << u"10"_s << u"Jumlah_perlu_bayar"_s << u"35.00"_s;
        QTest::newRow("payment") << u"Command2"_s << 18 << u"5"_s << u"Tunggakan"_s << u"20.00"_s;
        QTest::newRow("price") << u"Command12"_s << 12 << u"0.60"_s << u"Bil_semasa"_s
                               << u"12.00"_s;
        QTest::newRow("edit") << u"Command5"_s << 1 << u"Ali bin Abu"_s << u"Nama"_s
                              << u"Ali bin Abu"_s;
    }
    void completedActionIsStoredAtOnce()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        QVERIFY(s.open());
        s.d.yes().yes();
        s.click(button);
        s.type(box, typed);
        s.click(button);
        QCOMPARE(s.button(u"Command15"_s)->isEnabled(), true); // the entry is over
        QCOMPARE(s.stored(field), stored);
        QCOMPARE(s.stored(u"Nama"_s, 1), u"Abu"_s);
        // Nothing is left for the move to store.
        const QStringList before = row(s);
        s.click(u"Command15"_s);
        QCOMPARE(row(s), before);
    }

    // A payment whose store failed leaves nothing waiting: the entry stays open with the amount
    // and the reason, and once it is cancelled no later step stores it under its own entry.
    void failedPaymentLeavesNothingWaiting()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        const int entries = s.db.count(u"sejarah"_s);
        s.d.yes().yes();
        s.click(u"Command2"_s);
        s.type(18, u"10"_s);
        {
            FileAway file(s.db.path());
            s.click(u"Command2"_s);
            QCOMPARE(s.d.last().icon, Icon::Critical);
            QVERIFY(s.d.last().text.startsWith(u"Maklumat tidak dapat disimpan."_s));
            QVERIFY(!s.d.shown.isEmpty());
            for (const auto& shown : s.d.shown)
                QVERIFY(shown.text != u"Telah Dibayar"_s); // never said before it is stored
            QCOMPARE(s.button(u"Command2"_s)->text(), u"Ok"_s);
            QCOMPARE(s.t(18), u"10"_s);
            QCOMPARE(s.t(17), u"25.00"_s);
            QVERIFY(file.back());
        }
        QVERIFY(s.box(18)->hasFocus());
        Screen::key(Qt::Key_Escape);
        QCOMPARE(s.button(u"Command2"_s)->text(), u"Bayaran"_s);
        s.d.yes().yes();
        s.click(u"Command1"_s);
        s.type(9, u"130"_s);
        s.click(u"Command1"_s);
        QCOMPARE(s.db.count(u"sejarah"_s), entries + 1);
        QCOMPARE(s.db.value(u"sejarah"_s, u"jenis"_s, entries), u"Bacaan baru"_s);
        QCOMPARE(s.stored(u"BTRM"_s), u"10.00"_s); // the account's own last payment, untouched
        QCOMPARE(s.db.count(u"resit"_s), 0);
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), u"30.70"_s);
    }

    // "Simpan" refuses letters in the boxes of readings, usage, price and money.
    void simpanRefusesLettersInNumberBoxes_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        const QList<std::pair<int, QString>> boxes{
            {4, u"Bayaran Terakhir RM"_s}, {8, u"Bacaan Dahulu"_s}, {9, u"Bacaan Semasa"_s},
            {10, u"Kegunaan"_s},           {11, u"Caj Kadar"_s},    {12, u"Caj Harga"_s},
            {14, u"Bil Semasa"_s},         {15, u"Tunggakan"_s},    {16, u"Lain-lain"_s},
            {17, u"Jumlah perlu bayar"_s}};
        for (const auto& [box, label] : boxes) {
            QTest::addRow("%d 12.5o", box) << box << u"12.5o"_s << label;
            QTest::addRow("%d lima ringgit", box) << box << u"lima ringgit"_s << label;
        }
    }
    void simpanRefusesLettersInNumberBoxes()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, label);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        const QStringList before = row(s);
        s.click(u"Command5"_s);
        s.type(box, typed);
        s.click(u"Command5"_s);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().icon, Icon::Exclamation);
        QCOMPARE(s.d.last().text, u"Nilai dalam ruangan %1 bukan nombor."_s.arg(label));
        QCOMPARE(s.button(u"Command5"_s)->text(), u"Simpan"_s); // the edit stays open
        QCOMPARE(s.t(box), typed);
        QCOMPARE(row(s), before);
        // Corrected, it is stored.
        s.type(box, u"12.50"_s);
        s.click(u"Command5"_s);
        QCOMPARE(s.button(u"Command5"_s)->text(), u"Kemaskini"_s);
        const QMap<int, QString> field{{4, u"BTRM"_s},          {8, u"Bacaan_dahulu"_s},
                                       {9, u"Bacaan_semasa"_s}, {10, u"kegunaan"_s},
                                       {11, u"kegunaan"_s},     {12, u"harga"_s},
                                       {14, u"Bil_semasa"_s},   {15, u"Tunggakan"_s},
                                       {16, u"lain_lain"_s},    {17, u"Jumlah_perlu_bayar"_s}};
        QCOMPARE(s.stored(field[box]), u"12.50"_s);
    }

    void simpanAllowsAnEmptyNumberBox()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.click(u"Command5"_s);
        s.type(16, {});
        s.click(u"Command5"_s);
        QCOMPARE(s.button(u"Command5"_s)->text(), u"Kemaskini"_s);
        QCOMPARE(s.stored(u"lain_lain"_s), QString());
    }

    void newAccountRefusesLettersInNumberBoxes()
    {
        Screen s;
        QVERIFY(s.open());
        s.click(u"Command6"_s);
        s.type(15, u"lima"_s);
        s.click(u"Command6"_s);
        QCOMPARE(s.d.last().text, u"Nilai dalam ruangan Tunggakan bukan nombor."_s);
        QCOMPARE(s.button(u"Command6"_s)->text(), u"Ok"_s);
        QCOMPARE(s.db.count(u"bil_air"_s), 0);
    }

    // A failed "Simpan" keeps the edit open: nothing typed is left for the go-to or the block
    // list to store, and the same "Simpan" stores it once the file is back.
    void failedSimpanKeepsTheEditOpen()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s));
        s.db.addAccount(account(u"Abu"_s, u"Pasar"_s));
        QVERIFY(s.open());
        s.click(u"Command5"_s);
        s.type(3, u"Tamu"_s);
        {
            FileAway file(s.db.path());
            s.click(u"Command5"_s);
            QCOMPARE(s.d.last().icon, Icon::Critical);
            QCOMPARE(s.button(u"Command5"_s)->text(), u"Simpan"_s);
            QCOMPARE(s.t(3), u"Tamu"_s);
            QCOMPARE(s.button(u"Command7"_s)->isEnabled(), false);
            QVERIFY(file.back());
        }
        QVERIFY(s.reactivate());
        QCOMPARE(s.items(), (QStringList{QString(), u"Pasar"_s}));
        QCOMPARE(s.stored(u"Gerai"_s), u"Pasar"_s);
        QCOMPARE(s.t(3), u"Tamu"_s); // the edit is still open on its account
        s.click(u"Command5"_s);
        QCOMPARE(s.button(u"Command5"_s)->text(), u"Kemaskini"_s);
        QCOMPARE(s.stored(u"Gerai"_s), u"Tamu"_s);
        s.combo()->setEditText(u"tamu"_s);
        s.click(u"Command7"_s);
        QCOMPARE(s.t(1), u"Ali"_s);
    }

    // When an entry opens the keyboard is in the box to type into, its text selected.
    void focusGoesIntoTheEntry_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<int>("box");
        QTest::newRow("new reading") << u"Command1"_s << true << 7;
        QTest::newRow("fixed bill") << u"Command4"_s << true << 14;
        QTest::newRow("payment") << u"Command2"_s << true << 18;
        QTest::newRow("price") << u"Command12"_s << false << 12;
        QTest::newRow("new account") << u"Command6"_s << false << 1;
        QTest::newRow("edit") << u"Command5"_s << false << 1;
    }
    void focusGoesIntoTheEntry()
    {
        QFETCH(QString, button);
        QFETCH(bool, asks);
        QFETCH(int, box);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        if (asks)
            s.d.yes();
        QTest::mouseClick(s.button(button), Qt::LeftButton); // the button takes the focus first
        QTRY_COMPARE(QApplication::focusWidget(), s.box(box));
        QCOMPARE(s.box(box)->selectedText(), s.t(box));
        // Typing replaces what the box held.
        QTest::keyClicks(QApplication::focusWidget(), u"25"_s);
        QCOMPARE(s.t(box), u"25"_s);
    }

    // Enter in a box of an open entry presses that entry's second button.
    void enterPressesTheEntrysOk_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("new reading")
            << u"Command1"_s << 9 << u"154"_s << u"Bil_semasa"_s << u"19.38"_s;
        QTest::newRow("fixed bill")
            << u"Command4"_s << 14 << u"25"_s << u"Bil_semasa"_s << u"25.00"_s;
        QTest::newRow("payment") << u"Command2"_s << 18 << u"25"_s << u"Jumlah_perlu_bayar"_s
                                 << u"0.00"_s;
        QTest::newRow("price") << u"Command12"_s << 12 << u"0.60"_s << u"Bil_semasa"_s
                               << u"12.00"_s;
        QTest::newRow("edit") << u"Command5"_s << 2 << u"13"_s << u"No"_s << u"13"_s;
    }
    void enterPressesTheEntrysOk()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        if (button != u"Command12" && button != u"Command5")
            s.d.yes().yes(); // "Anda pasti?" and the question on the values
        const QString idle = s.button(button)->text();
        s.click(button);
        s.type(box, typed);
        Screen::key(Qt::Key_Return);
        QCOMPARE(s.button(button)->text(), idle);
        QCOMPARE(s.stored(field), stored);
        QCOMPARE(s.d.pending(), 0);
    }

    void enterFinishesANewAccount()
    {
        Screen s;
        QVERIFY(s.open());
        s.click(u"Command6"_s);
        s.type(1, u"Siti"_s);
        Screen::key(Qt::Key_Enter);
        QCOMPARE(s.button(u"Command6"_s)->text(), u"Baru"_s);
        QCOMPARE(s.stored(u"Nama"_s), u"Siti"_s);
    }

    // The date of a reading comes first: Enter there goes on to the reading while it is empty.
    void enterInTheReadingDateGoesToTheReading()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command1"_s);
        s.type(7, u"01/12/2026"_s);
        Screen::key(Qt::Key_Return);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s);
        QCOMPARE(QApplication::focusWidget(), s.box(9));
        QVERIFY(s.d.shown.size() == 1);
    }

    // Escape takes the cancel of the entries that ask "Anda pasti dengan nilai...".
    void escapeCancels_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::newRow("new reading") << u"Command1"_s << 9;
        QTest::newRow("fixed bill") << u"Command4"_s << 14;
        QTest::newRow("payment") << u"Command2"_s << 18;
    }
    void escapeCancels()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        const QStringList before = s.texts();
        const QString idle = s.button(button)->text();
        s.d.yes();
        s.click(button);
        s.type(box, u"77"_s);
        Screen::key(Qt::Key_Escape);
        QCOMPARE(s.button(button)->text(), idle);
        QCOMPARE(s.texts(), before);
        QCOMPARE(s.d.shown.size(), 1); // no further question
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"120"_s);
    }

    void enterInTheGoToBoxPressesItsOk()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s));
        s.db.addAccount(account(u"Abu"_s, u"Tamu"_s));
        QVERIFY(s.open());
        s.combo()->lineEdit()->clear();
        QTest::mouseClick(s.combo()->lineEdit(), Qt::LeftButton);
        QVERIFY(s.combo()->hasFocus());
        Screen::keys(u"tamu"_s);
        Screen::key(Qt::Key_Return);
        QCOMPARE(s.t(1), u"Abu"_s);
    }

    // Enter on the deletion's question answers "Tidak".
    void deletionQuestionDefaultsToTidak()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.click(u"Command5"_s);
        s.click(u"Command10"_s);
        const auto asked = s.d.shown.value(0);
        QCOMPARE(asked.title, u"Padam..."_s);
        QCOMPARE(asked.buttons.value(asked.defaultButton), u"Tidak"_s);
        QCOMPARE(s.db.count(u"bil_air"_s), 1);
    }

    // Boxes closed while browsing keep the normal text colour.
    void closedBoxesAreReadable()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        for (int n = 1; n <= 19; ++n) {
            QLineEdit* b = s.box(n);
            QVERIFY(!b->isEnabled());
            QCOMPARE(b->palette().color(QPalette::Disabled, QPalette::Text),
                     b->palette().color(QPalette::Active, QPalette::Text));
        }
    }
};

QTEST_MAIN(TestForm6Mends)
#include "test_form6_mends.moc"

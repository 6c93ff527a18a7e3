// Where the keyboard is after each entry of the account screen ends, taken by Enter or left by
// Escape: the next key a clerk types goes there.
#include "screen.h"

using namespace Qt::StringLiterals;

namespace {

QString focused()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

} // namespace

class TestForm6Focus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each entry opened by its button, typed into by the keyboard and ended by a key.
    void afterAnEntry_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("questions"); // "Ya" to each
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after"); // the widget with the keyboard after it
        QTest::addColumn<QString>("field"); // the field it stored, and its text
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("row");
        QTest::newRow("reading, Enter") << u"Command1"_s << 2 << u"154"_s << int(Qt::Key_Return)
                                        << u"Command5"_s << u"Bacaan_semasa"_s << u"154"_s << 0;
        QTest::newRow("reading, Escape") << u"Command1"_s << 1 << u"154"_s << int(Qt::Key_Escape)
                                         << u"Command5"_s << u"Bacaan_semasa"_s << u"120"_s << 0;
        QTest::newRow("fixed bill, Enter") << u"Command4"_s << 2 << u"9"_s << int(Qt::Key_Return)
                                           << u"Combo1"_s << u"Bil_semasa"_s << u"9.00"_s << 0;
        QTest::newRow("payment, Escape") << u"Command2"_s << 1 << u"30"_s << int(Qt::Key_Escape)
                                         << u"Combo1"_s << u"BTRM"_s << u"10.00"_s << 0;
        QTest::newRow("price, Enter") << u"Command12"_s << 0 << u"0.60"_s << int(Qt::Key_Return)
                                      << u"Command5"_s << u"harga"_s << u"0.60"_s << 0;
        QTest::newRow("edit, Enter")
            << u"Command5"_s << 0 << u"Ali bin Abu"_s << int(Qt::Key_Return) << u"Command5"_s
            << u"Nama"_s << u"Ali bin Abu"_s << 0;
        QTest::newRow("edit, Escape")
            << u"Command5"_s << 0 << u"Ali bin Abu"_s << int(Qt::Key_Escape) << u"Command5"_s
            << u"Nama"_s << u"Ali"_s << 0;
        QTest::newRow("new account, Enter")
            << u"Command6"_s << 0 << u"Siti"_s << int(Qt::Key_Return) << u"Command6"_s << u"Nama"_s
            << u"Ali"_s << 0;
    }
    void afterAnEntry()
    {
        QFETCH(QString, button);
        QFETCH(int, questions);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, after);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(int, row);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        for (int i = 0; i < questions; ++i)
            s.d.yes();
        QTest::mouseClick(s.button(button), Qt::LeftButton);
        // A reading starts in its date: Enter goes on to the reading.
        if (button == u"Command1"_s) {
            QCOMPARE(focused(), u"Text7"_s);
            Screen::key(Qt::Key_Return);
            QCOMPARE(focused(), u"Text9"_s);
        }
        QVERIFY(QApplication::focusWidget()->inherits("QLineEdit"));
        Screen::keys(typed);
        Screen::key(Qt::Key(key));
        QCOMPARE(s.d.pending(), 0);
        QCOMPARE(s.stored(field, row), stored);
        QCOMPARE(focused(), after);
    }

    // A step refused with the entry open leaves the keyboard on the button clicked, as it was.
    void refusedStaysOnTheButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("caption");
        QTest::newRow("edit") << u"Command5"_s << 15 << u"abc"_s
                              << u"Nilai dalam ruangan Tunggakan bukan nombor."_s << u"Simpan"_s;
        QTest::newRow("new account")
            << u"Command6"_s << 2 << QString()
            << u"Ada ruangan yang kosong. Sila masukkan maklumat tersebut"_s << u"Ok"_s;
    }
    void refusedStaysOnTheButton()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QFETCH(QString, caption);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        QTest::mouseClick(s.button(button), Qt::LeftButton);
        s.type(box, typed);
        QTest::mouseClick(s.button(button), Qt::LeftButton);
        QCOMPARE(s.d.last().text, said);
        QCOMPARE(s.button(button)->text(), caption); // the entry stays open
        QCOMPARE(focused(), button);
    }
};

QTEST_MAIN(TestForm6Focus)
#include "test_form6_focus.moc"

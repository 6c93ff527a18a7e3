#include "printing/recording_surface.h"
#include "settings/form4.h"
#include "store/password.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

class TestForm4 : public QObject
{
    Q_OBJECT

    struct Settings
    {
        TestDb db;
        ScriptedDialogs dialogs;
        QPointer<settings::Form4> form;
        int prints = 0;

        explicit Settings(const QString& password = u"rahsia"_s) : db(password) { open(); }
        ~Settings() { delete form; }
        void open()
        {
            delete form;
            ui::Context ctx{db.path(), &dialogs, [this](const QString&) {
                                ++prints;
                                return std::make_unique<printing::RecordingSurface>();
                            }};
            form = new settings::Form4(ctx);
            QVERIFY(form->load());
            form->show();
        }
        QLineEdit* box(const QString& name) { return form->findChild<QLineEdit*>(name); }
        QComboBox* combo() { return form->findChild<QComboBox*>(u"Combo1"_s); }
        void press(const QString& name) { form->findChild<QPushButton*>(name)->click(); }
        QString harga(const QString& field) { return db.value(u"Harga"_s, field); }
    };

private Q_SLOTS:
    void showsTheStoredValues()
    {
        Settings w;
        w.db.setHarga(u"kiri"_s, 120);
        w.db.setHarga(u"atas"_s, -40);
        w.db.setHarga(u"jenis_kedudukan"_s, 2);
        w.open();
        QCOMPARE(w.box(u"Text1"_s)->text(), u"120"_s);
        QCOMPARE(w.box(u"Text2"_s)->text(), u"-40"_s);
        QCOMPARE(w.combo()->currentText(), u"2"_s);
        QCOMPARE(w.box(u"Text3"_s)->text(), u"3"_s);
        QCOMPARE(w.combo()->count(), 2);
        QCOMPARE(w.combo()->itemText(0), u"1"_s);
        QCOMPARE(w.combo()->itemText(1), u"2"_s);
        QCOMPARE(w.combo()->accessibleName(), u"Jenis cetakan"_s);
        QCOMPARE(w.box(u"Text4"_s)->echoMode(), QLineEdit::Password);
        QCOMPARE(w.form->windowTitle(), u"Majlis Daerah Tembulor"_s);
    }

    void okStoresAndCloses()
    {
        Settings w;
        w.box(u"Text1"_s)->setText(u"150"_s);
        w.box(u"Text2"_s)->setText(u"-75"_s);
        w.combo()->setCurrentIndex(1);
        w.box(u"Text3"_s)->setText(u"4.50"_s);
        w.press(u"Command1"_s);
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.harga(u"kiri"_s), u"150"_s);
        QCOMPARE(w.harga(u"atas"_s), u"-75"_s);
        QCOMPARE(w.harga(u"jenis_kedudukan"_s), u"2"_s);
        QCOMPARE(w.harga(u"kadar_tetap"_s), u"4.50"_s);
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    void closeBoxStoresToo()
    {
        Settings w;
        w.box(u"Text2"_s)->setText(u"30"_s);
        w.form->close();
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.harga(u"atas"_s), u"30"_s);
    }

    void refusedValues_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString kiri = u"Nilai \"Dari kiri\" mesti nombor bulat dari -9999 hingga 9999."_s;
        const QString atas = u"Nilai \"Dari atas\" mesti nombor bulat dari -9999 hingga 9999."_s;
        const QString caj = u"Nilai caj minimum mesti nombor, 0 atau lebih."_s;
        QTest::newRow("kiri letters") << u"Text1"_s << u"abc"_s << kiri;
        QTest::newRow("kiri fraction") << u"Text1"_s << u"1.5"_s << kiri;
        QTest::newRow("kiri too far") << u"Text1"_s << u"10000"_s << kiri;
        QTest::newRow("kiri empty") << u"Text1"_s << QString() << kiri;
        QTest::newRow("atas too far") << u"Text2"_s << u"-10000"_s << atas;
        QTest::newRow("minimum letters") << u"Text3"_s << u"tiga"_s << caj;
        QTest::newRow("minimum negative") << u"Text3"_s << u"-1"_s << caj;
        QTest::newRow("minimum empty") << u"Text3"_s << QString() << caj;
    }
    void refusedValues()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Settings w;
        w.box(u"Text2"_s)->setText(u"25"_s); // a good change beside the refused one
        w.box(box)->setText(text);
        for (const QString& button : {u"Command1"_s, u"Command2"_s}) {
            w.dialogs.clear();
            w.press(button);
            QCOMPARE(w.dialogs.shown.size(), 1);
            QCOMPARE(w.dialogs.shown[0].text, message);
            QCOMPARE(w.dialogs.shown[0].title, u"Mesej"_s);
            QCOMPARE(w.dialogs.shown[0].icon, ui::Icon::Exclamation);
            QVERIFY(w.form && w.form->isVisible());
        }
        QCOMPARE(w.prints, 0); // a refused value prints nothing
        // The close box checks the same way and stays open.
        w.dialogs.clear();
        w.form->close();
        QCOMPARE(w.dialogs.shown.size(), 1);
        QVERIFY(w.form && w.form->isVisible());
        // Nothing was stored, the good change neither.
        QCOMPARE(w.harga(u"atas"_s), u"0"_s);
        QCOMPARE(w.harga(u"kiri"_s), u"0"_s);
        QCOMPARE(w.harga(u"kadar_tetap"_s), u"3"_s);
        QCOMPARE(w.box(box)->text(), text);
        // Mended, it is stored.
        w.box(box)->setText(box == u"Text3" ? u"2"_s : u"9999"_s);
        w.press(u"Command1"_s);
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.harga(u"atas"_s), box == u"Text2" ? u"9999"_s : u"25"_s);
    }

    void passwordChange()
    {
        Settings w(u"Rahsia"_s);
        w.box(u"Text4"_s)->setText(u"rahsia"_s); // letter case counts
        w.box(u"Text5"_s)->setText(u"Baru-1"_s);
        w.press(u"Command3"_s);
        QCOMPARE(w.dialogs.last().text, u"Kata Laluan Lama Salah"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Critical);
        QCOMPARE(w.db.value(u"password"_s, u"password"_s), u"Rahsia"_s);

        w.box(u"Text4"_s)->setText(u"Rahsia"_s);
        w.press(u"Command3"_s);
        QCOMPARE(w.dialogs.last().text, u"Kata Laluan Baru Di Set"_s);
        QCOMPARE(w.dialogs.last().title, u"Mesej"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Information);
        const QString stored = w.db.value(u"password"_s, u"password"_s);
        QVERIFY(store::isHashed(stored));
        QVERIFY(store::checkPassword(u"Baru-1"_s, stored));
        QVERIFY(!store::checkPassword(u"Rahsia"_s, stored));
        // Both boxes keep their texts; the hashed password is checked next time.
        QCOMPARE(w.box(u"Text5"_s)->text(), u"Baru-1"_s);
        w.box(u"Text4"_s)->setText(u"Baru-1"_s);
        w.box(u"Text5"_s)->setText(u"Ketiga"_s);
        w.press(u"Command3"_s);
        QCOMPARE(w.dialogs.last().text, u"Kata Laluan Baru Di Set"_s);
        QVERIFY(store::checkPassword(u"Ketiga"_s, w.db.value(u"password"_s, u"password"_s)));
    }

    void pilihanShowsTheAboutBox()
    {
        Settings w;
        w.press(u"Command4"_s);
        QCOMPARE(w.dialogs.last().title, u"Tentang Kami"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Information);
    }

    void failedStoreKeepsTheWindowOpen()
    {
        Settings w;
        w.box(u"Text1"_s)->setText(u"55"_s);
        const QString aside = w.db.path() + u".aside"_s;
        QVERIFY(QFile::rename(w.db.path(), aside));
        w.press(u"Command1"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Critical);
        QVERIFY(w.dialogs.last().text.contains(u"tidak dapat disimpan"_s));
        QVERIFY(w.form && w.form->isVisible());
        w.form->close();
        QVERIFY(w.form && w.form->isVisible());
        QVERIFY(QFile::rename(aside, w.db.path()));
        w.press(u"Command1"_s);
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.harga(u"kiri"_s), u"55"_s);
    }
};

QTEST_MAIN(TestForm4)
#include "test_form4.moc"

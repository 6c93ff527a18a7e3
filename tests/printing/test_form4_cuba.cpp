// "Cuba" on the settings window: the settings saved as "Ok" saves them, then the test page.
#include "printing/recording_surface.h"
#include "settings/form4.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using printing::RecordingSurface;

class TestForm4Cuba : public QObject
{
    Q_OBJECT

    // The settings window on a database of its own, printing on a recording surface.
    struct Window
    {
        TestDb db;
        ScriptedDialogs dialogs;
        RecordingSurface printed;
        // The form can be deleted while the Window still lives, as it is after its close box is
        // used. QPointer turns null then, which makes the delete in the destructor harmless.
        QPointer<settings::Form4> form;

        Window(int kiri, int atas, int jenis)
        {
            db.setHarga(u"kiri"_s, kiri);
            db.setHarga(u"atas"_s, atas);
            db.setHarga(u"jenis_kedudukan"_s, jenis);
            db.setHarga(u"kadar_tetap"_s, u"3"_s);
            ui::Context ctx{db.path(), &dialogs, [this](const QString& what) { return printed.job(what); }};
            form = new settings::Form4(ctx);
            if (!form->load())
                qWarning("Form4 did not load");
            form->show();
        }
        ~Window() { delete form; }
        template <typename T> T* get(const QString& name) { return form->findChild<T*>(name); }
        // Typed over as the clerk does: the box clicked into, all of it selected and typed
        // over, the keys going where the keyboard sends them.
        void type(const QString& box, const QString& text)
        {
            auto* e = get<QLineEdit>(box);
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form));
            QTest::mouseClick(e, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), e);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), text);
        }
        void cuba() { QTest::mouseClick(get<QPushButton>(u"Command2"_s), Qt::LeftButton); }
        // The start points of the guide lines of the only document printed.
        QList<QPointF> starts() const
        {
            QList<QPointF> out;
            for (const auto& l : printed.documents.value(0).lines)
                out << QPointF(l.x, l.y);
            return out;
        }
    };

    // Start points of the five guides in printing order; the first two share a corner. For 200,
    // 100 the X is 1555 and the Ys are 100, 100, 1900, 3050 and 4800.
    static QList<QPointF> startsFor(int kiri, int atas)
    {
        const qreal x = kiri + 1355;
        return {{x, qreal(atas)}, {x, qreal(atas)}, {x, atas + 1800.0}, {x, atas + 2950.0}, {x, atas + 4700.0}};
    }

private Q_SLOTS:
    void printsAtTheStoredOffsets()
    {
        Window w(200, 100, 1);
        w.cuba();
        QCOMPARE(w.printed.jobs, QStringList{u"ujian"_s});
        QCOMPARE(w.printed.documents.size(), 1);
        QCOMPARE(w.printed.documents[0].pages, 1);
        QVERIFY(w.printed.documents[0].texts.isEmpty());
        QCOMPARE(w.starts(), startsFor(200, 100));
        // No question, no notice; the window stays open.
        QVERIFY(w.dialogs.shown.isEmpty());
        QVERIFY(w.form && w.form->isVisible());
    }

    // Both rows must end in the same numbers, 250 and -40: blanks around a typed number are
    // dropped before it is used and stored.
    void newValuesTakeEffectInTheSameClickAndAreStored_data()
    {
        QTest::addColumn<QString>("kiri");
        QTest::addColumn<QString>("atas");
        QTest::newRow("250, -40") << u"250"_s << u"-40"_s;
        QTest::newRow("typed with blanks") << u" 250 "_s << u" -40"_s;
    }
    void newValuesTakeEffectInTheSameClickAndAreStored()
    {
        QFETCH(QString, kiri);
        QFETCH(QString, atas);
        Window w(0, 0, 1);
        w.type(u"Text1"_s, kiri);
        w.type(u"Text2"_s, atas);
        // The second entry of the list stands for landscape, stored and printed as 2.
        w.get<QComboBox>(u"Combo1"_s)->setCurrentIndex(1);
        w.cuba();
        QCOMPARE(w.starts(), startsFor(250, -40));
        QCOMPARE(w.printed.documents.value(0).orientations, QList<int>{2});
        QCOMPARE(w.db.value(u"Harga"_s, u"kiri"_s), u"250"_s);
        QCOMPARE(w.db.value(u"Harga"_s, u"atas"_s), u"-40"_s);
        QCOMPARE(w.db.value(u"Harga"_s, u"jenis_kedudukan"_s), u"2"_s);
        QVERIFY(w.dialogs.shown.isEmpty());
        // Closed by its close box afterwards, the window keeps what was stored.
        w.form->close();
        // Deletion may wait for the event loop, so this keeps processing events until the pointer
        // is null.
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.db.value(u"Harga"_s, u"kiri"_s), u"250"_s);
    }

    void refusedValuePrintsNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::newRow("kiri not a number") << u"Text1"_s << u"abc"_s;
        QTest::newRow("kiri too large") << u"Text1"_s << u"10000"_s;
        QTest::newRow("kiri not whole") << u"Text1"_s << u"12.5"_s;
        QTest::newRow("atas too small") << u"Text2"_s << u"-10000"_s;
        QTest::newRow("atas empty") << u"Text2"_s << QString();
        QTest::newRow("minimum charge not a number") << u"Text3"_s << u"tiga"_s;
    }
    void refusedValuePrintsNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        Window w(120, 80, 1);
        w.type(box, typed);
        // type() cannot empty a box, because typing no keys leaves the loaded value there.
        if (typed.isEmpty())
            w.get<QLineEdit>(box)->clear();
        w.cuba();
        QVERIFY(w.printed.jobs.isEmpty());
        QVERIFY(w.printed.documents.isEmpty());
        QCOMPARE(w.printed.current.pages, 0);
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.shown[0].kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(w.dialogs.shown[0].title, u"Mesej"_s);
        QCOMPARE(w.dialogs.shown[0].icon, ui::Icon::Exclamation);
        // Nothing stored: the row keeps its values.
        QCOMPARE(w.db.value(u"Harga"_s, u"kiri"_s), u"120"_s);
        QCOMPARE(w.db.value(u"Harga"_s, u"atas"_s), u"80"_s);
        QCOMPARE(w.db.value(u"Harga"_s, u"kadar_tetap"_s), u"3"_s);
        QVERIFY(w.form->isVisible());
    }

    // A refused value must not block the form: the same window prints once the box holds a valid
    // number, and the earlier notice stays the only one.
    void correctedValuePrintsOnTheNextClick()
    {
        Window w(0, 0, 1);
        w.type(u"Text1"_s, u"abc"_s);
        w.cuba();
        QVERIFY(w.printed.documents.isEmpty());
        w.type(u"Text1"_s, u"-75"_s);
        w.cuba();
        QCOMPARE(w.printed.documents.size(), 1);
        QCOMPARE(w.starts(), startsFor(-75, 0));
        QCOMPARE(w.db.value(u"Harga"_s, u"kiri"_s), u"-75"_s);
        QCOMPARE(w.dialogs.shown.size(), 1); // the one notice of the refused value
    }
};

QTEST_MAIN(TestForm4Cuba)
#include "test_form4_cuba.moc"

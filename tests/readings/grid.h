#pragma once

#include "checks/rules.h"
#include "printing/recording_surface.h"
#include "readings/bacaan_blok.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// A stall account of block `gerai` read last on 01/11/2026 at `reading` (0.50 a unit, total
// payable 20.00).
inline QMap<QString, QString> stall(const QString& nama, const QString& no, const QString& reading,
                                    const QString& gerai = QStringLiteral("Pasar"),
                                    const QMap<QString, QString>& over = {})
{
    using namespace Qt::StringLiterals;
    // The amounts agree: 30.00 units at 0.50 make 15.00, and 5.00 of Tunggakan brings the total to
    // 20.00. They are fixed, so another `reading` changes Bacaan_semasa alone.
    QMap<QString, QString> a{{u"Nama"_s, nama},
                             {u"No"_s, no},
                             {u"Gerai"_s, gerai},
                             {u"Tarikh_bacaan_dahulu"_s, u"01/10/2026"_s},
                             {u"Tarikh_bacaan_semasa"_s, u"01/11/2026"_s},
                             {u"Bacaan_dahulu"_s, u"0"_s},
                             {u"Bacaan_semasa"_s, reading},
                             {u"kegunaan"_s, u"30.00"_s},
                             {u"harga"_s, u"0.50"_s},
                             {u"Bil_semasa"_s, u"15.00"_s},
                             {u"Tunggakan"_s, u"5.00"_s},
                             {u"lain_lain"_s, u"0.00"_s},
                             {u"Jumlah_perlu_bayar"_s, u"20.00"_s},
                             {u"JD"_s, u"0.00"_s},
                             {u"b"_s, u"0.00"_s}};
    // Applied last, so `over` wins over the defaults and the arguments and may add fields. Nothing
    // is recalculated: a Tunggakan of 7.00 leaves the total at 20.00.
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        a[it.key()] = it.value();
    return a;
}

// The grid "Bacaan Meter Mengikut Gerai" on a small database of the test's own, shown and
// active; the checks count their days from 22/12/2026.
struct Grid
{
    // The window is given pointers into this object, so these members must outlive it and the Grid
    // must stay where it is while the window exists.
    TestDb db;
    ScriptedDialogs d;
    kelumbar::printing::RecordingSurface paper;
    QPointer<kelumbar::readings::BacaanBlok> w;

    Grid()
    {
        // With this date, an account from stall() was last read 51 days ago.
        kelumbar::checks::setToday([] { return QDate(2026, 12, 22); });
    }
    ~Grid()
    {
        // Deleted here, while the database, dialogs and paper still exist. The QPointer is null if
        // the window has already gone, and the delete then does nothing.
        delete w;
        kelumbar::checks::setToday({});
    }

    // False if loading fails, with the window left unshown, or if it does not become active in
    // time.
    bool open(const QString& block = {})
    {
        kelumbar::ui::Context ctx{db.path(), &d,
                                  [this](const QString& what) { return paper.job(what); }};
        w = new kelumbar::readings::BacaanBlok(ctx, block);
        if (!w->load())
            return false;
        w->show();
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    }

    QTableView* grid() const { return w->findChild<QTableView*>(QStringLiteral("DataGrid1")); }
    QComboBox* gerai() const { return w->findChild<QComboBox*>(QStringLiteral("Combo1")); }
    QDateEdit* date() const { return w->findChild<QDateEdit*>(QStringLiteral("DTPicker1")); }
    QCheckBox* unread() const { return w->findChild<QCheckBox*>(QStringLiteral("Check1")); }
    QLabel* count() const { return w->findChild<QLabel*>(QStringLiteral("Label1")); }
    QPushButton* button(const QString& name) const { return w->findChild<QPushButton*>(name); }
    QAbstractItemModel* model() const { return grid()->model(); }
    int rows() const { return model()->rowCount(); }
    QString cell(int row, int column) const
    {
        return model()->index(row, column).data().toString();
    }
    QColor colour(int row, int column) const
    {
        // A cell without a colour of its own gives an invalid QColor, not black.
        return model()->index(row, column).data(Qt::ForegroundRole).value<QColor>();
    }
    QModelIndex current() const { return grid()->currentIndex(); }

    // Lets the queued work of the grid run.
    static void settle()
    {
        // Several rounds, as handling one event may queue another. Deferred deletions are sent
        // explicitly because processEvents() leaves them waiting here.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Keys as the clerk presses them, into whatever has the keyboard.
    static void keys(const QString& text)
    {
        // The focus is looked up for each character, so when a key opens an editor the rest are
        // typed into it.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    static void key(Qt::Key k)
    {
        QTest::keyClick(QApplication::focusWidget(), k);
        settle();
    }
    // Typed into the current cell, then Enter.
    static void enter(const QString& text)
    {
        keys(text);
        key(Qt::Key_Return);
    }

    // The account's field as stored, on a connection of the test's own.
    QString stored(qint64 key, const QString& field) const
    {
        // Reads the database, not the window's model; the account must exist, since the result is
        // dereferenced unchecked.
        kelumbar::store::Connection c(db.path());
        c.open(nullptr);
        return kelumbar::store::Accounts(c).read(key)->value(field);
    }
    QList<kelumbar::store::journal::Entry> journal(qint64 key) const
    {
        kelumbar::store::Connection c(db.path());
        c.open(nullptr);
        return kelumbar::store::journal::entriesOf(c.database(), key);
    }
    // A reading stored by another window of the program.
    kelumbar::store::Stored readElsewhere(qint64 key, const QString& reading,
                                          const QString& date) const
    {
        // Bypasses the window in `w`, starting from the account as stored at this moment.
        kelumbar::store::Connection c(db.path());
        c.open(nullptr);
        kelumbar::store::Accounts a(c);
        return a.reading(*a.read(key), reading, date);
    }
};

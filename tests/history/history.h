#pragma once

#include "accounts/screen.h"
#include "history/dipadam.h"
#include "history/sejarah.h"
#include "history/usage_chart.h"
#include "store/journal/journal.h"
#include "store/operations/cursor.h"

#include <QDateEdit>
#include <QTableView>
#include <QTimeZone>

// The journal's clock for one test: the first entry at `first`, each further one `step`
// seconds later, all at +08:00.
struct JournalClock
{
    explicit JournalClock(const QDateTime& first = QDateTime(QDate(2026, 12, 1), QTime(9, 30)),
                          qint64 step = 24 * 3600)
    {
        const QDateTime start(first.date(), first.time(), QTimeZone(8 * 3600));
        kelumbar::store::journal::setClock(
            [start, step, n = qint64(0)]() mutable { return start.addSecs(step * n++); });
    }
    // Entries at the times given, in turn.
    explicit JournalClock(const QList<QDateTime>& times)
    {
        QList<QDateTime> at;
        for (const QDateTime& t : times)
            at << QDateTime(t.date(), t.time(), QTimeZone(8 * 3600));
        kelumbar::store::journal::setClock(
            [at, n = qsizetype(0)]() mutable { return at.value(std::min(n++, at.size() - 1)); });
    }
    ~JournalClock() { kelumbar::store::journal::setClock({}); }
};

// Stores fields of the account with that key through a cursor, with its journal entry of the
// kind given.
inline bool storeAs(const QString& path, qint64 key, kelumbar::store::journal::Kind kind,
                    const QMap<QString, QString>& fields)
{
    kelumbar::store::Cursor c(path, kelumbar::store::bilAir());
    if (!c.open() || !c.MoveTo(key) || !c.hasRow())
        return false;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        c.setField(it.key(), it.value());
    return c.Update({kind, {}, {}});
}

// The key of the account in that row of bil_air.
inline qint64 keyOf(const TestDb& db, int row = 0)
{
    return db.value(QStringLiteral("bil_air"), kelumbar::store::kKey, row).toLongLong();
}

// The texts a table view shows, row by row.
inline QList<QStringList> rowsOf(const QTableView* view)
{
    QList<QStringList> out;
    const QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(r, c).data().toString();
        out << row;
    }
    return out;
}

inline QStringList headingsOf(const QTableView* view)
{
    QStringList out;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        out << view->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

inline void doubleClick(QTableView* view, int row)
{
    const QRect r = view->visualRect(view->model()->index(row, 1));
    // As the system sends a double click: a click, then the second press as the double click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

// A statement window of its own, on a database of the test's, printing onto paper.
struct Window
{
    TestDb db;
    ScriptedDialogs d;
    kelumbar::printing::RecordingSurface paper;
    QPointer<kelumbar::history::Sejarah> w;

    ~Window() { delete w; }
    kelumbar::ui::Context context()
    {
        return {db.path(), &d, [this](const QString& what) { return paper.job(what); }};
    }
    bool open(qint64 key)
    {
        w = kelumbar::history::showStatement(context(), key, nullptr);
        return w && QTest::qWaitForWindowExposed(w);
    }
    QTableView* grid() const { return w->findChild<QTableView*>(QStringLiteral("DataGrid1")); }
    QDateEdit* dari() const { return w->findChild<QDateEdit*>(QStringLiteral("DTPicker1")); }
    QDateEdit* hingga() const { return w->findChild<QDateEdit*>(QStringLiteral("DTPicker2")); }
    QPushButton* button(const QString& name) const { return w->findChild<QPushButton*>(name); }
    void click(const QString& name) const
    {
        QPushButton* b = button(name);
        QVERIFY2(b && b->isEnabled(), qPrintable(name + QStringLiteral(" is missing or disabled")));
        b->click();
    }
};

#pragma once

#include "arrears.h"
#include "arrears/tunggakan.h"
#include "printing/recording_surface.h"
#include "store/operations/settings.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

// "Umur Tunggakan" on an office's file, its dialogs answered from a script and its printouts
// recorded.
struct Window
{
    Office& o;
    ScriptedDialogs d;
    kelumbar::printing::RecordingSurface paper;
    QPointer<kelumbar::arrears::Tunggakan> w;

    explicit Window(Office& office) : o(office) {}
    // The context given to the window points at d and captures this, so the window is deleted
    // here, before those members are destroyed. If it has already gone, the QPointer is null and
    // the delete does nothing.
    ~Window() { delete w; }

    kelumbar::ui::Context context()
    {
        return kelumbar::ui::Context{o.db.path(), &d,
                                     [this](const QString& what) { return paper.job(what); }};
    }
    // False means that load() refused or that the window was not exposed in time; after a refusal
    // the window exists but is not shown.
    bool open(const QString& gerai = {})
    {
        w = new kelumbar::arrears::Tunggakan(context());
        if (!w->load(gerai))
            return false;
        w->show();
        return QTest::qWaitForWindowExposed(w);
    }
    template <typename T> T* get(const QString& name) const { return w->findChild<T*>(name); }
    void click(const QString& name) const { get<QPushButton>(name)->click(); }
    // A new day: the journal's clock and "Pada" on it.
    void on(const QDate& day)
    {
        o.on(day);
        get<QDateEdit>(QStringLiteral("DTPicker1"))->setDate(day);
    }
    void chooseBlock(const QString& gerai)
    {
        auto* combo = get<QComboBox>(QStringLiteral("Combo1"));
        const int i = combo->findText(gerai);
        combo->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated, which Qt keeps for a user's choice, so it is
        // emitted by hand. A text not in the list gives index -1.
        Q_EMIT combo->activated(i);
    }
    void typeMinimum(const QString& amount)
    {
        auto* box = get<QLineEdit>(QStringLiteral("Text1"));
        box->setText(amount);
        // setText() alone does not emit editingFinished.
        Q_EMIT box->editingFinished();
    }
    QList<QStringList> rows(int grid = 1) const
    {
        QList<QStringList> out;
        // The grid number completes the object name: rows(2) reads DataGrid2.
        const auto* m = get<QTableView>(QStringLiteral("DataGrid%1").arg(grid))->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < m->columnCount(); ++c)
                row << m->index(r, c).data().toString();
            out << row;
        }
        return out;
    }
    // The texts of the last document printed.
    QStringList printed() const
    {
        QStringList out;
        if (!paper.documents.isEmpty())
            for (const auto& t : paper.documents.last().texts)
                out << t.joined();
        return out;
    }
    int notices() const { return o.db.count(QStringLiteral("notis")); }
    QStringList numbers() const
    {
        return o.db.column(QStringLiteral("notis"), QStringLiteral("bilangan"));
    }
    // "Cetak Notis", the question answered Ya.
    void cetakNotis()
    {
        // The answer is queued first, since click() runs directly connected slots before it
        // returns.
        d.yes();
        click(QStringLiteral("Command3"));
    }
    void setting(const QString& key, const QString& value)
    {
        QString error;
        if (!kelumbar::store::settings::store(o.conn, key, value, {}, &error))
            qWarning("setting: %s", qPrintable(error));
    }
};

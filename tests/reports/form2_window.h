#pragma once

// The report window on a database of its own, printing on a recording surface.
#include "printing/recording_surface.h"
#include "reports/form2.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// A trigger "rosak" that refuses `event` (INSERT, UPDATE, DELETE) on the table, for the rows
// where `when` holds (an SQL condition on NEW or OLD; empty: every row), on either engine.
inline void refuse(const TestDb& db, const QString& table, const QString& event,
                   const QString& when = {})
{
    if (TestDb::onServer()) {
        db.exec(
            QStringLiteral("CREATE OR REPLACE FUNCTION rosak() RETURNS trigger LANGUAGE plpgsql "
                           "AS $$BEGIN RAISE EXCEPTION 'rosak'; END$$"));
        db.exec(QStringLiteral("CREATE TRIGGER rosak BEFORE %1 ON \"%2\" FOR EACH ROW %3 EXECUTE "
                               "FUNCTION rosak()")
                    .arg(event, table,
                         when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when)));
        return;
    }
    db.exec(
        QStringLiteral("CREATE TRIGGER rosak BEFORE %1 ON \"%2\" %3 BEGIN SELECT RAISE(ABORT, "
                       "'rosak'); END")
            .arg(event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(when)));
}
// The trigger of refuse() taken away again.
inline void allow(const TestDb& db, const QString& table)
{
    db.exec(TestDb::onServer() ? QStringLiteral("DROP TRIGGER rosak ON \"%1\"").arg(table)
                               : QStringLiteral("DROP TRIGGER rosak"));
}

// A change written straight into the tables stands for another window's store. On a server a
// window hears of another's stores by the journal's end, which every store moves: a store of a
// setting moves it here too.
inline void heardElsewhere(const TestDb& db)
{
    if (!TestDb::onServer())
        return;
    static int n = 0;
    kelumbar::store::Connection c(db.path());
    QString error;
    QVERIFY2(c.open(&error), qPrintable(error));
    QVERIFY2(kelumbar::store::settings::store(c, QStringLiteral("uji"), QString::number(++n),
                                              QString(), &error),
             qPrintable(error));
}
inline void storedElsewhere(const TestDb& db, const QString& sql)
{
    db.exec(sql);
    heardElsewhere(db);
}

struct Form2Window
{
    TestDb db;
    ScriptedDialogs dialogs;
    kelumbar::printing::RecordingSurface printed;
    kelumbar::ui::PrinterFactory printers;
    QPointer<kelumbar::reports::Form2> form;

    explicit Form2Window(float portrait = 16000, float landscape = 11200)
        : printed(portrait, landscape)
    {
        printers = [this](const QString& what) { return printed.job(what); };
    }
    ~Form2Window() { delete form; }

    // Opens the window as the menu does, and shows it.
    bool open()
    {
        delete form;
        form = new kelumbar::reports::Form2(kelumbar::ui::Context{db.path(), &dialogs, printers});
        if (!form->load())
            return false;
        form->show();
        return true;
    }

    template <typename T> T* get(const QString& name) const { return form->findChild<T*>(name); }
    QComboBox* combo1() const { return get<QComboBox>(QStringLiteral("Combo1")); }
    QComboBox* combo2() const { return get<QComboBox>(QStringLiteral("Combo2")); }
    QCheckBox* check1() const { return get<QCheckBox>(QStringLiteral("Check1")); }
    QLineEdit* text1() const { return get<QLineEdit>(QStringLiteral("Text1")); }
    // The title typed over as the clerk does: the window active, the box clicked into, all of it
    // selected and typed over, the keys going where the keyboard sends them.
    void typeTitle(const QString& text) const
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::mouseClick(text1(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), text1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    QAbstractItemModel* grid() const
    {
        auto* m = get<QTableView>(QStringLiteral("DataGrid1"))->model();
        while (m->canFetchMore({}))
            m->fetchMore({});
        return m;
    }
    void click(const QString& button) const
    {
        QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton);
    }
    // The window "Semakan Sebelum Cetak" open over the report window; nullptr when none is.
    QDialog* semakan() const
    {
        for (auto* d : form->findChildren<QDialog*>(QStringLiteral("Semakan")))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Presses the button of that window with this caption; false when there is no such button.
    bool inSemakan(const QString& caption) const
    {
        QDialog* d = semakan();
        for (auto* b : d ? d->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (b->text() == caption && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                return true;
            }
        return false;
    }
    // "Cetak Juga": the printing goes on past what the checks named.
    bool cetakJuga() const { return inSemakan(QStringLiteral("Cetak Juga")); }
    // "Lihat" with the text typed into Combo1, the tick given.
    void lihat(const QString& block, bool tambah = false) const
    {
        combo1()->setEditText(block);
        check1()->setChecked(tambah);
        click(QStringLiteral("Command1"));
    }
    // A pick from Combo2, as the operator's choice of an entry.
    void pick(int index) const
    {
        combo2()->setCurrentIndex(index);
        Q_EMIT combo2()->activated(index);
    }
    QStringList labels() const
    {
        QStringList out;
        for (int i = 2; i <= 6; ++i)
            out << get<QLabel>(QStringLiteral("Label%1").arg(i))->text();
        return out;
    }
    static QStringList items(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Every field of every row of a table, to see that nothing changed.
    QList<QStringList> rows(const QString& table) const
    {
        QList<QStringList> out;
        const auto* t = kelumbar::store::findTable(table);
        for (const auto& f : t->fields)
            out << db.column(table, f.name);
        return out;
    }
};

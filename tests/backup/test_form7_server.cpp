// The backup window on a PostgreSQL server: "Buat Sandaran" writes a checked dump shown in the
// list, "Pulihkan" puts it back on the server and hands the login window the database again,
// "Salin Ke Fail" writes a SQLite file holding what the server holds, never over a file there.
#include "backup/dump.h"
#include "backup/dump_readback.h"
#include "backup/form7.h"
#include "backup/sandaran.h"
#include "files.h"
#include "store/engine/server.h"
#include "store/schema/connection.h"
#include "support/pg_server.h"
#include "support/scripted_dialogs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

std::optional<backup::Contents> onServer(const store::Server& server)
{
    std::optional<backup::Contents> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"ujian-baca"_s);
        if (store::openServer(db, server, nullptr))
            out = backup::dump::read(db, nullptr);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"ujian-baca"_s);
    return out;
}

} // namespace

class TestForm7Server : public QObject
{
    Q_OBJECT

    PgServer* pg = nullptr;

private Q_SLOTS:
    // "Salin Ke Fail": a new SQLite file that holds the server's accounts and journal; an
    // existing file is refused and left as it is; the button shows only on a server.
    void copiesTheServerToAFile()
    {
        KELUMBAR_SERVER_OR_SKIP(pg);
        const QString name = pg->newDatabase(true);
        const QString location = store::locationOf(pg->server(name));
        addAccounts(location, {u"Ali"_s, u"Bakar"_s, u"Chong"_s});
        ScriptedDialogs d;
        auto* w = new backup::Form7({location, &d, {}}, {});
        w->show();
        QVERIFY(w->load());
        auto* salin = w->findChild<QPushButton*>(u"Command5"_s);
        QVERIFY(salin && salin->isVisible());
        QCOMPARE(salin->text(), u"Salin Ke Fail"_s);

        QTemporaryDir dir;
        const QString target = dir.filePath(u"salinan.db"_s);
        d.file(target);
        salin->click();
        QVERIFY2(d.last().text.contains(u"telah disalin dan disemak"_s), qPrintable(d.last().text));
        QString error;
        const auto file = backup::contentsOf(target, &error);
        QVERIFY2(file, qPrintable(error));
        const auto server = onServer(pg->server(name));
        QVERIFY(server);
        QCOMPARE(file->accounts(), 3);
        QCOMPARE(file->accounts(), server->accounts());
        QCOMPARE(file->entries(), server->entries());
        QCOMPARE(file->journalEnd, server->journalEnd);
        QCOMPARE(file->chain, server->chain);
        QCOMPARE(file->version, server->version);
        QVERIFY2(backup::trusted(target).isEmpty(), qPrintable(backup::trusted(target)));

        const QByteArray before = hashOf(target);
        d.file(target);
        salin->click();
        QVERIFY2(d.last().text.contains(u"sudah ada"_s), qPrintable(d.last().text));
        QCOMPARE(hashOf(target), before);
        delete w;

        ScriptedDialogs d2;
        backup::Form7 onFile({dir.filePath(u"bil air.db"_s), &d2, {}}, {});
        onFile.show();
        QVERIFY(!onFile.findChild<QPushButton*>(u"Command5"_s)->isVisible());
        pg->dropDatabase(name);
    }

    // "Buat Sandaran" writes a dump, checked, listed; "Pulihkan" on it puts it back on the
    // server after the two questions, the login window letting go of the database and taking it
    // up again as after a file's restore.
    void makesAndRestoresADump()
    {
        KELUMBAR_SERVER_OR_SKIP(pg);
        const QString name = pg->newDatabase(true);
        const QString location = store::locationOf(pg->server(name));
        addAccounts(location, {u"Ali"_s, u"Bakar"_s});
        ScriptedDialogs d;
        QStringList calls;
        backup::Hooks hooks;
        hooks.openWindows = [] { return QStringList(); };
        hooks.release = [&] { calls << u"release"_s; };
        hooks.resume = [&](bool replaced) { calls << u"resume %1"_s.arg(replaced); };
        auto* w = new backup::Form7({location, &d, {}}, hooks);
        w->show();
        QVERIFY(w->load());
        w->findChild<QPushButton*>(u"Command1"_s)->click();
        QVERIFY2(d.last().text.contains(u"dibuat dan disemak"_s), qPrintable(d.last().text));
        auto* list = w->findChild<QTreeWidget*>(u"List1"_s);
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(2), u"2"_s); // its accounts

        addAccounts(location, {u"Chong"_s});
        QCOMPARE(onServer(pg->server(name))->accounts(), 3);
        list->setCurrentItem(list->topLevelItem(0));
        d.yes().yes();
        QPointer<backup::Form7> alive(w);
        w->findChild<QPushButton*>(u"Command3"_s)->click();
        QVERIFY2(d.last().text.contains(u"telah dipulihkan"_s), qPrintable(d.last().text));
        QCOMPARE(calls, (QStringList{u"release"_s, u"resume 1"_s}));
        QCOMPARE(onServer(pg->server(name))->accounts(), 2);
        QVERIFY(!alive || !alive->isVisible());
        delete alive.data();
        pg->dropDatabase(name);
    }
};

QTEST_MAIN(TestForm7Server)
#include "test_form7_server.moc"

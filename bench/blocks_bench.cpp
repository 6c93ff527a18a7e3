#include "accounts/form6.h"
#include "blocks/cari.h"
#include "groups.h"
#include "store/operations/susun.h"
#include "store/reads/order.h"
#include "store/schema/connection.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QString copyOf(const QString& path, const QString& suffix)
{
    const QString copy = path + suffix;
    for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(copy + s);
    QFile::copy(path, copy);
    return copy;
}

} // namespace

void benchBlocks(const Generated& g, int size)
{
    const int runs = 11;
    const QString path = copyOf(g.path, u".blok"_s);
    ScriptedDialogs dialogs;
    ui::Context ctx{path, &dialogs, {}};
    auto* form = new accounts::Form6(ctx);
    form->load();
    form->show();
    form->activateWindow();
    settle();
    auto* baru = form->findChild<QPushButton*>(u"Command6"_s);
    auto* gerai = form->findChild<QLineEdit*>(u"Text3"_s);
    // "Baru", then "Ok": an account joining a block near the start of the file (its place is
    // found, the rows read again), beside an account of a new block, which goes last.
    const auto newAccount = [&](const QString& block) {
        return std::pair{[&, block] {
                             baru->click();
                             gerai->setText(block);
                         },
                         [&] {
                             baru->click();
                             settle();
                         }};
    };
    const auto [joinSetup, join] = newAccount(g.blocks.value(1));
    const auto [appendSetup, append] = newAccount(u"Gerai Baru"_s);
    const auto [joined, appended] = measureInTurn(runs, joinSetup, join, appendSetup, append);
    report(u"16 Baru then Ok, joining a block near the start"_s, size, joined, appended);

    // "Cari": part of a name typed a letter at a time; each letter lists the matches.
    auto* cari = form->findChild<QLineEdit*>(u"TextCari"_s);
    const QString word = u"aini"_s;
    int letter = 0;
    report(u"16 Cari, part of a name, per letter typed"_s, size,
           measure(
               runs * 4,
               [&] {
                   if (letter % word.size() == 0)
                       cari->clear();
               },
               [&] {
                   cari->setText(word.left(letter++ % word.size() + 1));
                   settle();
               }));
    delete form;

    // "Susun Semula" of every account, beside one UPDATE of every row, each on a copy of its own.
    const QString forPlan = copyOf(g.path, u".susun"_s);
    const QString forUpdate = copyOf(g.path, u".kemas"_s);
    store::Connection a(forPlan), b(forUpdate);
    a.open(nullptr);
    b.open(nullptr);
    const auto [susun, update] = measureInTurn(
        5,
        [&] {
            a.write(
                [](QSqlDatabase& db, QSqlError&) {
                    return QSqlQuery(db).exec(u"UPDATE bil_air SET susunan = turutan * 1048576"_s);
                },
                nullptr);
        },
        [&] {
            QString error;
            if (const auto p = store::order::plan(a.database(), &error))
                store::order::apply(a, *p, &error);
        },
        {},
        [&] {
            b.write(
                [](QSqlDatabase& db, QSqlError&) {
                    return QSqlQuery(db).exec(u"UPDATE bil_air SET susunan = susunan + 1"_s);
                },
                nullptr);
        });
    report(u"16 Susun Semula of every account"_s, size, susun, update);
}

} // namespace bench

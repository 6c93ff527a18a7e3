#pragma once

#include "store/journal/journal.h"
#include "store/schema/connection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <functional>

// A file's bytes as a SHA-256; empty when it cannot be read.
inline QByteArray hashOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// The names of the files in a folder, hidden ones too, in order.
inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Accounts "Nama i" of blocks of fifty ("Blok i / 50"), each with its "Akaun baru" journal entry,
// stored in one transaction; `field` of each takes `valueOf(i)`.
inline void fillAccounts(const QString& path, int accounts, const QString& field,
                         const std::function<QString(int)>& valueOf)
{
    using namespace Qt::StringLiterals;
    namespace store = kelumbar::store;
    store::Connection c(path);
    QVERIFY(c.open(nullptr));
    QString error;
    QVERIFY2(c.write(
                 [&](QSqlDatabase& d, QSqlError& err) {
                     QSqlQuery q(d);
                     q.prepare(
                         u"INSERT INTO bil_air (Nama, No, Gerai, \"%1\") VALUES (?, ?, ?, ?)"_s.arg(
                             field));
                     store::journal::Writer out(d);
                     for (int i = 0; i < accounts; ++i) {
                         const store::journal::Row row{{u"Nama"_s, u"Nama %1"_s.arg(i)},
                                                       {u"No"_s, QString::number(i % 40 + 1)},
                                                       {u"Gerai"_s, u"Blok %1"_s.arg(i / 50)},
                                                       {field, valueOf(i)}};
                         for (const auto& [name, text] : row)
                             q.addBindValue(text);
                         if (!q.exec()) {
                             err = q.lastError();
                             return false;
                         }
                         if (!out.append(store::journal::accountEntry(
                                             store::journal::Kind::AkaunBaru,
                                             q.lastInsertId().toLongLong(), {}, row),
                                         err))
                             return false;
                     }
                     return true;
                 },
                 &error),
             qPrintable(error));
}

// Accounts added in one store (on the file or a server), each named, in stall 1 of "Pasar".
inline void addAccounts(const QString& location, const QStringList& names)
{
    using namespace Qt::StringLiterals;
    kelumbar::store::Connection c(location);
    QString error;
    QVERIFY2(c.open(&error), qPrintable(error));
    QVERIFY2(c.write(
                 [&](QSqlDatabase& db, QSqlError& err) {
                     QSqlQuery q(db);
                     q.prepare(u"INSERT INTO bil_air (\"Nama\", \"No\", \"Gerai\") VALUES (?, "
                               "'1', 'Pasar')"_s);
                     for (const QString& n : names) {
                         q.addBindValue(n);
                         if (!q.exec()) {
                             err = q.lastError();
                             return false;
                         }
                     }
                     return true;
                 },
                 &error),
             qPrintable(error));
}

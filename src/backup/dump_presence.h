#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The other counters on the server's database: those that hold their share of the counters'
// lock, and those merely connected, each named as the clerk knows it ("Kaunter 2"); no restore
// is made while any of them is there.
namespace kelumbar::backup::dump {

// The counters connected to the server's database other than this program: their names, sorted.
// No value and the Malay reason when the server cannot tell.
std::optional<QStringList> othersConnected(const QString& location, QString* error);

// Names of the connections to a database, seen from another (the maintenance database), that
// are neither this connection nor among the server processes `own`; sorted, empty when none or
// when the server cannot tell.
QStringList connectedTo(const QSqlDatabase& maintenance, const QString& database,
                        const QList<qint64>& own);

// "Kaunter 2 dan Kaunter 3 masih menggunakan pangkalan data ini...": why no restore is made.
QString othersText(const QStringList& counters);

} // namespace kelumbar::backup::dump

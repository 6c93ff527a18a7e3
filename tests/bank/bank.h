#pragma once

#include "bank/posting.h"
#include "bank/ref1.h"
#include "store/schema/connection.h"
#include "support/testdb.h"

#include <QDate>
#include <QFile>
#include <QStringList>

// What the bank tests share: a small database of accounts and the bank's files made from rows.
namespace banktest {

using namespace Qt::StringLiterals;

// Three accounts, keys 1 to 3: Ali owes 50.00, Siti 20.00, Abu 0.00.
inline void threeAccounts(TestDb& db)
{
    db.addAccount({{u"Nama"_s, u"Ali"_s},
                   {u"No"_s, u"12"_s},
                   {u"Gerai"_s, u"Pasar"_s},
                   {u"Tunggakan"_s, u"50.00"_s},
                   {u"Jumlah_perlu_bayar"_s, u"50.00"_s}});
    db.addAccount({{u"Nama"_s, u"Siti"_s},
                   {u"No"_s, u"7"_s},
                   {u"Gerai"_s, u"Tamu"_s},
                   {u"Tunggakan"_s, u"20.00"_s},
                   {u"Jumlah_perlu_bayar"_s, u"20.00"_s}});
    db.addAccount({{u"Nama"_s, u"Abu"_s},
                   {u"No"_s, u"3"_s},
                   {u"Gerai"_s, u"Tamu"_s},
                   {u"Jumlah_perlu_bayar"_s, u"0.00"_s}});
}

// The profile of a bank whose file is: a heading, then id, date and time, amount, Ref-1.
inline kelumbar::bank::Profile plainProfile()
{
    kelumbar::bank::Profile p;
    p.nama = u"Bank Tembulor"_s;
    p.idColumn = 1;
    p.dateColumn = 2;
    p.amountColumn = 3;
    p.refColumn = 4;
    p.skipTop = 1;
    p.dateFormat = u"dd/MM/yyyy HH:mm:ss"_s;
    return p;
}

// A payment line of that file.
inline QString line(const QString& id, const QString& when, const QString& amount,
                    const QString& ref)
{
    return u"%1,%2,%3,%4\r\n"_s.arg(id, when, amount, ref);
}

inline QString heading()
{
    return u"ID Transaksi,Tarikh,Amaun,Rujukan 1\r\n"_s;
}

inline kelumbar::bank::Preview previewOf(const TestDb& db, const QByteArray& bytes,
                                         const kelumbar::bank::Profile& p = plainProfile(),
                                         const QString& file = u"jompay-20261222.csv"_s)
{
    kelumbar::store::Connection conn(db.path());
    conn.open(nullptr);
    return kelumbar::bank::preview(conn.database(), kelumbar::bank::csv::read(bytes), p, file,
                                   QDate(2026, 12, 31));
}

inline QStringList statuses(const kelumbar::bank::Preview& p)
{
    QStringList out;
    for (const auto& r : p.rows)
        out << kelumbar::bank::statusText(r.status);
    return out;
}

} // namespace banktest

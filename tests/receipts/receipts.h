#pragma once

#include "receipts/receipt.h"
#include "store/journal/journal.h"
#include "store/operations/cursor.h"
#include "store/schema/connection.h"
#include "support/testdb.h"

#include <QList>
#include <QTimeZone>

// The journal's clock for one test: the times given in turn (the last one again after them),
// all at +08:00.
struct Clock
{
    explicit Clock(const QList<QDateTime>& times)
    {
        QList<QDateTime> at;
        for (const QDateTime& t : times)
            at << QDateTime(t.date(), t.time(), QTimeZone(8 * 3600));
        kelumbar::store::journal::setClock(
            [at, n = qsizetype(0)]() mutable { return at.value(std::min(n++, at.size() - 1)); });
    }
    ~Clock() { kelumbar::store::journal::setClock({}); }
};

inline QDateTime at(int y, int m, int d, int h = 9, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// A payment as the account screen stores it: the amount and the date as the last payment, the
// balance as the arrears and the total payable, the other money fields zero; with its receipt.
inline bool pay(kelumbar::store::Cursor& c, const QString& amount, const QString& balance)
{
    using namespace Qt::StringLiterals;
    c.setField(u"BTRM"_s, amount);
    c.setField(u"BTT"_s, u"22/12/2026"_s);
    c.setField(u"Tunggakan"_s, balance);
    for (const auto* f : {u"Bil_semasa", u"lain_lain", u"JD", u"b"})
        c.setField(QString::fromUtf16(f), u"0"_s);
    c.setField(u"Jumlah_perlu_bayar"_s, balance);
    return c.Update(kelumbar::receipts::paymentEvent());
}

inline bool pay(const QString& path, qint64 key, const QString& amount, const QString& balance)
{
    kelumbar::store::Cursor c(path, kelumbar::store::bilAir());
    return c.open() && c.MoveTo(key) && c.hasRow() && pay(c, amount, balance);
}

inline QList<kelumbar::receipts::Receipt> receiptsOf(const QString& path)
{
    kelumbar::store::Connection conn(path);
    QList<kelumbar::receipts::Receipt> out;
    if (conn.open(nullptr))
        kelumbar::receipts::issuedOn(conn.database(), {}, {}, &out);
    return out;
}

inline QStringList numbersOf(const QString& path)
{
    QStringList out;
    for (const auto& r : receiptsOf(path))
        out << r.number();
    return out;
}

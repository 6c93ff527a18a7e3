#pragma once

#include "arrears/ledger.h"
#include "arrears/umur.h"
#include "receipts/receipt.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"
#include "support/testdb.h"

#include <QTimeZone>
#include <QtTest>

// A council office for one test: a database, the write path on it, and the journal's clock at a
// time the test moves on (+08:00).
struct Office
{
    // Declared in the order they depend on each other: the connection needs the path of the
    // database and the accounts need the connection. They are destroyed in reverse, so the
    // database goes last.
    TestDb db;
    kelumbar::store::Connection conn{db.path()};
    kelumbar::store::Accounts accounts{conn};
    QDateTime now;

    explicit Office(const QDate& first = QDate(2026, 1, 5))
    {
        conn.open(nullptr);
        // The time is set before the clock is handed over, so the journal cannot be given an
        // invalid one.
        on(first);
        kelumbar::store::journal::setClock([this] { return now; });
    }
    // The clock's function holds a pointer to this office, so it is taken away before the office
    // is gone. For the same reason an office cannot be copied.
    ~Office() { kelumbar::store::journal::setClock({}); }
    Office(const Office&) = delete;

    void on(const QDate& d, const QTime& t = QTime(9, 0))
    {
        // A fixed offset of 28800 seconds, so the dates do not depend on the time zone of the
        // machine.
        now = QDateTime(d, t, QTimeZone(8 * 3600));
    }
    QDate today() const { return now.date(); }

    kelumbar::store::Account read(qint64 key)
    {
        // An account that cannot be read comes back as a default one, not as an error.
        return accounts.read(key).value_or(kelumbar::store::Account{});
    }

    // A new account with its opening balance (the total payable typed) and unit price.
    qint64 open(const QString& gerai, const QString& nama, const QString& no,
                const QString& jumlah = QStringLiteral("0.00"),
                const QString& harga = QStringLiteral("0.57"))
    {
        using namespace Qt::StringLiterals;
        auto a = kelumbar::store::Account::blank();
        a.set(u"Gerai", gerai);
        a.set(u"Nama", nama);
        a.set(u"No", no);
        a.set(u"harga", harga);
        // Both fields get the same text, so the whole total payable is opening balance and no bill
        // is part of it.
        a.set(u"Tunggakan", jumlah);
        a.set(u"Jumlah_perlu_bayar", jumlah);
        const auto s = accounts.create(a);
        if (!s.ok())
            qWarning("Office::open: %s", qPrintable(s.error));
        // A failed create gives the key 0, which the callers can check.
        return s.ok() ? s.account.key : 0;
    }
    bool bill(qint64 key, const QString& amount)
    {
        return accounts.fixedBill(read(key), amount).ok();
    }
    bool reading(qint64 key, const QString& reading)
    {
        return accounts
            .reading(read(key), reading, now.date().toString(QStringLiteral("dd/MM/yyyy")))
            .ok();
    }
    // The entry of the payment, 0 when it was not stored.
    qint64 pay(qint64 key, const QString& amount)
    {
        const auto s =
            accounts.payment(read(key), amount, now.date().toString(QStringLiteral("dd/MM/yyyy")));
        return s.ok() ? s.entry : 0;
    }
    bool price(qint64 key, const QString& price) { return accounts.price(read(key), price).ok(); }
    // An edit that types a new total payable (nothing worked out again).
    bool typeTotal(qint64 key, const QString& total)
    {
        // The row as it was read and the row as typed differ in the total alone.
        auto shown = read(key);
        auto typed = shown;
        typed.set(u"Jumlah_perlu_bayar", total);
        return accounts.edit(shown, typed, {}).ok();
    }
    bool cancel(qint64 paymentEntry)
    {
        QString error;
        const auto e = kelumbar::store::journal::entry(conn.database(), paymentEntry);
        // Without an entry the cancellation is not tried, and the warning below has an empty text.
        const bool ok =
            e && kelumbar::receipts::cancel(conn, *e, QStringLiteral("Salah akaun"), &error) != 0;
        if (!ok)
            qWarning("Office::cancel: %s", qPrintable(error));
        return ok;
    }
    QList<kelumbar::store::journal::Entry> entries(qint64 key)
    {
        return kelumbar::store::journal::entriesOf(conn.database(), key);
    }
    kelumbar::arrears::Ledger ledger(qint64 key, const QDate& asOf = {})
    {
        // An invalid date, the default, means the office's own day.
        return kelumbar::arrears::allocate(entries(key), asOf.isValid() ? asOf : today());
    }
    // The ages on a date, for a block or all.
    kelumbar::arrears::Umur umur(const QDate& pada = {}, const std::optional<QString>& gerai = {},
                                 qint64 minimumSen = 0)
    {
        kelumbar::arrears::Umur u;
        QString error;
        const kelumbar::arrears::Query q{pada.isValid() ? pada : today(), gerai,
                                         kelumbar::money::Sen::of(minimumSen)};
        if (!kelumbar::arrears::readUmur(conn.database(), q, today(), &u, &error))
            qWarning("Office::umur: %s", qPrintable(error));
        return u;
    }
};

inline QString shown(kelumbar::money::Sen s)
{
    return kelumbar::money::text(s);
}

// The open charges as "dd/MM: left", oldest first.
inline QStringList openOf(const kelumbar::arrears::Ledger& l)
{
    QStringList out;
    // The year is left out, so charges exactly a year apart would read the same.
    for (const auto& o : l.open())
        out << QStringLiteral("%1: %2").arg(o.date.toString(QStringLiteral("dd/MM")),
                                            shown(o.left));
    return out;
}

inline QStringList bucketsOf(const kelumbar::arrears::Ages& a)
{
    QStringList out;
    for (const auto& b : a.buckets)
        out << shown(b);
    return out;
}

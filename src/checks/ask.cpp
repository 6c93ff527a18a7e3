#include "ask.h"

#include "past.h"

using namespace Qt::StringLiterals;

namespace kelumbar::checks {

std::optional<QString> askToGoOn(const Ask& ask, const QString& title, const Findings& found)
{
    if (found.isEmpty())
        return QString();
    const QString text = reasons(found, u"\n") + u"\n\nTeruskan juga?"_s;
    if (!ask(title, text, {ui::Icon::Exclamation, /*defaultNo=*/true}))
        return std::nullopt;
    return u"Amaran dilihat dan diteruskan: "_s + reasons(found);
}

std::optional<QString> confirmReading(const Ask& ask, const QSqlDatabase& db, qint64 account,
                                      const Reading& reading)
{
    const QList<double> past = pastUsages(db, account).value_or(QList<double>());
    const QList<double> block =
        past.size() < kPastNeeded
            ? blockUsages(db, reading.gerai, account).value_or(QList<double>())
            : QList<double>();
    return askToGoOn(ask, kSemakanBacaan,
                     atReading(reading, past, storedLimits(db), today(), block));
}

std::optional<QString> confirmPayment(const Ask& ask, const QString& paid, const QString& payable)
{
    Findings found;
    if (auto f = payment(paid, payable))
        found << *f;
    return askToGoOn(ask, kSemakanBayaran, found);
}

std::optional<QString> confirmFixedBill(const Ask& ask, const QSqlDatabase& db, qint64 account)
{
    // A journal that cannot be read asks nothing: the fixed bill goes on as it always has.
    const auto bill = billedThisCycle(db, account, storedLimits(db).hari, today());
    if (!bill)
        return QString();
    const QString text = earlierBillText(*bill) + u"\n\nTeruskan juga?"_s;
    if (!ask(kSemakanBilTetap, text, {ui::Icon::Exclamation, /*defaultNo=*/true}))
        return std::nullopt;
    return u"Amaran dilihat dan diteruskan: "_s + earlierBillText(*bill);
}

} // namespace kelumbar::checks

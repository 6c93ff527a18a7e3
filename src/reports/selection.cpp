#include "selection.h"

#include "blocks.h"
#include "money_sql.h"
#include "store/operations/blocks.h"
#include "store/operations/selection.h"
#include "store/reads/kept.h"
#include "store/schema/schema.h"

#include <QSqlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

namespace {

// The last payment in the money format, as the file's SQL function and numbers::money put it.
const store::selection::LastPayment& lastPayment()
{
    static const store::selection::LastPayment format{
        QString::fromLatin1(kMoneyFunction), registerMoneyFunction,
        [](const QString& stored) { return QString::fromUtf8(moneyOrSameUtf8(stored.toUtf8())); }};
    return format;
}

} // namespace

bool emptySelection(store::Connection& conn, QString* error)
{
    return store::selection::empty(conn, error);
}

Salin salinSemula(store::Connection& conn, QString* error)
{
    switch (store::selection::copyAgain(conn, lastPayment(), error)) {
    case store::selection::Again::Copied:
        return Salin::Copied;
    case store::selection::Again::Empty:
        return Salin::NoAccount;
    case store::selection::Again::Failed:
        break;
    }
    return Salin::Failed;
}

bool isSemua(const QString& block)
{
    return block.trimmed().compare(kSemua, Qt::CaseInsensitive) == 0;
}

Salin salin(store::Connection& conn, const QString& block, bool tambah, QString* error)
{
    if (block.trimmed().isEmpty())
        return Salin::NoAccount;
    QStringList spellings;
    if (!isSemua(block)) {
        const auto found = store::selection::spellingsOf(conn.database(), block, error);
        if (!found)
            return Salin::Failed;
        if (found->isEmpty())
            return Salin::NoAccount;
        spellings = *found;
    }
    return store::selection::copy(conn, spellings, tambah, lastPayment(), error) ? Salin::Copied
                                                                                 : Salin::Failed;
}

std::optional<bool> holdsBlock(const QSqlDatabase& db, const QString& block, QString* error)
{
    if (isSemua(block))
        return false;
    const QString wanted = store::blocks::key(block);
    if (store::kept::available(db)) { // the selection's runs, as "Lihat" kept them
        const auto runs = store::kept::selectionRuns(db, error);
        if (!runs)
            return std::nullopt;
        return std::any_of(runs->cbegin(), runs->cend(),
                           [&](const QString& g) { return store::blocks::key(g) == wanted; });
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT DISTINCT COALESCE(\"Gerai\", '') FROM \"%1\""_s.arg(
            store::bilAirAktif().name))) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    bool held = false;
    while (!held && q.next())
        held = store::blocks::key(q.value(0).toString()) == wanted;
    q.finish();
    return held;
}

} // namespace kelumbar::reports

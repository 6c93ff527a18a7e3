#pragma once

#include "store/operations/resit.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The payments the bank received and the program posted, table bayaran_bank: one row per bank
// transaction id, with the payment's journal entry and receipt, written in the payment's
// transaction and never changed, so that a transaction is never posted twice.
namespace kelumbar::store::bank {

inline const QString kTable = QStringLiteral("bayaran_bank");

// The table, its index and the triggers that keep it append-only, in order.
QStringList createStatements();

// Records a bank transaction posted as the payment whose receipt is `receipt`, in the caller's
// transaction; `fail` names the bank's file. False (and err) when the id was posted before or
// the row cannot be written.
class Recorder
{
public:
    explicit Recorder(const QSqlDatabase& db);
    // `posted` tells whether it failed because the id was posted before.
    bool record(const QString& id, const resit::Receipt& receipt, const QString& fail,
                QSqlError& err, bool* posted = nullptr);

private:
    QSqlDatabase m_db;
    QSqlQuery m_seen, m_insert;
    bool m_prepared = false;
};

// "Bayaran bank <id> sudah direkod."
QString alreadyPosted(const QString& id);

} // namespace kelumbar::store::bank

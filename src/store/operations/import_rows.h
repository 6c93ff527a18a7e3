#pragma once

#include "store/schema/schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>

namespace kelumbar::store {

// The rows of an old file being imported, written into the new database that createEmptyTables
// made, every table's in turn and all in one transaction: a failure anywhere leaves none of
// them. The file is the import's own until it is put in place.
class ImportRows
{
public:
    explicit ImportRows(QString path);
    // What was not committed is rolled back.
    ~ImportRows();
    ImportRows(const ImportRows&) = delete;
    ImportRows& operator=(const ImportRows&) = delete;

    // Opens the file and begins the transaction; false with the store's reason in Malay.
    bool open(QString* error);
    // The rows that follow are of table `t`, each with every field of it in order.
    bool start(const Table& t, QString* error);
    // The next value of the row under way.
    void bind(const QVariant& value);
    // The row bound, written; false with the store's reason in Malay.
    bool add(QString* error);
    bool commit(QString* error);

private:
    QString m_path, m_name;
    QSqlDatabase m_db;
    std::optional<QSqlQuery> m_insert;
    bool m_begun = false;
};

} // namespace kelumbar::store

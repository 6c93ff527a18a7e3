#include "store/operations/import_rows.h"

#include "store/schema/connection.h"

#include <QSqlError>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

namespace {

QString insertStatement(const Table& t)
{
    QStringList names, marks;
    for (const auto& f : t.fields) {
        names << u"\"%1\""_s.arg(f.name);
        marks << u"?"_s;
    }
    return u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(t.name, names.join(u", "),
                                                        marks.join(u", "));
}

} // namespace

ImportRows::ImportRows(QString path) : m_path(std::move(path)), m_name(u"kelumbar-import"_s) {}

ImportRows::~ImportRows()
{
    m_insert.reset();
    if (m_db.isValid()) {
        if (m_begun)
            m_db.rollback();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool ImportRows::open(QString* error)
{
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(m_path);
    QSqlError e;
    if (!m_db.open() || !configure(m_db, &e) || !m_db.transaction()) {
        if (error)
            *error = storeFailure(e.isValid() ? e : m_db.lastError());
        return false;
    }
    m_begun = true;
    return true;
}

bool ImportRows::start(const Table& t, QString* error)
{
    m_insert.emplace(m_db);
    if (!m_insert->prepare(insertStatement(t))) {
        if (error)
            *error = storeFailure(m_insert->lastError());
        return false;
    }
    return true;
}

void ImportRows::bind(const QVariant& value)
{
    m_insert->addBindValue(value);
}

bool ImportRows::add(QString* error)
{
    if (m_insert->exec())
        return true;
    if (error)
        *error = storeFailure(m_insert->lastError());
    return false;
}

bool ImportRows::commit(QString* error)
{
    m_insert.reset();
    if (!m_db.commit()) {
        if (error)
            *error = storeFailure(m_db.lastError());
        return false;
    }
    m_begun = false;
    return true;
}

} // namespace kelumbar::store

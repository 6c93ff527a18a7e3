#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The four tables of the water-accounts database, described once: creating a database,
// checking an existing file and importing an old one all work from this description.
namespace kelumbar::store {

enum class Kind
{
    Text,     // any text, stored exactly as the screens write it
    SmallInt, // signed 16-bit whole number
};

struct Field
{
    QString name;
    Kind kind = Kind::Text;
};

struct Table
{
    QString name;
    QList<Field> fields;

    // Index of a field, letter case ignored; -1 when the table has no such field.
    int indexOf(QStringView field) const;
    QStringList fieldNames() const;
};

// Hidden key of every table: keeps the order in which rows were added and never reuses a value.
inline const QString kKey = QStringLiteral("turutan");

const QList<Table>& schema();
const Table& password();
const Table& harga();
const Table& bilAir();
const Table& bilAirAktif();
// The table of that name (letter case ignored), or nullptr.
const Table* findTable(QStringView name);

// CREATE TABLE statement of a table.
QString createStatement(const Table& table);

} // namespace kelumbar::store

// The column of bil_air that keeps the order of the accounts (store/reads/order.h), and the gap
// its values leave between two accounts.
namespace kelumbar::store::order {

inline constexpr qint64 kGap = qint64(1) << 20;
inline const QString kColumn = QStringLiteral("susunan");

} // namespace kelumbar::store::order

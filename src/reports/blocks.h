#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelumbar::reports {

// The entries of a block list: walking the rows in order, one entry per run of
// consecutive rows with the same Gerai, compared character for character. An empty
// Gerai is a block of its own with an empty name.
class BlockList
{
public:
    // With a first entry ("Semua" for the list of all blocks) the list starts with it unless
    // the first row's block is that same text; without one the list starts with the
    // first row's block and stays empty when there is no row.
    explicit BlockList(std::optional<QString> first = std::nullopt);

    void add(const QString& gerai);
    QStringList entries() const;

private:
    std::optional<QString> m_running;
    QStringList m_entries;
};

// The block list of a table, its rows read in the order in which they were added.
// No value when the table cannot be read.
std::optional<QStringList> readBlockList(const QSqlDatabase& db, const QString& table,
                                         const std::optional<QString>& first);

inline const QString kSemua = QStringLiteral("Semua");

} // namespace kelumbar::reports

#pragma once

#include <QString>
#include <QStringList>

// Databases of believable accounts for the benchmarks: 50 stall blocks, the first block split
// in two runs (its second half comes after all others), texts as the screens write them.
namespace bench {

struct Generated
{
    QString path;
    QStringList blocks;  // in the order of their first run
    QString largestBlock;
    QString lastBlock;   // the block of the last run
};

Generated generate(const QString& folder, int accounts);

} // namespace bench

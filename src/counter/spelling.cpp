#include "spelling.h"

#include "store/operations/blocks.h"

#include <algorithm>

namespace kelumbar::counter {

std::optional<QString> spellingToOffer(const QSqlDatabase& db, const QString& typed, qint64 self,
                                       const QStringList& known)
{
    const QString wanted = store::blocks::key(typed);
    const bool otherSpelling = std::any_of(known.cbegin(), known.cend(), [&](const QString& b) {
        return b != typed && store::blocks::key(b) == wanted;
    });
    if (!otherSpelling)
        return std::nullopt;
    // No result from either call ends as no offer, not as an error.
    const auto found = store::blocks::spellings(db, typed, self);
    const auto usual = found ? store::blocks::usualSpelling(*found) : std::nullopt;
    if (!usual || *usual == typed)
        return std::nullopt;
    return usual;
}

} // namespace kelumbar::counter

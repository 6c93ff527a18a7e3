#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The spelling of a block typed on the account screen, against the blocks there are. No widgets.
namespace kelumbar::counter {

// The spelling to offer for a block typed ("Gunakan ejaan PASAR IKAN?"): the spelling most other
// accounts give a block that differs from the one typed only in letter case or in blanks at its
// ends; none when the block is spelt so already or no other account has it. `self` is the
// account being edited (0 for a new one), which is no other account. `known` are the blocks the
// screen lists: bil_air is read only when one of them is spelt otherwise, so that a block typed
// as it stands costs nothing.
std::optional<QString> spellingToOffer(const QSqlDatabase& db, const QString& typed, qint64 self,
                                       const QStringList& known);

} // namespace kelumbar::counter

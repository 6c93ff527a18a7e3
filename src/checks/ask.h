#pragma once

#include "rules.h"
#include "ui/dialogs.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

class QWidget;

// The checks of a step of the account screen, put to the clerk before the step's own question.
namespace kelumbar::checks {

inline const QString kSemakanBacaan = QStringLiteral("Semakan Bacaan");
inline const QString kSemakanBayaran = QStringLiteral("Semakan Bayaran");

// What the checks found, as one question: the reasons, then "Teruskan juga?", with the
// exclamation icon and "Tidak" as the default, so that a warning is not passed by a reflex of
// Enter. The note for the step's journal entry when the clerk goes on (empty when nothing was
// found and nothing asked); no value on "Tidak".
std::optional<QString> askToGoOn(ui::Dialogs& dialogs, QWidget* parent, const QString& title,
                                 const Findings& found);

// A new reading of the account about to be taken: checks 1, 3, 4 and 5, its past readings read
// from the journal. A journal that cannot be read leaves 3 and 4 to the checks before billing.
std::optional<QString> confirmReading(ui::Dialogs& dialogs, QWidget* parent, const QSqlDatabase& db,
                                      qint64 account, const Reading& reading);

// A payment about to be posted: check 8 on the amount paid and the total payable.
std::optional<QString> confirmPayment(ui::Dialogs& dialogs, QWidget* parent, const QString& paid,
                                      const QString& payable);

} // namespace kelumbar::checks

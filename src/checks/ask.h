#pragma once

#include "rules.h"
#include "ui/dialogs.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

// The checks of a step of the account screen, put to the clerk before the step's own question.
// No widget: the question is put by whoever shows the step.
namespace kelumbar::checks {

inline const QString kSemakanBacaan = QStringLiteral("Semakan Bacaan");
inline const QString kSemakanBayaran = QStringLiteral("Semakan Bayaran");
inline const QString kSemakanBilTetap = QStringLiteral("Semakan Bil Tetap");

// A question put to the clerk: its title, its text and how it is asked; true on "Ya".
using Ask = std::function<bool(const QString& title, const QString& text, const ui::Asking& how)>;

// What the checks found, as one question: the reasons, then "Teruskan juga?", with the
// exclamation icon and "Tidak" as the default, so that a warning is not passed by a reflex of
// Enter. The note for the step's journal entry when the clerk goes on (empty when nothing was
// found and nothing asked); no value on "Tidak".
std::optional<QString> askToGoOn(const Ask& ask, const QString& title, const Findings& found);

// A new reading of the account about to be taken: checks 1, 3, 4 and 5 and the order of the
// dates, its past readings read from the journal; with fewer than three of them, the usages of
// the other accounts of its block (reading.gerai) read from bil_air. A journal that cannot be
// read leaves 3 and 4 to the checks before billing.
std::optional<QString> confirmReading(const Ask& ask, const QSqlDatabase& db, qint64 account,
                                      const Reading& reading);

// A payment about to be posted: check 8 on the amount paid and the total payable.
std::optional<QString> confirmPayment(const Ask& ask, const QString& paid, const QString& payable);

// A fixed bill about to be opened on an account already billed this cycle (a reading or a fixed
// bill within the checks' day limit): the earlier bill named, "Teruskan juga?".
std::optional<QString> confirmFixedBill(const Ask& ask, const QSqlDatabase& db, qint64 account);

} // namespace kelumbar::checks

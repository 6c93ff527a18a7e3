#pragma once

#include "store/operations/accounts.h"
#include "ui/context.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelumbar::readings {

// "Tukar Meter": the meter of an account replaced. The old meter's last reading, the new
// meter's first (usually 0) and its digits; "Simpan" stores the change with its "Tukar meter"
// entry, and the next reading bills both meters' usage.
class TukarMeter : public QWidget
{
    Q_OBJECT
public:
    TukarMeter(const ui::Context& context, store::Accounts& accounts, const store::Account& shown,
               QWidget* parent = nullptr);

Q_SIGNALS:
    // The account as stored now: after the change, or as another window left it.
    void stored(const kelumbar::store::Account& account);

private:
    void Command1_Click(); // "Simpan"

    ui::Context m_ctx;
    store::Accounts& m_accounts;
    store::Account m_shown;

    QLabel* Label1;        // the account and its current reading
    QLineEdit* Text1;      // "Bacaan Akhir Meter Lama"
    QLineEdit* Text2;      // "Bacaan Awal Meter Baru"
    QLineEdit* Text3;      // "Digit Meter Baru"
    QPushButton* Command1; // "Simpan"
    QPushButton* Command2; // "Batal"
};

} // namespace kelumbar::readings

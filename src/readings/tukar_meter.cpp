#include "tukar_meter.h"

#include "block.h"
#include "ui/controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using kelumbar::ui::button;

namespace kelumbar::readings {

namespace {
const QString kTukarMeter = u"Tukar Meter"_s;
}

TukarMeter::TukarMeter(const ui::Context& context, store::Accounts& accounts,
                       const store::Account& shown, QWidget* parent)
    : QWidget(parent, ui::kFixedWindow), m_ctx(context), m_accounts(accounts), m_shown(shown)
{
    setObjectName(u"TukarMeter"_s);
    setWindowTitle(kTukarMeter);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);

    Label1 = ui::label(u"Label1"_s,
                       u"%1 (No %2, %3): bacaan semasa %4 pada %5"_s.arg(
                           shown.value(u"Nama"), shown.value(u"No"), shown.value(u"Gerai"),
                           shown.value(u"Bacaan_semasa"), shown.value(u"Tarikh_bacaan_semasa")));
    // The accessible name given here is also the text of the field's label in the grid below, so
    // the two can't differ.
    auto box = [](const QString& name, const QString& accessible, const QString& text) {
        auto* e = new QLineEdit(text);
        e->setObjectName(name);
        e->setAccessibleName(accessible);
        return e;
    };
    Text1 = box(u"Text1"_s, u"Bacaan Akhir Meter Lama"_s, {});
    Text2 = box(u"Text2"_s, u"Bacaan Awal Meter Baru"_s, u"0"_s);
    Text3 = box(u"Text3"_s, u"Digit Meter Baru"_s, {});
    Command1 = button(u"Command1"_s, u"Simpan"_s);
    Command2 = button(u"Command2"_s, u"Batal"_s);
    for (QPushButton* b : {Command1, Command2})
        b->setAccessibleName(b->text());

    auto* grid = new QGridLayout;
    int row = 0;
    for (QLineEdit* e : {Text1, Text2, Text3}) {
        // Label1 is taken by the account's line, so the fields' labels are Label2 to Label4.
        QLabel* l = ui::label(u"Label%1"_s.arg(row + 2), e->accessibleName());
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        // The row is advanced only here, after the label has been put in it; advancing it earlier
        // would place a field beside the wrong label.
        grid->addWidget(e, row++, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Label1);
    all->addLayout(grid);
    all->addLayout(buttons);
    // The window keeps to the size its layout asks for and can't be resized by hand.
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, &TukarMeter::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
    // Enter in any of the three fields does the same as "Simpan".
    for (QLineEdit* e : {Text1, Text2, Text3})
        connect(e, &QLineEdit::returnPressed, this, &TukarMeter::Command1_Click);
    Text1->setFocus();
}

void TukarMeter::Command1_Click()
{
    if (Text1->text().trimmed().isEmpty()) {
        m_ctx.dialogs->notice(this, kTukarMeter, u"Sila masukkan bacaan akhir meter lama."_s,
                              ui::Icon::Exclamation);
        Text1->setFocus();
        return;
    }
    const QString first = Text2->text().trimmed().isEmpty() ? u"0"_s : Text2->text().trimmed();
    if (!m_ctx.dialogs->question(this, kTukarMeter,
                                 u"Tukar meter %1? Meter lama berakhir pada %2, meter baru bermula "
                                 u"pada %3. Bacaan berikutnya akan "
                                 "membilkan kegunaan kedua-dua meter."_s.arg(
                                     m_shown.value(u"Nama"), Text1->text().trimmed(), first)))
        return;
    const store::Stored s = m_accounts.changeMeter(m_shown, Text1->text(), first, Text3->text());
    using S = store::Stored::Status;
    switch (s.status) {
    case S::Stored:
        Q_EMIT stored(s.account);
        m_ctx.dialogs->notice(this, kTukarMeter, u"Meter telah ditukar."_s, ui::Icon::Information);
        close();
        return;
    case S::Refused:
        m_ctx.dialogs->notice(this, kTukarMeter, s.refusal ? refusalText(*s.refusal) : s.error,
                              ui::Icon::Exclamation);
        Text1->setFocus();
        return;
    case S::Stale:
        m_ctx.dialogs->notice(this, kTukarMeter, s.error, ui::Icon::Exclamation);
        if (s.account.isValid())
            Q_EMIT stored(s.account);
        close();
        return;
    case S::Unknown: // says itself that it may have been stored
        m_ctx.dialogs->notice(this, u"Mesej"_s, s.error, ui::Icon::Critical);
        return;
    case S::Failed:
        break;
    }
    ui::tellStoreFailure(*m_ctx.dialogs, this, s.error);
}

} // namespace kelumbar::readings

#include "tetapan_notis.h"

#include "notices.h"
#include "store/operations/settings.h"
#include "ui/controls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace kelumbar::arrears {

namespace {

// Made without a parent; adding it to the grid layout gives it one. The accessible name is also
// the text of its label.
QLineEdit* box(const QString& name, const QString& accessible)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    return e;
}

} // namespace

TetapanNotis::TetapanNotis(QWidget* parent) : QGroupBox(u"Set Notis"_s, parent)
{
    setObjectName(u"FrameNotis"_s);
    setStyleSheet(u"QGroupBox#FrameNotis::title { color: rgb(128,64,0); }"_s);
    TextSelepas = box(u"TextSelepas"_s, u"Notis peringatan selepas (hari)"_s);
    TextTempoh = box(u"TextTempoh"_s, u"Tempoh bayar (hari)"_s);
    TextMinimum = box(u"TextMinimum"_s, u"Amaun minimum notis (RM)"_s);
    TextPegawaiNotis = box(u"TextPegawaiNotis"_s, u"Nama Pegawai Notis"_s);
    TextSelepas->setToolTip(
        u"Notis peringatan dicetak bagi tunggakan yang lebih lama daripada bilangan hari ini."_s);
    auto* g = new QGridLayout(this);
    int row = 0;
    // The labels are named LabelNotis1 to LabelNotis4 from the row. The row goes up only in the
    // last call, so label and box share it.
    for (QLineEdit* e : {TextSelepas, TextTempoh, TextMinimum, TextPegawaiNotis}) {
        QLabel* l = ui::label(u"LabelNotis%1"_s.arg(row + 1), e->accessibleName());
        l->setBuddy(e);
        g->addWidget(l, row, 0);
        g->addWidget(e, row++, 1);
    }
}

void TetapanNotis::load(const QSqlDatabase& db)
{
    m_selepas = store::settings::value(db, kSelepas, kSelepasAsal);
    m_tempoh = store::settings::value(db, kTempoh, kTempohAsal);
    m_minimum = store::settings::value(db, kMinimum, kMinimumAsal);
    m_pegawai = store::settings::value(db, kPegawai);
    TextSelepas->setText(m_selepas);
    TextTempoh->setText(m_tempoh);
    TextMinimum->setText(m_minimum);
    TextPegawaiNotis->setText(m_pegawai);
}

// Reports the first refusal, in the order of the boxes. The officer's name is not checked and may
// be empty.
QString TetapanNotis::problem() const
{
    if (!selepasFrom(TextSelepas->text()))
        return u"Nilai \"Notis peringatan selepas (hari)\" mesti nombor bulat dari %1 hingga %2."_s
            .arg(kSelepasMin)
            .arg(kSelepasMax);
    if (!tempohFrom(TextTempoh->text()))
        return u"Nilai \"Tempoh bayar (hari)\" mesti nombor bulat dari %1 hingga %2."_s
            .arg(kTempohMin)
            .arg(kTempohMax);
    QString why;
    if (!minimumFrom(TextMinimum->text(), &why))
        return why;
    return {};
}

// Compares texts, not values, so a number typed in another form counts as a change. Only the name
// is trimmed first, so blanks around it do not count.
bool TetapanNotis::changed() const
{
    return TextSelepas->text() != m_selepas || TextTempoh->text() != m_tempoh ||
           TextMinimum->text() != m_minimum || TextPegawaiNotis->text().trimmed() != m_pegawai;
}

bool TetapanNotis::store(store::Connection& conn, QString* error)
{
    // With nothing changed the connection is not touched.
    if (!changed())
        return true;
    // Stored as what they are: whole numbers, an amount in the money format, the name trimmed.
    const QString selepas = QString::number(*selepasFrom(TextSelepas->text()));
    const QString tempoh = QString::number(*tempohFrom(TextTempoh->text()));
    const QString minimum = money::text(*minimumFrom(TextMinimum->text()));
    const QString pegawai = TextPegawaiNotis->text().trimmed();
    const bool ok = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            // The first setting that fails stops the rest and makes the whole write fail.
            return store::settings::setValue(db, kSelepas, selepas, kSelepasAsal, err) &&
                   store::settings::setValue(db, kTempoh, tempoh, kTempohAsal, err) &&
                   store::settings::setValue(db, kMinimum, minimum, kMinimumAsal, err) &&
                   store::settings::setValue(db, kPegawai, pegawai, {}, err);
        },
        error);
    // Boxes and kept texts stay as they were, so changed() still holds and the clerk can try
    // again.
    if (!ok)
        return false;
    // The boxes take the form that was stored, which may differ from what was typed.
    for (auto [box, text, kept] :
         {std::tuple{TextSelepas, selepas, &m_selepas}, std::tuple{TextTempoh, tempoh, &m_tempoh},
          std::tuple{TextMinimum, minimum, &m_minimum},
          std::tuple{TextPegawaiNotis, pegawai, &m_pegawai}}) {
        box->setText(text);
        *kept = text;
    }
    return true;
}

} // namespace kelumbar::arrears

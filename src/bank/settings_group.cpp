#include "settings_group.h"

#include "bill_block.h"
#include "emv.h"
#include "posting.h"
#include "store/operations/settings.h"
#include "ui/controls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace kelumbar::bank {

namespace {

QLineEdit* box(const QString& name, const QString& accessible)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    return e;
}

bool place(const QString& text)
{
    bool ok = false;
    // toInt clears ok for empty text, fractions and numbers beyond an int, so the range test
    // counts only for a real whole number. Both limits are themselves allowed.
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= kBlokMin && n <= kBlokMax;
}

} // namespace

SettingsGroup::SettingsGroup(QWidget* parent) : QGroupBox(u"Bayaran Bank"_s, parent)
{
    setObjectName(u"Frame9"_s);
    setStyleSheet(u"QGroupBox#Frame9::title { color: rgb(0,96,128); }"_s);
    Text21 = box(u"Text21"_s, u"Kod Biller JomPAY"_s);
    Text22 = box(u"Text22"_s, u"Kod QR DuitNow"_s);
    Text22->setMinimumWidth(360);
    Text22->setToolTip(u"Teks kod QR DuitNow statik yang dikeluarkan oleh bank majlis."_s);
    Check21 = new QCheckBox(u"Sertakan amaun dan rujukan dalam QR"_s);
    Check21->setObjectName(u"Check21"_s);
    Check21->setAccessibleName(Check21->text());
    Text23 = box(u"Text23"_s, u"Kiri (twip)"_s);
    Text24 = box(u"Text24"_s, u"Atas (twip)"_s);
    for (QLineEdit* e : {Text23, Text24})
        e->setToolTip(
            u"Kedudukan blok JomPAY dan kod QR pada borang bil, dari kedudukan cetakan bil."_s);
    Text25 = box(u"Text25"_s, u"Pegawai Penerima Bank"_s);
    // The widgets were made without a parent. Adding them to the layout of this group makes the
    // group their owner, which deletes them with itself.
    auto* g = new QGridLayout(this);
    g->addWidget(ui::label(u"Label21"_s, u"Kod Biller JomPAY"_s), 0, 0);
    g->addWidget(Text21, 0, 1);
    g->addWidget(ui::label(u"Label22"_s, u"Kod QR DuitNow"_s), 1, 0);
    g->addWidget(Text22, 1, 1, 1, 3);
    g->addWidget(Check21, 2, 0, 1, 4);
    g->addWidget(ui::label(u"Label23"_s, u"Kiri (twip)"_s), 3, 0);
    g->addWidget(Text23, 3, 1);
    g->addWidget(ui::label(u"Label24"_s, u"Atas (twip)"_s), 3, 2);
    g->addWidget(Text24, 3, 3);
    g->addWidget(ui::label(u"Label25"_s, u"Pegawai Penerima Bank"_s), 4, 0);
    g->addWidget(Text25, 4, 1);
}

void SettingsGroup::load(const QSqlDatabase& db)
{
    // The values must stand in the order in which Values declares its members: all are strings, so
    // a swapped pair would still compile. A stored flag other than "1" is read as "0", the two
    // values typed() can give, so an odd stored value does not look like a change by the clerk.
    m_stored = Values{store::settings::value(db, kBiller),
                      store::settings::value(db, kKodQr),
                      store::settings::value(db, kQrDinamik, u"0"_s) == u"1" ? u"1"_s : u"0"_s,
                      store::settings::value(db, kBlokKiri, kBlokKiriAsal),
                      store::settings::value(db, kBlokAtas, kBlokAtasAsal),
                      store::settings::value(db, kPegawaiBank, kPegawaiBankAsal)};
    Text21->setText(m_stored.biller);
    Text22->setText(m_stored.kodQr);
    Check21->setChecked(m_stored.dinamik == u"1");
    Text23->setText(m_stored.kiri);
    Text24->setText(m_stored.atas);
    Text25->setText(m_stored.pegawai);
}

SettingsGroup::Values SettingsGroup::typed() const
{
    return Values{
        Text21->text().trimmed(), Text22->text().trimmed(), Check21->isChecked() ? u"1"_s : u"0"_s,
        Text23->text().trimmed(), Text24->text().trimmed(), Text25->text().trimmed()};
}

// Gives the first complaint in the order of the boxes. The biller code and the QR text may be left
// empty; the two positions and the officer may not.
QString SettingsGroup::problem() const
{
    const Values v = typed();
    // An empty code passes, since the loop then finds no character to refuse.
    bool digits = v.biller.size() <= 10;
    for (QChar c : v.biller)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        return u"\"Kod Biller JomPAY\" mesti nombor, paling banyak 10 digit."_s;
    if (!v.kodQr.isEmpty())
        if (const QString why = emv::refusal(v.kodQr); !why.isEmpty())
            return u"\"Kod QR DuitNow\" ditolak: %1."_s.arg(why);
    if (!place(v.kiri))
        return u"Nilai \"Kiri (twip)\" mesti nombor bulat dari %1 hingga %2."_s.arg(kBlokMin).arg(
            kBlokMax);
    if (!place(v.atas))
        return u"Nilai \"Atas (twip)\" mesti nombor bulat dari %1 hingga %2."_s.arg(kBlokMin).arg(
            kBlokMax);
    if (v.pegawai.isEmpty())
        return u"\"Pegawai Penerima Bank\" tidak boleh kosong."_s;
    return {};
}

// Compares text, not numbers: "0120" typed over a stored "120" counts as a change.
bool SettingsGroup::changed() const
{
    return !(typed() == m_stored);
}

// The chain stops at the first setting that fails, with the earlier ones already written, so the
// caller has to roll back its transaction on false. The positions rely on problem() having passed,
// because toInt gives 0 for text that is no number.
bool SettingsGroup::store(QSqlDatabase& db, QSqlError& err) const
{
    const Values v = typed();
    using store::settings::setValue;
    return setValue(db, kBiller, v.biller, {}, err) && setValue(db, kKodQr, v.kodQr, {}, err) &&
           setValue(db, kQrDinamik, v.dinamik, u"0"_s, err) &&
           setValue(db, kBlokKiri, QString::number(v.kiri.toInt()), kBlokKiriAsal, err) &&
           setValue(db, kBlokAtas, QString::number(v.atas.toInt()), kBlokAtasAsal, err) &&
           setValue(db, kPegawaiBank, v.pegawai, kPegawaiBankAsal, err);
}

void SettingsGroup::stored()
{
    // store() wrote the positions as numbers, so "0120" was kept as "120". The copy takes the same
    // form, and the boxes must follow it, or changed() would still report a difference.
    m_stored = typed();
    m_stored.kiri = QString::number(m_stored.kiri.toInt());
    m_stored.atas = QString::number(m_stored.atas.toInt());
    Text23->setText(m_stored.kiri);
    Text24->setText(m_stored.atas);
}

} // namespace kelumbar::bank

// No caption of any window is cut: every label, button, tick and frame title has at least the
// room that its text needs in its font.
#include "accounts/form6.h"
#include "app/form1.h"
#include "arrears/tunggakan.h"
#include "backup/form7.h"
#include "history/sejarah.h"
#include "readings/bacaan_blok.h"
#include "readings/tukar_meter.h"
#include "receipts/kutipan.h"
#include "reports/form2.h"
#include "settings/form4.h"
#include "store/operations/accounts.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

using Make = std::function<QWidget*(const ui::Context&)>;

// The room a caption needs in its widget's font and style, with nothing to spare.
QSize needed(QWidget* w)
{
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        // Without its text in the option: the least width the style gives every button with
        // a caption is no room that the caption needs.
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.features =
            b->autoDefault() ? QStyleOptionButton::AutoDefaultButton : QStyleOptionButton::None;
        const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
        return b->style()->sizeFromContents(QStyle::CT_PushButton, &opt, text, b);
    }
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->minimumSizeHint();
    return w->sizeHint();
}

// The window once loaded; nullptr when it could not load.
template <typename W> QWidget* loaded(W* w)
{
    // Takes ownership of the new window: one that fails to load is deleted here, and the nullptr
    // then fails the test at its first check instead of measuring a half-built window.
    if (w->load())
        return w;
    delete w;
    return nullptr;
}

// Gives an empty text for widgets of other kinds, which the test then skips. The button case
// covers ticks as well as push buttons, since both derive from QAbstractButton.
QString caption(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return {};
}

} // namespace

// Lets QTest keep a Make in a data column and fetch it again; without it addColumn and QFETCH do
// not compile for this type.
Q_DECLARE_METATYPE(Make)

class TestCaptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingIsCut_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QString>("shown"); // a caption the window shows then, if any
        QTest::newRow("Form1") << Make([](const ui::Context& c) {
            return loaded(new app::Form1(c, app::Menu{}));
        }) << u"Maklumat Bil Pengguna"_s;
        QTest::newRow("Form2") << Make([](const ui::Context& c) {
            return loaded(new reports::Form2(c));
        }) << u"Tambah Gerai Ke Laporan"_s;
        // The totals of a block of large amounts: each caption as wide as it gets.
        QTest::newRow("Form2, totals shown") << Make([](const ui::Context& c) {
            QWidget* w = loaded(new reports::Form2(c));
            if (auto* combo2 = w ? w->findChild<QComboBox*>(u"Combo2"_s) : nullptr) {
                combo2->setCurrentIndex(0);
                Q_EMIT combo2->activated(0);
            }
            return w;
        }) << u"Perlu Bayar : RM 8,888,888.88"_s;
        QTest::newRow("Form4") << Make([](const ui::Context& c) {
            return loaded(new settings::Form4(c));
        }) << u"Kedudukan cetakan"_s;
        QTest::newRow("Form6") << Make([](const ui::Context& c) {
            return loaded(new accounts::Form6(c));
        }) << u"Kira Semula"_s;
        QTest::newRow("Kutipan") << Make([](const ui::Context& c) {
            return loaded(new receipts::Kutipan(c));
        }) << u"Resit Dibatalkan"_s;
        QTest::newRow("Sejarah Akaun")
            << Make([](const ui::Context& c) { return loaded(new history::Sejarah(c, 1)); })
            << u"Cetak Semula Resit"_s;
        QTest::newRow("Umur Tunggakan")
            << Make([](const ui::Context& c) { return loaded(new arrears::Tunggakan(c)); })
            << u"Senarai Pemotongan"_s;
        QTest::newRow("Bacaan Meter Mengikut Gerai")
            << Make([](const ui::Context& c) { return loaded(new readings::BacaanBlok(c)); })
            << u"Belum dibaca sahaja"_s;
        QTest::newRow("Tukar Meter") << Make([](const ui::Context& c) -> QWidget* {
            // The window works on the store of the account screen it was opened from.
            auto* conn = new store::Connection(c.databasePath);
            conn->open(nullptr);
            auto* accounts = new store::Accounts(*conn);
            auto* w = new readings::TukarMeter(c, *accounts, *accounts->read(1));
            QObject::connect(w, &QObject::destroyed, [conn, accounts] {
                delete accounts;
                delete conn;
            });
            return w;
        }) << u"Bacaan Akhir Meter Lama"_s;
        QTest::newRow("Sandaran dan Pemulihan") << Make([](const ui::Context& c) {
            return loaded(new backup::Form7(c, backup::Hooks{}));
        }) << u"Pulih Dari Fail..."_s;
    }
    void nothingIsCut()
    {
        QFETCH(Make, make);
        QFETCH(QString, shown);
        TestDb db;
        db.addAccount(u"Pasar Besar"_s, u"Ali"_s);
        QMap<QString, QString> large;
        for (const QString& f :
             {u"Bil_semasa"_s, u"Tunggakan"_s, u"lain_lain"_s, u"Jumlah_perlu_bayar"_s, u"BTRM"_s})
            large[f] = u"8888888.88"_s;
        large[u"Gerai"_s] = u"Pasar Besar"_s;
        db.addAccount(large, u"bil_air_aktif"_s);
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> w(make(ui::Context{db.path(), &dialogs, {}}));
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QStringList cut, captions;
        for (QWidget* c : w->findChildren<QWidget*>()) {
            const QString text = caption(c);
            if (text.isEmpty())
                continue;
            captions << text;
            const QSize need = needed(c);
            if (c->width() < need.width() || c->height() < need.height())
                cut << u"%1 \"%2\": %3x%4, needs %5x%6"_s.arg(c->objectName(), text)
                           .arg(c->width())
                           .arg(c->height())
                           .arg(need.width())
                           .arg(need.height());
        }
        QVERIFY2(captions.contains(shown), qPrintable(captions.join(u"; "_s)));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; "_s)));
    }
};

QTEST_MAIN(TestCaptions)
#include "test_captions.moc"

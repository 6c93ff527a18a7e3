/*
 * Makes the functions behind the menu's buttons: each builds its window, and a window whose load()
 * fails is deleted and null returned instead. The account screen is the exception, a single shared
 * instance that both the menu and showAccount reach, so other windows can show an account on it.
 */
#include "windows.h"

#include "accounts/form6.h"
#include "arrears/tunggakan.h"
#include "backup/form7.h"
#include "readings/bacaan_blok.h"
#include "receipts/kutipan.h"
#include "reports/form2.h"
#include "settings/form4.h"

#include <QPointer>
#include <memory>

namespace kelumbar::app {

namespace {

template <typename W> std::function<QWidget*()> maker(const ui::Context& context)
{
    return [context]() -> QWidget* {
        auto* w = new W(context);
        if (!w->load()) {
            delete w;
            return nullptr;
        }
        return w;
    };
}

} // namespace

Menu windows(const ui::Context& given)
{
    // One account screen, whether the menu opens it or another window shows an account on it.
    auto screen = std::make_shared<QPointer<accounts::Form6>>();
    ui::Context context = given;
    const auto akaun = [screen, given]() -> accounts::Form6* {
        // The QPointer turns null when the screen is destroyed, and stays null after a failed
        // load, so the next request builds a new one.
        if (!*screen) {
            auto* w = new accounts::Form6(given);
            if (!w->load()) {
                delete w;
                return nullptr;
            }
            *screen = w;
        }
        return *screen;
    };
    // Must be set before the makers below: each captures its own copy of the context, and a later
    // change would not reach it.
    context.showAccount = [akaun](qint64 key) {
        accounts::Form6* w = akaun();
        if (!w)
            return;
        w->show();
        w->raise();
        w->activateWindow();
        w->showAccount(key);
    };
    Menu menu;
    menu.akaun = akaun;
    menu.laporan = maker<reports::Form2>(context);
    menu.tetapan = maker<settings::Form4>(context);
    menu.kutipan = maker<receipts::Kutipan>(context);
    menu.tunggakan = maker<arrears::Tunggakan>(context);
    menu.bacaan = maker<readings::BacaanBlok>(context);
    menu.sandaran = [context](const backup::Hooks& hooks) -> QWidget* {
        auto* w = new backup::Form7(context, hooks);
        if (!w->load()) {
            delete w;
            return nullptr;
        }
        return w;
    };
    return menu;
}

} // namespace kelumbar::app

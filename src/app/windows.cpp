#include "windows.h"

#include "accounts/form6.h"
#include "arrears/tunggakan.h"
#include "backup/form7.h"
#include "readings/bacaan_blok.h"
#include "receipts/kutipan.h"
#include "reports/form2.h"
#include "settings/form4.h"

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

Menu windows(const ui::Context& context)
{
    Menu menu;
    menu.akaun = maker<accounts::Form6>(context);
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

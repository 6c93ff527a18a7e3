#include "startup.h"

#include "store/database.h"
#include "store/password.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kelumbar::app {

namespace {

// Asks for the first password twice until both agree; no value when cancelled.
std::optional<QString> firstPassword(ui::Dialogs& dialogs)
{
    const QString title = u"Kata Laluan Pertama"_s;
    for (;;) {
        const auto first = dialogs.input(nullptr, title, u"Masukkan kata laluan untuk program ini:"_s, true);
        if (!first)
            return std::nullopt;
        if (first->isEmpty()) {
            dialogs.notice(nullptr, u"Mesej"_s, u"Kata laluan tidak boleh kosong."_s, ui::Icon::Exclamation);
            continue;
        }
        const auto again = dialogs.input(nullptr, title, u"Taip kata laluan itu sekali lagi:"_s, true);
        if (!again)
            return std::nullopt;
        if (*again == *first)
            return first;
        dialogs.notice(nullptr, u"Mesej"_s, u"Kedua-dua kata laluan tidak sama. Sila cuba lagi."_s,
                       ui::Icon::Exclamation);
    }
}

} // namespace

Start prepareDatabase(const QString& path, ui::Dialogs& dialogs)
{
    if (!QFileInfo::exists(path)) {
        const int pick = dialogs.choice(
            nullptr, u"Kelumbar"_s,
            u"Pangkalan data belum ada:\r\n%1\r\n\r\nCipta pangkalan data baharu?"_s.arg(path),
            {u"Cipta Baharu"_s, u"Batal"_s});
        if (pick != 0)
            return Start::Cancelled;
        const auto typed = firstPassword(dialogs);
        if (!typed)
            return Start::Cancelled;
        QString error;
        const QString hashed = store::hashPassword(*typed);
        if (hashed.isEmpty() || !store::createDatabase(path, hashed, &error)) {
            dialogs.notice(nullptr, u"Mesej"_s,
                           error.isEmpty() ? u"Kata laluan tidak dapat disulitkan."_s : error,
                           ui::Icon::Critical);
            return Start::Failed;
        }
        return Start::Ready;
    }
    const QString problem = store::checkDatabase(path);
    if (!problem.isEmpty()) {
        dialogs.notice(nullptr, u"Mesej"_s, problem + u"\r\nProgram akan ditutup."_s, ui::Icon::Critical);
        return Start::Failed;
    }
    return Start::Ready;
}

} // namespace kelumbar::app

/*
 * Answers dialogs from a queue, so nothing waits for a user. Each method first appends what it was
 * given to `shown`, then takes one answer through next() and turns it into its own return type;
 * notice() alone takes none. An answer of the wrong type is used up and counts as No or Cancel.
 */
#include "scripted_dialogs.h"

using namespace Qt::StringLiterals;
using kelumbar::ui::Icon;

QVariant ScriptedDialogs::next()
{
    // Comes before the look at the queue, so a handler can still queue the answer to this very
    // dialog. It is given shown.last(), so callers must append first.
    if (onShow)
        onShow(shown.last());
    if (m_answers.isEmpty()) {
        ++unanswered;
        return {};
    }
    return m_answers.dequeue();
}

bool ScriptedDialogs::question(QWidget*, const QString& title, const QString& text, kelumbar::ui::Asking how)
{
    shown.append({Kind::Question, title, text, how.icon, {u"Ya"_s, u"Tidak"_s}, false, how.defaultNo ? 1 : 0});
    const QVariant a = next();
    // The type is checked because QVariant converts freely: pick(1) would otherwise read as Yes.
    return a.typeId() == QMetaType::Bool && a.toBool();
}

void ScriptedDialogs::notice(QWidget*, const QString& title, const QString& text, Icon icon)
{
    shown.append({Kind::Notice, title, text, icon, {u"OK"_s}});
    if (onShow)
        onShow(shown.last());
}

std::optional<QString> ScriptedDialogs::input(QWidget*, const QString& title, const QString& prompt,
                                              bool secret)
{
    shown.append({Kind::Input, title, prompt, Icon::None, {u"OK"_s, u"Batal"_s}, secret});
    const QVariant a = next();
    // An empty text typed is still an answer and returns an empty string; cancel() returns no
    // value.
    if (a.typeId() != QMetaType::QString)
        return std::nullopt;
    return a.toString();
}

int ScriptedDialogs::choice(QWidget*, const QString& title, const QString& text, const QStringList& buttons)
{
    shown.append({Kind::Choice, title, text, Icon::Question, buttons});
    const QVariant a = next();
    return a.typeId() == QMetaType::Int ? a.toInt() : -1;
}

QString ScriptedDialogs::openFile(QWidget*, const QString& title, const QString& filter)
{
    shown.append({Kind::OpenFile, title, filter, Icon::None, {u"Buka"_s, u"Batal"_s}});
    const QVariant a = next();
    return a.typeId() == QMetaType::QString ? a.toString() : QString();
}

std::optional<QString> ScriptedDialogs::item(QWidget*, const QString& title, const QString& prompt,
                                             const QStringList& items)
{
    shown.append({Kind::Item, title, prompt, Icon::None, items});
    const QVariant a = next();
    // A text that is not among the items counts as Cancel.
    if (a.typeId() != QMetaType::QString || !items.contains(a.toString()))
        return std::nullopt;
    return a.toString();
}

QString ScriptedDialogs::saveFile(QWidget*, const QString& title, const QString& filter, const QString& suggestedName)
{
    shown.append({Kind::SaveFile, title, suggestedName, Icon::None, {u"Simpan"_s, filter}});
    const QVariant a = next();
    return a.typeId() == QMetaType::QString ? a.toString() : QString();
}

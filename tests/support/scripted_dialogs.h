#pragma once

#include "ui/dialogs.h"

#include <QList>
#include <QQueue>
#include <QVariant>

// Dialogs answered from a script; every dialog shown is recorded.
class ScriptedDialogs : public kelumbar::ui::Dialogs
{
public:
    enum class Kind { Question, Notice, Input, Choice, OpenFile, Item, SaveFile };
    struct Shown
    {
        Kind kind;
        QString title;
        QString text;
        kelumbar::ui::Icon icon;
        QStringList buttons;
        bool secret = false;
        int defaultButton = 0; // the button Enter presses
    };

    // Queue answers, in the order the dialogs will come.
    ScriptedDialogs& yes() { return push(true); }
    ScriptedDialogs& no() { return push(false); }
    ScriptedDialogs& type(const QString& text) { return push(text); }
    ScriptedDialogs& cancel() { return push(QVariant()); }
    ScriptedDialogs& pick(int index) { return push(index); }
    ScriptedDialogs& file(const QString& path) { return push(path); }
    // Called for each dialog while it is open (before it is answered).
    std::function<void(const Shown&)> onShow;

    bool question(QWidget*, const QString& title, const QString& text, kelumbar::ui::Asking how) override;
    void notice(QWidget*, const QString& title, const QString& text, kelumbar::ui::Icon icon) override;
    std::optional<QString> input(QWidget*, const QString& title, const QString& prompt, bool secret) override;
    int choice(QWidget*, const QString& title, const QString& text, const QStringList& buttons) override;
    QString openFile(QWidget*, const QString& title, const QString& filter) override;
    // Answered by type(text): the item of that text.
    std::optional<QString> item(QWidget*, const QString& title, const QString& prompt,
                                const QStringList& items) override;
    // Answered by file(path). Recorded with the suggested name as its text and the buttons
    // "Simpan" and the filter.
    QString saveFile(QWidget*, const QString& title, const QString& filter, const QString& suggestedName) override;

    QList<Shown> shown;
    // Dialogs that came with no answer queued (answered No / Cancel), and answers left over.
    int unanswered = 0;
    qsizetype pending() const { return m_answers.size(); }
    // The last dialog shown, and its text; empty when none.
    Shown last() const { return shown.isEmpty() ? Shown{} : shown.last(); }
    void clear()
    {
        shown.clear();
        m_answers.clear();
        unanswered = 0;
    }

private:
    ScriptedDialogs& push(const QVariant& v)
    {
        m_answers.enqueue(v);
        return *this;
    }
    QVariant next();
    QQueue<QVariant> m_answers;
};

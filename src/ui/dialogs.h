#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kelumbar::ui {

enum class Icon { None, Information, Exclamation, Question, Critical };

// How a question is put: its icon, and whether Enter answers "Tidak" (before a deletion).
struct Asking
{
    Icon icon = Icon::None;
    bool defaultNo = false;
};

// Every modal question, notice and input box of the program goes through this, so that
// tests can answer them from a script. The real one opens message boxes with Malay buttons.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // "Ya" / "Tidak", no icon unless asked. True on "Ya".
    virtual bool question(QWidget* parent, const QString& title, const QString& text,
                          Asking how = {}) = 0;
    // One "OK" button.
    virtual void notice(QWidget* parent, const QString& title, const QString& text, Icon icon) = 0;
    // "OK" / "Batal"; no value on "Batal". A secret input shows "*" for each character.
    virtual std::optional<QString> input(QWidget* parent, const QString& title,
                                         const QString& prompt, bool secret = false) = 0;
    // Buttons of its own; the index of the one pressed, -1 when the box is closed.
    virtual int choice(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& buttons) = 0;
    // A file to open; empty when cancelled.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& filter) = 0;
    // One of the items, picked from a list; no value on "Batal".
    virtual std::optional<QString> item(QWidget* parent, const QString& title, const QString& prompt,
                                        const QStringList& items) = 0;
    // A file to write, the suggested name offered first; empty when cancelled.
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                             const QString& suggestedName) = 0;
};

// The real dialogs: QMessageBox, QInputDialog and QFileDialog with Malay texts.
class MessageBoxDialogs : public Dialogs
{
public:
    bool question(QWidget* parent, const QString& title, const QString& text, Asking how) override;
    void notice(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
    std::optional<QString> input(QWidget* parent, const QString& title, const QString& prompt,
                                 bool secret) override;
    int choice(QWidget* parent, const QString& title, const QString& text,
               const QStringList& buttons) override;
    QString openFile(QWidget* parent, const QString& title, const QString& filter) override;
    std::optional<QString> item(QWidget* parent, const QString& title, const QString& prompt,
                                const QStringList& items) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                     const QString& suggestedName) override;
};

} // namespace kelumbar::ui

#include "dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace kelumbar::ui {

namespace {

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

bool MessageBoxDialogs::question(QWidget* parent, const QString& title, const QString& text, Asking how)
{
    QMessageBox box(toQt(how.icon), title, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(u"Ya"_s, QMessageBox::YesRole);
    QPushButton* no = box.addButton(u"Tidak"_s, QMessageBox::NoRole);
    box.setDefaultButton(how.defaultNo ? no : yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void MessageBoxDialogs::notice(QWidget* parent, const QString& title, const QString& text, Icon icon)
{
    QMessageBox box(toQt(icon), title, text, QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(u"OK"_s, QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

std::optional<QString> MessageBoxDialogs::input(QWidget* parent, const QString& title,
                                                const QString& prompt, bool secret)
{
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    box.setOkButtonText(u"OK"_s);
    box.setCancelButtonText(u"Batal"_s);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

int MessageBoxDialogs::choice(QWidget* parent, const QString& title, const QString& text,
                              const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> made;
    for (const QString& b : buttons)
        made << box.addButton(b, QMessageBox::AcceptRole);
    box.exec();
    return int(made.indexOf(box.clickedButton()));
}

QString MessageBoxDialogs::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    QFileDialog box(parent, title, QString(), filter);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setLabelText(QFileDialog::Accept, u"Buka"_s);
    box.setLabelText(QFileDialog::Reject, u"Batal"_s);
    box.setLabelText(QFileDialog::LookIn, u"Cari dalam:"_s);
    box.setLabelText(QFileDialog::FileName, u"Nama fail:"_s);
    box.setLabelText(QFileDialog::FileType, u"Jenis fail:"_s);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return {};
    return box.selectedFiles().first();
}

std::optional<QString> MessageBoxDialogs::item(QWidget* parent, const QString& title, const QString& prompt,
                                                const QStringList& items)
{
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setComboBoxItems(items);
    box.setComboBoxEditable(false);
    box.setOkButtonText(u"OK"_s);
    box.setCancelButtonText(u"Batal"_s);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString MessageBoxDialogs::saveFile(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& suggestedName)
{
    QFileDialog box(parent, title, QDir::home().filePath(suggestedName), filter);
    box.setFileMode(QFileDialog::AnyFile);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setDefaultSuffix(QFileInfo(suggestedName).suffix());
    box.setLabelText(QFileDialog::Accept, u"Simpan"_s);
    box.setLabelText(QFileDialog::Reject, u"Batal"_s);
    box.setLabelText(QFileDialog::LookIn, u"Simpan dalam:"_s);
    box.setLabelText(QFileDialog::FileName, u"Nama fail:"_s);
    box.setLabelText(QFileDialog::FileType, u"Jenis fail:"_s);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return {};
    return box.selectedFiles().first();
}

} // namespace kelumbar::ui

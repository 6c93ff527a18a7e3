/*
 * Shows the program's questions, notices, inputs and file choosers as modal Qt boxes with Malay
 * captions. Each method builds its box on the stack, runs it with exec() and turns the way it
 * ended into a plain result: false, an empty optional or an empty string stands for a cancelled
 * box. The file choosers first call malayTexts(), which installs a translator for Qt's own texts,
 * then set their modes, and then call malay() for the labels. That order matters, because the
 * translator must be there when the dialog is built and malay() reads the file mode.
 */
#include "dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace kelumbar::ui {

namespace {

// There is no default case, so a compiler that checks enum switches can point out an icon added
// later; None, and a value outside the enum, give no icon.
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

// True only when "Ya" itself was pressed; Esc and the close box count as "Tidak".
bool MessageBoxDialogs::question(QWidget* parent, const QString& title, const QString& text,
                                 Asking how)
{
    // NoButton keeps Qt's standard buttons out, so that the box has just the two captions added
    // below.
    QMessageBox box(toQt(how.icon), title, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(u"Ya"_s, QMessageBox::YesRole);
    QPushButton* no = box.addButton(u"Tidak"_s, QMessageBox::NoRole);
    // The default button is the one Enter presses, so a caller asking about something that cannot
    // be undone should set defaultNo.
    box.setDefaultButton(how.defaultNo ? no : yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void MessageBoxDialogs::notice(QWidget* parent, const QString& title, const QString& text,
                               Icon icon)
{
    QMessageBox box(toQt(icon), title, text, QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(u"OK"_s, QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // With the only button as the escape button, Esc and the close box end the notice just as OK
    // does.
    box.setEscapeButton(ok);
    box.exec();
}

// Keeps a cancelled box apart from an empty answer: "Batal" gives nullopt, while OK on an empty
// box gives an empty string. Callers must test the optional before its text.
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

// Gives the position of the pressed button in `buttons`: with three captions, the last one gives
// 2. When the clicked button is not among those made here the result is -1, so a caller should not
// use it as an index unchecked.
int MessageBoxDialogs::choice(QWidget* parent, const QString& title, const QString& text,
                              const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> made;
    // All have the same role, so with two or more Qt finds no escape button by itself and Esc does
    // nothing: the operator has to pick one. A single button does become the escape button.
    for (const QString& b : buttons)
        made << box.addButton(b, QMessageBox::AcceptRole);
    box.exec();
    return int(made.indexOf(box.clickedButton()));
}

namespace {

// Qt's own texts of its file dialog and of what it shows, in Malay: the buttons, tips, menus,
// headings, kinds of file and the questions it asks itself. Texts of other parts of Qt stay.
class MalayFileDialogTexts : public QTranslator
{
public:
    explicit MalayFileDialogTexts(QObject* parent) : QTranslator(parent) {}
    // No translation file is loaded, so the base class would report this translator as empty;
    // installTranslator() must see it as one that has texts.
    bool isEmpty() const override { return false; }
    // Looks up the context and the source text together and ignores the disambiguation and the
    // plural number. A null string means "not mine": Qt then asks the next translator and in the
    // end shows the source text.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // Built once, at the first lookup, and shared by every later one. The values point at
        // string literals, which live as long as the program.
        static const QHash<QByteArray, const char16_t*> texts = [] {
            QHash<QByteArray, const char16_t*> t;
            const auto add = [&t](const char* c, const char* english, const char16_t* malay) {
                // The separator joins context and text into one key, so that the same English word
                // can have an entry in several contexts, as "Open" has under QFileDialog and
                // QPlatformTheme.
                t.insert(QByteArray(c) + '\x1f' + english, malay);
            };
            // The English must match Qt's source text exactly, with its ampersands, line breaks
            // and spaces ("Show " ends in one); an entry that differs is not found and the text
            // stays untranslated.
            const char* fd = "QFileDialog";
            add(fd, "&Choose", u"&Pilih");
            add(fd, "&Delete", u"&Padam");
            add(fd, "&New Folder", u"Folder &Baharu");
            add(fd, "&Open", u"&Buka");
            add(fd, "&Rename", u"&Namakan Semula");
            add(fd, "&Save", u"&Simpan");
            add(fd, "All Files (*)", u"Semua Fail (*)");
            add(fd, "Back", u"Kembali");
            add(fd, "Change to detail view mode", u"Tukar ke paparan terperinci");
            add(fd, "Change to list view mode", u"Tukar ke paparan senarai");
            add(fd, "Create New Folder", u"Cipta Folder Baharu");
            add(fd, "Create a New Folder", u"Cipta folder baharu");
            add(fd, "Detail View", u"Paparan Terperinci");
            add(fd, "Directories", u"Folder");
            add(fd, "Directory:", u"Folder:");
            add(fd, "File &name:", u"&Nama fail:");
            add(fd, "File", u"Fail");
            add(fd, "Files of type:", u"Jenis fail:");
            add(fd, "Files", u"Fail");
            add(fd, "Forward", u"Ke Hadapan");
            add(fd, "Go back", u"Kembali");
            add(fd, "Go forward", u"Ke hadapan");
            add(fd, "Go to the parent directory", u"Ke folder induk");
            add(fd, "List View", u"Paparan Senarai");
            add(fd, "List of places and bookmarks", u"Senarai tempat dan penanda");
            add(fd, "Look in:", u"Cari dalam:");
            add(fd, "New Folder", u"Folder Baharu");
            add(fd, "Open", u"Buka");
            add(fd, "Parent Directory", u"Folder Induk");
            add(fd, "Recent Places", u"Tempat Terkini");
            add(fd, "Save As", u"Simpan Sebagai");
            add(fd, "Show ", u"Tunjukkan ");
            add(fd, "Show &hidden files", u"Tunjukkan fail &tersembunyi");
            add(fd, "Sidebar", u"Tempat");
            add(fd, "Delete", u"Padam");
            // Qt fills in %1 after the translation, so each Malay text must keep the placeholder
            // or the name is lost from the message.
            add(fd, "Are you sure you want to delete '%1'?", u"Anda pasti untuk padam '%1'?");
            add(fd, "'%1' is write protected.\nDo you want to delete it anyway?",
                u"'%1' dilindungi daripada ditulis.\nPadam juga?");
            add(fd, "Could not delete directory.", u"Folder tidak dapat dipadam.");
            add(fd, "%1\nFile not found.\nPlease verify the correct file name was given.",
                u"%1\nFail tidak dijumpai.\nSila pastikan nama fail yang diberi betul.");
            add(fd, "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
                u"%1\nFolder tidak dijumpai.\nSila pastikan nama folder yang diberi betul.");
            add(fd, "%1 already exists.\nDo you want to replace it?",
                u"%1 sudah wujud.\nGantikan fail itu?");
            const char* fs = "QFileSystemModel";
            add(fs, "Computer", u"Komputer");
            add(fs, "My Computer", u"Komputer");
            add(fs, "Name", u"Nama");
            add(fs, "Size", u"Saiz");
            add(fs, "Type", u"Jenis");
            add(fs, "Kind", u"Jenis");
            add(fs, "Date Modified", u"Tarikh Diubah");
            add(fs, "Invalid filename", u"Nama fail tidak sah");
            add(fs,
                "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with fewer "
                "characters or no punctuation marks.",
                u"<b>Nama \"%1\" tidak boleh digunakan.</b><p>Cuba nama lain, lebih pendek atau "
                u"tanpa tanda baca.");
            const char* ip = "QAbstractFileIconProvider";
            add(ip, "Drive", u"Pemacu");
            add(ip, "Folder", u"Folder");
            add(ip, "File", u"Fail");
            add(ip, "%1 File", u"Fail %1");
            add(ip, "Shortcut", u"Pintasan");
            // Qt takes the captions of its standard buttons from this context, so once the
            // translator is installed they also apply to standard buttons outside the file dialog.
            const char* pt = "QPlatformTheme";
            add(pt, "Cancel", u"Batal");
            add(pt, "OK", u"OK");
            add(pt, "Open", u"Buka");
            add(pt, "Save", u"Simpan");
            add(pt, "Yes", u"Ya");
            add(pt, "No", u"Tidak");
            add(pt, "&Yes", u"&Ya");
            add(pt, "&No", u"&Tidak");
            return t;
        }();
        // A QByteArray made from a null pointer is empty and would give a key without its context
        // or text; such a call gets the null string at once.
        if (!context || !sourceText)
            return {};
        const auto at = texts.constFind(QByteArray(context) + '\x1f' + sourceText);
        return at == texts.cend() ? QString() : QString::fromUtf16(*at);
    }
};

// The Malay texts in place before a file dialog is made: it takes its texts as it is made. The
// application owns them, once.
void malayTexts()
{
    // The guarded pointer turns null when the application deletes the translator, so a later
    // application object in the same process gets a new one instead of a dangling pointer.
    static QPointer<QTranslator> texts;
    if (texts || !QCoreApplication::instance())
        return;
    texts = new MalayFileDialogTexts(QCoreApplication::instance());
    QCoreApplication::installTranslator(texts);
}

// The platform's own chooser is used only where it speaks Malay; elsewhere Qt's own, in Malay.
void malay(QFileDialog& box, const QString& accept)
{
    if (QLocale::system().language() != QLocale::Malay)
        box.setOption(QFileDialog::DontUseNativeDialog);
    box.setLabelText(QFileDialog::LookIn, u"Cari dalam:"_s);
    box.setLabelText(QFileDialog::FileName,
                     box.fileMode() == QFileDialog::Directory ? u"Folder:"_s : u"Nama fail:"_s);
    box.setLabelText(QFileDialog::FileType, u"Jenis fail:"_s);
    box.setLabelText(QFileDialog::Accept, accept);
    box.setLabelText(QFileDialog::Reject, u"Batal"_s);
}

} // namespace

// Gives the chosen path, or an empty string when the operator cancels. The mode accepts a single
// file that already exists.
QString MessageBoxDialogs::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    malayTexts();
    QFileDialog box(parent, title, QString(), filter);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    malay(box, u"Buka"_s);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return {};
    return box.selectedFiles().first();
}

std::optional<QString> MessageBoxDialogs::item(QWidget* parent, const QString& title,
                                               const QString& prompt, const QStringList& items)
{
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setComboBoxItems(items);
    // Not editable, so that the answer is picked from the list and cannot be a text typed by hand.
    box.setComboBoxEditable(false);
    box.setOkButtonText(u"OK"_s);
    box.setCancelButtonText(u"Batal"_s);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

// Gives a path that either did not exist when it was chosen or that the operator agreed to
// replace; empty when cancelled. It writes nothing itself, so the caller creates the file.
QString MessageBoxDialogs::saveFile(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& suggestedName)
{
    QString folder;
    // A bare name such as "bil.pdf" starts in the documents folder, or in the home folder when
    // that is not there. An absolute name leaves `folder` empty, because selectFile() below takes
    // the folder from the name.
    if (QFileInfo(suggestedName).isRelative()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    malayTexts();
    QFileDialog box(parent, title, folder, filter);
    box.setFileMode(QFileDialog::AnyFile);
    box.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own question about an existing file is not in Malay: this one asks instead.
    box.setOption(QFileDialog::DontConfirmOverwrite);
    // Added to a name typed without a suffix: with "bil.pdf" suggested, typing "mac" gives
    // "mac.pdf".
    box.setDefaultSuffix(QFileInfo(suggestedName).suffix());
    // Of a filter of several formats, the one picked gives a name typed without one its suffix.
    QObject::connect(&box, &QFileDialog::filterSelected, &box, [&box](const QString& picked) {
        // Takes the first suffix of the picked filter: "Jadual (*.csv *.txt)" gives "csv". A
        // filter such as "(*)" does not match and leaves the suffix as it was.
        static const QRegularExpression pattern(u"\\*\\.(\\w+)"_s);
        if (const auto m = pattern.match(picked); m.hasMatch())
            box.setDefaultSuffix(m.captured(1));
    });
    malay(box, u"Simpan"_s);
    box.selectFile(suggestedName);
    // Refusing to replace a file goes round again with the same dialog object, so the operator can
    // choose another name; only a free name, an agreed replacement or a cancel ends the loop.
    for (;;) {
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
            return {};
        const QString file = box.selectedFiles().first();
        // The question is asked only when the file exists, and "Tidak" is its default, so pressing
        // Enter by habit does not agree to overwrite.
        if (!QFileInfo::exists(file) ||
            question(parent, title,
                     u"Fail \"%1\" sudah wujud. Gantikan fail itu?"_s.arg(
                         QDir::toNativeSeparators(file)),
                     {Icon::Exclamation, /*defaultNo=*/true}))
            return file;
    }
}

// Works as openFile() does, but for a folder: the chosen path, or an empty string when cancelled.
QString MessageBoxDialogs::chooseFolder(QWidget* parent, const QString& title)
{
    malayTexts();
    QFileDialog box(parent, title);
    box.setFileMode(QFileDialog::Directory);
    // Files are left out of the view, since only a folder can be the answer.
    box.setOption(QFileDialog::ShowDirsOnly);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    malay(box, u"Pilih"_s);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return {};
    return box.selectedFiles().first();
}

} // namespace kelumbar::ui

// Drives the real windows on a demonstration database and saves a picture of each, with
// the bill, the test page and the summary report printed to PDF. Run under Xvfb by
// packaging/screenshots.sh.
#include "demo_database.h"

#include "accounts/form6.h"
#include "app/form1.h"
#include "app/windows.h"
#include "printing/qt_surface.h"
#include "reports/form2.h"
#include "settings/form4.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

// Failures are noted and the run goes on, so that one run tells of as many as it can; main turns
// the flag into the exit code.
bool g_failed = false;

void say(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

void fail(const QString& text)
{
    say(u"GAGAL: "_s + text);
    g_failed = true;
}

// Answers every question with "Ya" and every input from its queue; notices are written out.
class AnsweringDialogs : public ui::Dialogs
{
public:
    // Taken from the front, one for each input box. main puts nothing in, so an input box that
    // opens counts as a failure.
    QStringList inputs;

    bool question(QWidget*, const QString& title, const QString& text, ui::Asking) override
    {
        say(u"  soalan \"%1\": %2 -> Ya"_s.arg(title, text));
        return true;
    }
    void notice(QWidget*, const QString& title, const QString& text, ui::Icon icon) override
    {
        say(u"  mesej \"%1\": %2"_s.arg(title, text));
        // A warning or an error from the program means that a step did not go as planned; other
        // notices are just written out.
        if (icon == ui::Icon::Critical || icon == ui::Icon::Exclamation)
            fail(text);
    }
    std::optional<QString> input(QWidget*, const QString& title, const QString&, bool) override
    {
        if (inputs.isEmpty()) {
            fail(u"no answer for the input box \"%1\""_s.arg(title));
            return std::nullopt;
        }
        return inputs.takeFirst();
    }
    int choice(QWidget*, const QString& title, const QString&, const QStringList&) override
    {
        // No step of this run expects a choice, so one that appears fails the run and is answered
        // with -1.
        fail(u"unexpected choice \"%1\""_s.arg(title));
        return -1;
    }
    QString openFile(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> item(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return std::nullopt;
    }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// Lets the windows paint and react for a while.
void settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    // Runs for the full time even when no event is waiting, so that timers and late repaints get
    // their turn; the short sleep keeps the loop from taking a whole processor.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

template <typename W> W* topLevel()
{
    // A window may take a moment to appear: 50 tries with 100 ms between them wait about five
    // seconds, then null is returned for the caller to report. Hidden windows do not count.
    for (int tries = 0; tries < 50; ++tries) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<W*>(w); found && found->isVisible())
                return found;
        settle(100);
    }
    return nullptr;
}

template <typename T> T* child(QWidget* window, const QString& name)
{
    // Looks by object name and type together, so a control of another type under that name is not
    // found. A null window is reported in the same way, and callers must be ready for null.
    T* found = window ? window->findChild<T*>(name) : nullptr;
    if (!found)
        fail(u"no control %1"_s.arg(name));
    return found;
}

void press(QWidget* window, const QString& name)
{
    if (auto* button = child<QPushButton>(window, name)) {
        // click() does nothing on a disabled button, so without this check the step would be
        // skipped in silence.
        if (!button->isEnabled())
            fail(u"%1 is disabled"_s.arg(name));
        // Runs the button's handler before returning, including the questions it asks, which
        // AnsweringDialogs answers at once.
        button->click();
    }
    settle();
}

void type(QWidget* window, const QString& name, const QString& text)
{
    // setText replaces the whole content and works on a disabled box too, so the entry must
    // already be open for the text to count.
    if (auto* box = child<QLineEdit>(window, name))
        box->setText(text);
}

void picture(QWidget* window, const QString& folder, const QString& name)
{
    if (!window) {
        fail(u"no window for %1"_s.arg(name));
        return;
    }
    window->raise();
    window->activateWindow();
    // Time for the activation to take effect and repaint, as the picture shows the window as it is
    // at that moment.
    settle(500);
    const QString file = folder + u'/' + name + u".png"_s;
    if (!window->grab().save(file))
        fail(u"cannot write %1"_s.arg(file));
    else
        say(u"gambar %1"_s.arg(file));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"kelumbar"_s);
    QApplication::setApplicationDisplayName(u"Kelumbar"_s);
    QApplication::setWindowIcon(QIcon(u":/kelumbar/logo.svg"_s));
    QApplication::setCursorFlashTime(0); // a steady text cursor: the same pictures every run
    if (argc != 2) {
        say(u"usage: kelumbar_screenshots <folder>"_s);
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);

    // Holds the database and is deleted with its content when main returns; the pictures and PDFs
    // go to the output folder instead.
    QTemporaryDir data;
    const QString path = data.filePath(u"bil air.db"_s);
    QString error;
    if (!data.isValid() || !demo::makeDemoDatabase(path, &error)) {
        say(u"GAGAL: pangkalan data demo: "_s + error);
        return 1;
    }

    // The context keeps a pointer to this object, so it must outlive the windows.
    AnsweringDialogs dialogs;
    // Every printout goes to a PDF named after its kind: cetak-bil.pdf, cetak-laporan.pdf...
    const ui::PrinterFactory printers = [&](const QString& what) -> std::unique_ptr<printing::Surface> {
        return std::make_unique<printing::QtSurface>(what, data.path(), out + u"/cetak-"_s + what + u".pdf"_s);
    };
    const ui::Context context{path, &dialogs, printers};

    // The login window with the password typed, then the menu unlocked.
    auto* form1 = new app::Form1(context, app::windows(context));
    if (!form1->load())
        return 1;
    form1->show();
    settle(800);
    type(form1, u"Text1"_s, demo::kPassword);
    picture(form1, out, u"form1-login"_s);
    press(form1, u"Command1"_s);
    picture(form1, out, u"form1-menu"_s);

    // The account screen on a stall of MEDAN SELERA with a new reading just taken, and its bill.
    press(form1, u"Command3"_s);
    auto* form6 = topLevel<accounts::Form6>();
    if (form6) {
        // Activating the window refills its block list and reads the account again; that is let
        // through before anything is typed.
        settle(500);
        if (auto* combo = child<QComboBox>(form6, u"Combo1"_s))
            combo->setEditText(u"MEDAN SELERA"_s);
        // Goes to the first stall of the block, MS01; the next press moves on to MS02, whose
        // current reading is 3261.
        press(form6, u"Command7"_s);
        press(form6, u"Command15"_s);
        // The first press opens the entry, its question answered with "Ya", and moves the current
        // reading into the previous one; the second stores what was typed. 3322 - 3261 gives a
        // usage of 61.
        press(form6, u"Command1"_s); // "Bacaan Baru"
        type(form6, u"Text7"_s, u"15/12/2026"_s);
        type(form6, u"Text9"_s, u"3322"_s);
        press(form6, u"Command1"_s); // "Ok"
        if (child<QLineEdit>(form6, u"Text8"_s)->text() != u"3261"_s)
            fail(u"the reading did not move into the previous reading"_s);
        picture(form6, out, u"form6-akaun"_s);
        press(form6, u"Command3"_s); // "Cetak Bil"
    } else {
        fail(u"the account screen did not open"_s);
    }

    // The report window with every block in the selection and the totals of PASAR BESAR.
    press(form1, u"Command6"_s);
    auto* form2 = topLevel<reports::Form2>();
    if (form2) {
        settle(500);
        if (auto* combo = child<QComboBox>(form2, u"Combo1"_s))
            combo->setEditText(u"Semua"_s);
        press(form2, u"Command1"_s); // "Lihat"
        if (auto* combo = child<QComboBox>(form2, u"Combo2"_s)) {
            const int index = combo->findText(u"PASAR BESAR"_s);
            if (index < 0) {
                fail(u"PASAR BESAR is not in the selection's blocks"_s);
            } else {
                combo->setCurrentIndex(index);
                // setCurrentIndex does not send activated, which Qt keeps for a choice made by the
                // user, so it is sent by hand.
                Q_EMIT combo->activated(index);
            }
        }
        settle();
        picture(form2, out, u"form2-laporan"_s);
        press(form2, u"Command2"_s); // "Cetak Laporan"
    } else {
        fail(u"the report window did not open"_s);
    }

    // The settings window, and its test page.
    press(form1, u"Command4"_s);
    auto* form4 = topLevel<settings::Form4>();
    if (form4) {
        settle(500);
        picture(form4, out, u"form4-tetapan"_s);
        press(form4, u"Command2"_s); // "Cuba"
    } else {
        fail(u"the settings window did not open"_s);
    }

    // A window that did not open is null here and passed over. The account screen deletes itself
    // on closing, so these pointers must not be used afterwards.
    for (QWidget* w : {static_cast<QWidget*>(form6), static_cast<QWidget*>(form2),
                       static_cast<QWidget*>(form4), static_cast<QWidget*>(form1)})
        if (w)
            w->close();
    settle();
    // The names are the kinds given to the printer factory. A printout that never came about shows
    // up here as a missing file.
    for (const QString& what : {u"bil"_s, u"laporan"_s, u"ujian"_s})
        if (!QFileInfo::exists(out + u"/cetak-"_s + what + u".pdf"_s))
            fail(u"no PDF of %1"_s.arg(what));
    return g_failed ? 1 : 0;
}

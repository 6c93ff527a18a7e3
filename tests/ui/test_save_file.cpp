// The real save-file dialog: Malay labels, the name suggested, and the Malay question before a
// file is replaced.
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

// Runs `answer` on each modal box as it opens, in turn, until none is left.
void answerInTurn(QList<std::function<bool(QWidget*)>> answers)
{
    // The dialog calls under test block in their own event loop, so the answers come from a timer
    // that this loop keeps serving. Its parent is the application, which means it outlives this
    // function. The lambda owns its copy of the list, but whatever an answer captures by reference
    // must live until that answer has run.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, answers, last = (QWidget*)nullptr]() mutable {
                         QWidget* box = QApplication::activeModalWidget();
                         // A box that was just answered can still be on screen at the next tick.
                         // Comparing with `last` keeps it from using up the answer meant for the
                         // box after it.
                         if (!box || box == last || !box->isVisible())
                             return;
                         // An answer returns false when the box is not of the kind it expects.
                         // That box, or one for which no answer is left, is closed so that the
                         // blocked call can return and the test can fail on its comparison.
                         if (answers.isEmpty() || !answers.takeFirst()(box)) {
                             timer->deleteLater();
                             if (box)
                                 box->close();
                             return;
                         }
                         last = box;
                         if (answers.isEmpty())
                             timer->deleteLater();
                     });
    timer->start(20);
}

// Adds four strings to `seen` per call: three labels, then the last path part of the current
// selection, so "/tmp/a/x.csv" gives "x.csv". They are read before the name is replaced, otherwise
// the suggested name would be lost.
bool choose(QWidget* w, const QString& file, QStringList* seen)
{
    auto* box = qobject_cast<QFileDialog*>(w);
    if (!box)
        return false;
    *seen << box->labelText(QFileDialog::Accept) << box->labelText(QFileDialog::Reject)
          << box->labelText(QFileDialog::FileName)
          << box->selectedFiles().value(0).section(u'/', -1);
    // What the clerk types into the name box (selectFile leaves a box that has the focus alone).
    if (auto* name = box->findChild<QLineEdit*>(u"fileNameEdit"_s))
        name->setText(file);
    else
        box->selectFile(file);
    // Queued, so the box is accepted only after this answer has returned and the timer has noted
    // the box as handled.
    QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
    return true;
}

// Records the question and clicks the button whose text equals `caption` exactly, a mnemonic "&"
// included.
bool press(QWidget* w, const QString& caption, QStringList* seen)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box)
        return false;
    *seen << box->text();
    for (QAbstractButton* b : box->buttons())
        if (b->text() == caption)
            QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
    return true;
}

} // namespace

// Each test sets up its answers before it calls the dialog, because that call returns only once
// the box is gone.
class TestSaveFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"baru.csv"_s);
        QStringList seen;
        // The path does not exist yet, so no question follows and one answer is enough.
        answerInTurn({[&](QWidget* w) { return choose(w, path, &seen); }});
        ui::MessageBoxDialogs dialogs;
        QCOMPARE(dialogs.saveFile(nullptr, u"Eksport CSV"_s, u"Fail CSV (*.csv)"_s,
                                  u"sejarah-Pasar-12.csv"_s),
                 path);
        QCOMPARE(seen, (QStringList{u"Simpan"_s, u"Batal"_s, u"Nama fail:"_s,
                                    u"sejarah-Pasar-12.csv"_s}));
    }

    // An existing file: "Tidak" opens the dialog again, "Ya" takes it.
    void existingFileAsksFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"lama.csv"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An empty file will do, since only its existence matters here.
        f.close();
        QStringList seen;
        // The order matters: choose, refuse, choose the same path again, agree.
        answerInTurn({[&](QWidget* w) { return choose(w, path, &seen); },
                      [&](QWidget* w) { return press(w, u"Tidak"_s, &seen); },
                      [&](QWidget* w) { return choose(w, path, &seen); },
                      [&](QWidget* w) { return press(w, u"Ya"_s, &seen); }});
        ui::MessageBoxDialogs dialogs;
        QCOMPARE(dialogs.saveFile(nullptr, u"Eksport CSV"_s, u"Fail CSV (*.csv)"_s, u"x.csv"_s),
                 path);
        const QString question = u"Fail \"%1\" sudah wujud. Gantikan fail itu?"_s.arg(path);
        // `seen` holds ten strings by now, four from each choice and one from each question. The
        // filter leaves the two questions, which shows that the second choice was asked about as
        // well.
        QCOMPARE(seen.filter(u"sudah wujud"_s), (QStringList{question, question}));
    }

    void cancelled()
    {
        answerInTurn({[](QWidget* w) {
            auto* box = qobject_cast<QFileDialog*>(w);
            if (box)
                QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
            return box != nullptr;
        }});
        ui::MessageBoxDialogs dialogs;
        // Cancelling yields an empty string, and QString compares null and empty as equal.
        QCOMPARE(dialogs.saveFile(nullptr, u"Eksport CSV"_s, u"Fail CSV (*.csv)"_s, u"x.csv"_s),
                 QString());
    }

    // The choosers of a file to open and of a folder are Qt's own, in Malay: their captions,
    // buttons, tips and headings.
    void openAndFolderInMalay_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QStringList>("malay");
        QTest::newRow("a file to open")
            << false
            << QStringList{u"Buka"_s,        u"Batal"_s,   u"Cari dalam:"_s,       u"Nama fail:"_s,
                           u"Jenis fail:"_s, u"Kembali"_s, u"Paparan Terperinci"_s};
        QTest::newRow("a folder") << true << QStringList{u"Pilih"_s,
                                                         u"Batal"_s,
                                                         u"Cari dalam:"_s,
                                                         u"Folder:"_s,
                                                         u"Cipta Folder Baharu"_s,
                                                         u"Folder Induk"_s};
    }
    void openAndFolderInMalay()
    {
        QFETCH(bool, folder);
        QFETCH(QStringList, malay);
        QStringList seen;
        bool own = false;
        answerInTurn({[&](QWidget* w) {
            auto* box = qobject_cast<QFileDialog*>(w);
            if (!box)
                return false;
            // Read while the dialog is still alive. The child widgets searched below belong to
            // Qt's own dialog, not to a native one.
            own = box->testOption(QFileDialog::DontUseNativeDialog);
            for (QWidget* c : box->findChildren<QWidget*>()) {
                if (auto* b = qobject_cast<QAbstractButton*>(c))
                    seen << b->text();
                if (auto* l = qobject_cast<QLabel*>(c))
                    seen << l->text();
                // Buttons that show only an icon can carry their wording in the tip, so tips are
                // collected along with texts. Empty strings get in too and do not disturb the
                // lookups.
                seen << c->toolTip();
            }
            QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
            return true;
        }});
        ui::MessageBoxDialogs dialogs;
        if (folder)
            QCOMPARE(dialogs.chooseFolder(nullptr, u"Salin Ke"_s), QString());
        else
            QCOMPARE(dialogs.openFile(nullptr, u"Pulih Dari Fail"_s, u"Pangkalan data (*.db)"_s),
                     QString());
        // Also fails if no file dialog ever reached the answer, as `own` starts out false.
        QVERIFY(own);
        // The match is on whole strings, so "Folder:" is not satisfied by "Folder Induk".
        for (const QString& text : malay)
            QVERIFY2(seen.contains(text), qPrintable(text + u" in "_s + seen.join(u" | "_s)));
        // Both rows check the full English list, which catches a label left untranslated beside
        // its Malay neighbours.
        for (const QString& english :
             {u"&Open"_s, u"&Choose"_s, u"Cancel"_s, u"Look in:"_s, u"Directory:"_s, u"Back"_s,
              u"Detail View"_s, u"Files of type:"_s})
            QVERIFY2(!seen.contains(english), qPrintable(english));
    }
};

QTEST_MAIN(TestSaveFile)
#include "test_save_file.moc"

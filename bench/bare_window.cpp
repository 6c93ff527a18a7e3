// The bare baseline of the program's start: a Qt program that shows one empty window. With
// --text the window shows one line of text, which makes Qt load its font database first.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    if (app.arguments().contains(u"--text"_s))
        (new QVBoxLayout(&w))->addWidget(new QLabel(u"Katalaluan"_s));
    w.resize(400, 300);
    w.show();
    return app.exec();
}

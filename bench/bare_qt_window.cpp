// The peer of the start-up benchmark: a bare window of the same toolkit with
// a button and two text edits, titled "bare", and nothing else.

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QPushButton(QStringLiteral("..::Set!::.."), &window));
    layout->addWidget(new QPlainTextEdit(&window));
    layout->addWidget(new QTextEdit(&window));
    window.resize(444, 308);
    window.show();
    return app.exec();
}

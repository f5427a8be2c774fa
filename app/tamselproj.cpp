#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tamsel =o)"));
    window.resize(444, 308);
    window.show();
    return app.exec();
}

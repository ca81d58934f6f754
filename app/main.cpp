// Program entry. The main window and its start-up options are built on top of
// this as the application grows; for now it opens an empty main window.
#include <QApplication>
#include <QLabel>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication app(argc, argv);
    QLabel w(QObject::tr("Korvelin"));
    w.setMinimumSize(400, 200);
    w.setAlignment(Qt::AlignCenter);
    w.show();
    return app.exec();
}

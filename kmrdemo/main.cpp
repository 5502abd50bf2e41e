// kmrdemo: the operator program of the KMR analyzer and its tunable laser.
#include "library/lumavo_library.h"
#include "mainwindow/form1.h"
#include "station_names.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    kmrdemo::installFontSubstitutions();

    kmrdemo::LumavoLibrary library;
    kmrdemo::Form1 form1(library);
    form1.startUp();
    form1.show();
    return app.exec();
}

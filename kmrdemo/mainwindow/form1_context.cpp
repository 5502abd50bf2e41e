#include "mainwindow/form1_context.h"

#include <QMainWindow>
#include <QMessageBox>

namespace kmrdemo {

namespace {
// Builds the controls before the members that hold pointers to them.
Form1Controls built(QMainWindow *w) {
    Form1Controls c;
    buildForm1Controls(w, c);
    return c;
}
} // namespace

Form1Context::Form1Context(QMainWindow *w, LumavoLibrary &lib)
    : window(w), c(built(w)), library(lib), info(c.DisplayInfo),
      language(w, c.LanguageButton, laser.LanguageMode) {}

void Form1Context::faultBox(const QString &text) const {
    QMessageBox::critical(window, QStringLiteral(" Warning "), text);
}

} // namespace kmrdemo

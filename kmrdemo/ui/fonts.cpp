/*
 * Registers substitute families for three design font names; Qt tries each list in order when the
 * named family is missing, and SimSun tries the CJK family first.
 */
#include "ui/fonts.h"

#include <QFont>
#include <QStringList>

namespace kmrdemo {

void installFontSubstitutions() {
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), cjk});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), cjk});
    QFont::insertSubstitutions(QStringLiteral("SimSun"), {cjk, QStringLiteral("Noto Sans CJK SC")});
}

} // namespace kmrdemo

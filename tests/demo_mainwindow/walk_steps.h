// The steps both picture-taking walks use: let the window settle, click, save a picture.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace walk {

inline void settle(int ms = 150) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool save(QWidget *window, const QString &folder, const QString &name, int settleMs = 150) {
    settle(settleMs);
    const QString path = QDir(folder).filePath(name);
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

inline void click(QAbstractButton *button) {
    if (button->isEnabled())
        button->click();
    settle();
}

} // namespace walk

/*
 * Writes captions from caption tables onto main-window controls found by object name, and runs the
 * language toggle. run takes the mode from LanguageButton, applies the full caption table, then
 * each state-caption row whose control shows its state, and last calls the results window's hook.
 */
#include "mainwindow/language_step.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

namespace kmrdemo {

void applyCaptions(QWidget *root, std::span<const CaptionRow> table, int languageMode) {
    for (const CaptionRow &row : table) {
        auto *widget = root->findChild<QWidget *>(QString::fromLatin1(row.control));
        if (widget == nullptr)
            continue;
        // Mode 2 picks the Chinese text, any other mode the English.
        const QString caption = QString::fromUtf8(languageMode == 2 ? row.chinese : row.english);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // Labels are switched to plain text, so a caption is never read as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setText(caption);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            button->setText(caption);
        }
        QFont font = widget->font();
        font.setFamily(QString::fromLatin1(kCaptionFont));
        font.setPointSize(row.pointSize);
        widget->setFont(font);
    }
}

void LanguageStep::run() {
    languageMode_ = button_->isChecked() ? 2 : 1;
    applyCaptions(form1_, form1Captions(), languageMode_);
    // With no StateShown hook, no state caption is applied; each shown row goes through
    // applyCaptions as a one-row span.
    if (stateShown_)
        for (const CaptionRow &row : form1StateCaptions())
            if (stateShown_(row.control))
                applyCaptions(form1_, std::span<const CaptionRow>(&row, 1), languageMode_);
    if (resultsCaptions_)
        resultsCaptions_(languageMode_);
}

} // namespace kmrdemo

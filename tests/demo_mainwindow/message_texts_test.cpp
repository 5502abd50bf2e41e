// Every text the program added beyond the fixed ones exists in both languages, with the
// same values in both.
#include "laser/tls_texts.h"
#include "mainwindow/captions.h"
#include "ui/message_texts.h"

#include <QString>
#include <gtest/gtest.h>

#include <set>

namespace kmrdemo {
namespace {

// Collects the digit after each '%', so "%2 of %1" gives {'1','2'}. As a set it ignores order and
// repeats, which lets the two languages place values differently.
std::set<char> placeholders(const std::string &text) {
    std::set<char> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            found.insert(text[i + 1]);
    return found;
}

// Counts only the CJK Unified Ideographs block, U+4E00 to U+9FFF.
bool hasChinese(const QString &text) {
    for (QChar ch : text)
        if (ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF)
            return true;
    return false;
}

// The English text must be non-empty, differ from the Chinese, and contain no ideograph, while the
// Chinese text must contain at least one.
void expectBothLanguages(const char *english, const char *chinese) {
    EXPECT_STRNE(english, "");
    EXPECT_STRNE(english, chinese);
    EXPECT_TRUE(hasChinese(QString::fromUtf8(chinese))) << chinese;
    EXPECT_FALSE(hasChinese(QString::fromUtf8(english))) << english;
}

TEST(AddedTexts, EveryMessageHasBothLanguagesWithTheSameValues) {
    std::set<int> seen;
    for (const MessageRow &row : messageTable()) {
        SCOPED_TRACE(row.english);
        // A duplicate id makes insert return false and fails here.
        EXPECT_TRUE(seen.insert(int(row.id)).second) << "two rows for one message";
        expectBothLanguages(row.english, row.chinese);
        EXPECT_EQ(placeholders(row.english), placeholders(row.chinese));
    }
    // Every message the program can ask for has its row.
    EXPECT_EQ(seen.size(), std::size_t(Message::MeasurementFailed) + 1);
}

TEST(AddedTexts, ValuesArePutInOnceAndInTheLanguageAsked) {
    // The path contains a literal "%2"; the expected text shows it is inserted once and not
    // substituted again.
    const std::vector<std::string> values = {"/data/KMR_%2.xlsx", "Permission denied"};
    EXPECT_EQ(messageText(Message::WorkbookNotSaved, 1, values),
              "Cannot save /data/KMR_%2.xlsx: Permission denied");
    EXPECT_EQ(messageText(Message::WorkbookNotSaved, 2, values),
              "无法保存 /data/KMR_%2.xlsx: Permission denied");
    // Any other mode reads English, as the other texts of the program do.
    EXPECT_EQ(messageText(Message::ScanStopped, 0), "Scan stopped");
}

TEST(AddedTexts, StateCaptionsAndTheLaserLinksTextHaveBothLanguages) {
    for (const CaptionRow &row : form1StateCaptions()) {
        SCOPED_TRACE(row.control);
        expectBothLanguages(row.english, row.chinese);
        // Every state caption's control must also appear in the main caption table.
        EXPECT_NE(findCaption(form1Captions(), row.control), nullptr);
    }
    // The laser port text is checked for modes 1 and 2 with the same language rules.
    const QString english = station::LaserPortClosedText(1);
    const QString chinese = station::LaserPortClosedText(2);
    expectBothLanguages(english.toUtf8().constData(), chinese.toUtf8().constData());
}

} // namespace
} // namespace kmrdemo

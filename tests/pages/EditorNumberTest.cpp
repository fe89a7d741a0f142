/*
 * Checks how box text becomes a whole number under the C locale and how a range tooltip reads.
 */
#include "pages/EditorNumber.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

struct LocaleScope
{
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }
    // Built before the constructor body runs, so it keeps the earlier default locale.
    QLocale m_previous;
};

} // namespace

TEST(EditorNumber, NumberAndTooltip)
{
    const LocaleScope c_locale(QLocale::c());
    EXPECT_EQ(pages::EditorNumber("12"), 12);
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    EXPECT_EQ(pages::EditorNumber("2.5"), 2);
    EXPECT_EQ(pages::EditorNumber("3.5"), 4);
    EXPECT_EQ(pages::EditorNumber("-1"), -1);
    EXPECT_FALSE(pages::EditorNumber("12345")); // five characters are never a number here
    EXPECT_FALSE(pages::EditorNumber(""));
    EXPECT_FALSE(pages::EditorNumber("1e"));

    const QString invalid = QStringLiteral("Invalid");
    // The list starts one above the lower bound.
    EXPECT_EQ(pages::RangeTooltip(0, 254, invalid), "1, 2, ...254, Invalid");
    EXPECT_EQ(pages::RangeTooltip(-1, 359, invalid), "0, 1, ...359, Invalid");
}

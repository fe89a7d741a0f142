#include <QStringList>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// This file includes no printer of its own: the one every test file gets prints Qt's strings as
// text, also in the message of a failed comparison.
TEST(QtPrinters, StringsPrintAsText)
{
    const struct
    {
        QString text;
        std::string printed;
    } strings[] = {
        { "", "\"\"" },
        { "Yes", "\"Yes\"" },
        { "tab\there \"quoted\"", "\"tab\\there \\\"quoted\\\"\"" },
        { QString::fromUtf8("Ungültig"),
            "\"Ung\\xC3\\xBCltig\"\n    As Text: \"Ung\xC3\xBCltig\"" },
    };
    for (const auto &s : strings)
        EXPECT_EQ(::testing::PrintToString(s.text), s.printed);

    const struct
    {
        QStringList list;
        std::string printed;
    } lists[] = {
        { {}, "{}" },
        { { "a" }, "{ \"a\" }" },
        { { "a", "", "c" }, "{ \"a\", \"\", \"c\" }" },
    };
    for (const auto &l : lists)
        EXPECT_EQ(::testing::PrintToString(l.list), l.printed);

    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QString("Yes"), QString("No")), "Which is: \"No\"");
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(QStringList({ "a" }), QStringList({ "b" })), "Which is: { \"b\" }");
}

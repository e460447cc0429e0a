#include "CrashReportContents.h"

#include "CrashWindowFixture.h"

#include <QLabel>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace
{

class CrashReportContentsTest : public CrashWindowFixture
{
protected:
    /// Field and value of each row.
    static QMap<QString, QString> rowsOf(const QDialog& dialog)
    {
        const auto* const table = dialog.findChild<QTableWidget*>(u"reportFields"_s);
        QMap<QString, QString> rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            rows.insert(table->item(row, 0)->text(), table->item(row, 1)->text());
        }
        return rows;
    }
};

TEST_F(CrashReportContentsTest, everyFieldIsShownAsItIsSent)
{
    const QVariantMap values{{u"comments"_s, u"<b>one</b>\ntwo"_s},
                             {u"crashLog"_s, QUrl::fromLocalFile(m_path)},
                             {u"numberOfCPUs"_s, 8},
                             {u"systemInformationIncluded"_s, false}};
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    const CrashReportContents dialog(values, QUrl(u"https://crash.example/submit?a=b"_s), nullptr);
    EXPECT_EQ(rowsOf(dialog),
              (QMap<QString, QString>{{u"comments"_s, u"<b>one</b>\ntwo"_s},
                                      {u"crashLog"_s, u"The file \"Corvane_1.crash\" (5 bytes)"_s},
                                      {u"numberOfCPUs"_s, u"8"_s},
                                      {u"systemInformationIncluded"_s, u"0"_s}}));
    const auto* const where = dialog.findChild<QLabel*>(u"reportDestination"_s);
    EXPECT_TRUE(where->text().contains(u"https://crash.example/submit?a=b"_s));
    EXPECT_FALSE(where->text().contains(u"password"_s));
    EXPECT_EQ(where->textFormat(), Qt::PlainText);
}

TEST_F(CrashReportContentsTest, aPasswordOfTheAddressIsSaidButNotShown)
{
    const CrashReportContents dialog({}, QUrl(u"https://anna:geheim@crash.example/"_s), nullptr);
    const QString text = dialog.findChild<QLabel*>(u"reportDestination"_s)->text();
    EXPECT_TRUE(text.contains(u"https://crash.example/"_s));
    EXPECT_TRUE(text.contains(u"the user name and the password of the address"_s));
    EXPECT_FALSE(text.contains(u"geheim"_s));
    EXPECT_FALSE(text.contains(u"anna"_s));
}

TEST_F(CrashReportContentsTest, theWindowShowsWhatItsControllerWouldSendNow)
{
    m_system.setHardware(1, QByteArray("x86_64\0", 7));
    show();
    controller().commentsTextView().setString(u"Why?"_s);
    click(u"showReportContents"_s);
    auto* const dialog = m_window->findChild<QDialog*>(u"reportContents"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(rowsOf(*dialog).keys(), controller().formValues().keys());
    EXPECT_EQ(rowsOf(*dialog).value(u"comments"_s), u"Why?"_s);
    EXPECT_EQ(rowsOf(*dialog).value(u"machine"_s), u"x86_64"_s);
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_EQ(m_window->findChild<QDialog*>(u"reportContents"_s), nullptr);
}

TEST_F(CrashReportContentsTest, theWindowCanBeClosedUnderIt)
{
    show();
    click(u"showReportContents"_s);
    EXPECT_TRUE(m_window->close());
    settle();
    EXPECT_TRUE(m_window.isNull());
}

} // namespace

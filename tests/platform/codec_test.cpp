#include "platform/codec.h"
#include "platform/hostinfo.h"

#include <gtest/gtest.h>

using platform::LegacyCodePage;

TEST(Codec, LegacyCodePagesRoundTrip)
{
    const QString traditional = QStringLiteral("確定要退出Quillmate");
    const QString simplified = QStringLiteral("确定要退出");
    EXPECT_EQ(platform::decodeLegacy(platform::encodeLegacy(traditional, LegacyCodePage::Big5), LegacyCodePage::Big5),
              traditional);
    EXPECT_EQ(platform::decodeLegacy(platform::encodeLegacy(simplified, LegacyCodePage::Gbk), LegacyCodePage::Gbk),
              simplified);
    // Big5 bytes of 確定 are BD 54 A9 77.
    EXPECT_EQ(platform::encodeLegacy(QStringLiteral("確定"), LegacyCodePage::Big5), QByteArray("\xbd\x54\xa9\x77"));
}

TEST(Codec, DecodeTextPrefersUtf8AndFallsBackToTheLegacyPage)
{
    const QString text = QStringLiteral("表||視圖");
    EXPECT_EQ(platform::decodeText(text.toUtf8()), text);
    EXPECT_EQ(platform::decodeText(QByteArray("\xef\xbb\xbf") + text.toUtf8()), text) << "byte-order mark dropped";
    EXPECT_EQ(platform::decodeText(platform::encodeLegacy(text, LegacyCodePage::Big5), LegacyCodePage::Big5), text);
    EXPECT_EQ(platform::decodeText(platform::encodeLegacy(QStringLiteral("数据库"), LegacyCodePage::Gbk)),
              QStringLiteral("数据库"));
}

TEST(Codec, BrokenBytesNeverStopDecoding)
{
    // A lone lead byte at the end and an invalid pair in the middle.
    const QString decoded = platform::decodeText(QByteArray("ab\x81\x20" "cd\xa9", 7), LegacyCodePage::Big5);
    EXPECT_TRUE(decoded.startsWith(QLatin1String("ab")));
    EXPECT_TRUE(decoded.contains(QLatin1String("cd")));
    EXPECT_TRUE(platform::encodeLegacy(QStringLiteral("😀x"), LegacyCodePage::Gbk).endsWith('x'));
}

TEST(HostInfo, NamesAreNeverEmpty)
{
    EXPECT_FALSE(platform::hostName().isEmpty());
    EXPECT_FALSE(platform::osUserName().isEmpty());
}

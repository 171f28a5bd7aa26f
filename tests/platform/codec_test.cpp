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

TEST(Codec, AForeignFileIsUtf8OrWhollyInTheLegacyPage)
{
    using platform::TextOrigin;
    const QString text = QStringLiteral("表||視圖");
    EXPECT_EQ(platform::decodeText(text.toUtf8(), TextOrigin::Foreign).text, text);
    EXPECT_EQ(platform::decodeText(QByteArray("\xef\xbb\xbf") + text.toUtf8(), TextOrigin::Foreign).text, text)
        << "byte-order mark dropped";
    const auto big5 = platform::decodeText(platform::encodeLegacy(text, LegacyCodePage::Big5), TextOrigin::Foreign,
                                           LegacyCodePage::Big5);
    EXPECT_EQ(big5.text, text);
    EXPECT_TRUE(big5.legacy);
    EXPECT_EQ(platform::decodeText(platform::encodeLegacy(QStringLiteral("数据库"), LegacyCodePage::Gbk),
                                   TextOrigin::Foreign)
                  .text,
              QStringLiteral("数据库"));
    // Valid in neither: UTF-8 with the one bad byte replaced, not a whole file of mojibake.
    const auto neither = platform::decodeText(QStringLiteral("中文").toUtf8() + '\xff', TextOrigin::Foreign);
    EXPECT_EQ(neither.text, QStringLiteral("中文\uFFFD"));
    EXPECT_FALSE(neither.legacy);
}

// An own file with a stray byte used to be read wholly as GBK: values came back as mojibake and a
// GBK trail byte swallowed a key's "]".
TEST(Codec, AStrayByteInAnOwnFileReplacesOnlyThatByte)
{
    using platform::TextOrigin;
    const QByteArray utf8 = QStringLiteral("[中文]:值").toUtf8();
    struct Case {
        const char* why;
        QByteArray bytes;
        QString text;
        qsizetype badBytes;
        qsizetype firstBad;
    } cases[] = {
        {"clean", utf8, QStringLiteral("[中文]:值"), 0, -1},
        {"one stray byte", utf8 + "\r\n\xff[k]:v", QStringLiteral("[中文]:值\r\n\uFFFD[k]:v"), 1, utf8.size() + 2},
        // A file cut inside its last character: one replacement for the whole cut sequence.
        {"cut at the end", utf8 + "\xe4\xb8", QStringLiteral("[中文]:值\uFFFD"), 2, utf8.size()},
        {"lone continuation bytes", "a\x80\x80" "b", QStringLiteral("a\uFFFD\uFFFDb"), 2, 1},
        {"surrogate and overlong forms", "\xed\xa0\x80|\xc0\xaf", QStringLiteral("\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD"),
         5, 0},
        {"a U+FEFF after damage stays", "\xff\xef\xbb\xbfx", QStringLiteral("\uFFFD\uFEFFx"), 1, 0},
        {"a leading byte-order mark goes", "\xef\xbb\xbf\xff", QStringLiteral("\uFFFD"), 1, 3},
    };
    for (const Case& c : cases) {
        const platform::DecodedText decoded = platform::decodeText(c.bytes, TextOrigin::Own);
        EXPECT_EQ(decoded.text, c.text) << c.why;
        EXPECT_EQ(decoded.badBytes, c.badBytes) << c.why;
        EXPECT_EQ(decoded.firstBadOffset, c.firstBad) << c.why;
        EXPECT_FALSE(decoded.legacy) << c.why;
    }
    // Bytes that are valid GBK as a whole are still not read as GBK when the file is our own.
    const QByteArray gbk = platform::encodeLegacy(QStringLiteral("数据库"), LegacyCodePage::Gbk);
    EXPECT_FALSE(platform::decodeText(gbk, TextOrigin::Own).legacy);
    EXPECT_TRUE(platform::decodeText(gbk, TextOrigin::Own).damaged());
}

TEST(Codec, BrokenBytesNeverStopDecoding)
{
    // A lone lead byte at the end and an invalid pair in the middle.
    const QString decoded = platform::decodeLegacy(QByteArray("ab\x81\x20" "cd\xa9", 7), LegacyCodePage::Big5);
    EXPECT_TRUE(decoded.startsWith(QLatin1String("ab")));
    EXPECT_TRUE(decoded.contains(QLatin1String("cd")));
    EXPECT_TRUE(platform::encodeLegacy(QStringLiteral("😀x"), LegacyCodePage::Gbk).endsWith('x'));
}

TEST(HostInfo, NamesAreNeverEmpty)
{
    EXPECT_FALSE(platform::hostName().isEmpty());
    EXPECT_FALSE(platform::osUserName().isEmpty());
}

/*
 * Checks that TrimText strips surrounding tabs, blanks and line breaks.
 */
#include "app/ttools01.h"

#include <gtest/gtest.h>

TEST(Ttools01, TrimRemovesControlCharacters)
{
    EXPECT_EQ(Ttools01::TrimText(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
}

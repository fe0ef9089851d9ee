/*
 * Checks that generated GUID text comes hyphenated in uppercase hex or, when asked with false, as
 * 32 plain lowercase hex digits, and that two calls in a row differ.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/Guid.h"

TEST(Guid, HyphenatedUpperAndPlainLowerFormsAreFresh)
{
    const QRegularExpression hyphenated(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QRegularExpression plain(QStringLiteral("^[0-9a-f]{32}$"));

    const QString a = CreateGuidText(true);
    // No argument gives the same hyphenated uppercase form as true.
    const QString b = CreateGuidText();
    EXPECT_TRUE(hyphenated.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(hyphenated.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);

    const QString c = CreateGuidText(false);
    const QString d = CreateGuidText(false);
    EXPECT_TRUE(plain.match(c).hasMatch()) << c.toStdString();
    EXPECT_TRUE(plain.match(d).hasMatch()) << d.toStdString();
    EXPECT_NE(c, d);
}

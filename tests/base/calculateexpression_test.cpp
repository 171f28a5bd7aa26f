/*
 * Runs Ttools01::CalculateExpression on strings and compares the shown value, the error text and
 * the trace of pushed numbers. The calculate helper formats the double with CalculatedText only on
 * success; on failure it requires the returned value to be 0, so every failure case checks that as
 * well. The cases cover precedence, unary minus, the "=" end marker, 15-digit output, each error
 * message, overflow, the stack limits and the decimal point under a German locale.
 */
#include "base/ttools01.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Result of one calculation; trace lists each number pushed, each followed by a comma.
struct Outcome {
    QString value; // the value as the calculator shows it, empty on failure
    QString error;
    QString trace;
};

Outcome calculate(const QString& expression)
{
    Outcome o;
    // CalculateExpression fills trace and error through its reference arguments and returns the
    // number.
    const double value = Ttools01::CalculateExpression(expression, o.trace, o.error);
    if (o.error.isEmpty())
        o.value = Ttools01::CalculatedText(value);
    else
        EXPECT_EQ(value, 0) << expression.toStdString();
    return o;
}

} // namespace

TEST(CalculateExpression, Values)
{
    // Worked case for "1-2*3-4": 2*3 is 6, 1-6 is -5 and -5-4 is -9, so subtraction stays left to
    // right around a higher-ranked operator.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"2*-3", "-6"},
        {"8-3+1", "6"},  // "-" ranks above "+": still left to right
        {"8/4*2", "4"},
        {"8-3-1", "4"},
        {"1-2*3-4", "-9"},
        {"7", "7"},
        {"(5)", "5"},
        {"((2+3)*(4-1))/5", "3"},
        {"-7+2", "-5"},
        {"1.5*2", "3"},
        {"0.1+0.2", "0.3"},          // 15 significant digits
        {"10/3", "3.33333333333333"},
        {"0*-1", "0"},               // not "-0"
        {"2+3=99", "5"},             // nothing after "=" is read
        {"1+2=", "3"},
    };
    for (const auto& c : cases) {
        const Outcome o = calculate(QString::fromLatin1(c.expression));
        EXPECT_EQ(o.error, QString()) << c.expression;
        EXPECT_EQ(o.value, QString::fromLatin1(c.value)) << c.expression;
    }
}

// Messages are compared exactly, so the blanks, capitals and closing punctuation of each one are
// part of what is checked.
TEST(CalculateExpression, Failures)
{
    const struct {
        const char* expression;
        const char* error;
    } cases[] = {
        {"", "Expression is null!"},
        {"1#2", "Find a Invalid char ('#') in this Expression!"},
        {"1 + 2", "Find a Invalid Char (' ') in this Expression!"},
        {"-(2)", "This Expression is Wrong(Not allow a@-(b@c))!"},
        {"2(3)", "This Expression is Wrong(Not allow a@-(b@c))!"},
        {"3+", "This Expression is Wrong(Digital Stack Error)!"},
        {"(1+2", "This Expression is Wrong(Bracket Number Error)!"},
        {"1+2)", "This Expression is Wrong(Bracket Number Error)!"},
        {"(3)4", "Computer The Expression Failed(Stack is not null)"},
        {"2E3", "This Expression is Wrong(Operation Stack Error )!"},
        {"1/0", "Floating point division by zero"},
        {"0/0", "Invalid floating point operation"},
        {"1.2.3+1", "'1.2.3' is not a valid floating point value"},
        {"1e5", "Find a Invalid Char ('e') in this Expression!"}, // only the capital E is an operator
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calculate(QString::fromLatin1(c.expression)).error, QString::fromLatin1(c.error)) << c.expression;
    }
}

// Unary minus joins its number: "2*-3" pushes 2 and -3, with no separate negation step.
TEST(CalculateExpression, TraceListsEveryNumberPushed)
{
    EXPECT_EQ(calculate(QStringLiteral("1+2*3")).trace, QStringLiteral("1,2,3,"));
    EXPECT_EQ(calculate(QStringLiteral("2*-3")).trace, QStringLiteral("2,-3,"));
}

// 10^300 squared exceeds the range of a double and is reported as overflow. 10^400 cannot be
// parsed as a double at all, so the error quotes the whole digit string.
TEST(CalculateExpression, OverflowIsReportedNotShownAsInfinity)
{
    const QString big = QStringLiteral("1") + QString(300, QLatin1Char('0'));
    EXPECT_EQ(calculate(big + QLatin1Char('*') + big).error, QStringLiteral("Floating point overflow"));
    // A number too large to hold at all is no number.
    const QString huge = QStringLiteral("1") + QString(400, QLatin1Char('0'));
    EXPECT_EQ(calculate(huge).error, QLatin1Char('\'') + huge + QStringLiteral("' is not a valid floating point value"));
}

// 200 repetitions exceed both limits. The 10000 flat terms keep only a few entries on either stack
// and end at 0, since each term adds 1 and subtracts 0.5*2.
TEST(CalculateExpression, BothStacksAreBounded)
{
    // Every "(" raises the priority, so nothing is applied and the numbers pile up.
    QString nested;
    for (int i = 0; i < 200; ++i)
        nested += QStringLiteral("1*(");
    EXPECT_EQ(calculate(nested + QLatin1Char('1')).error, QStringLiteral("Stack Overflow!"));
    // Operators of rising priority pile up on one number.
    QString operators = QStringLiteral("1");
    for (int i = 0; i < 200; ++i)
        operators += QStringLiteral("+*/(");
    EXPECT_EQ(calculate(operators).error, QStringLiteral("Stack Overflow!"));
    // A long flat expression never nears either limit.
    QString flat = QStringLiteral("0");
    for (int i = 0; i < 10000; ++i)
        flat += QStringLiteral("+1-0.5*2");
    EXPECT_EQ(calculate(flat).value, QStringLiteral("0"));
}

// The default locale is restored before the assertion, so a failure cannot leave the comma-decimal
// locale in place for later tests.
TEST(CalculateExpression, DecimalPointIsAPointInEveryLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const Outcome o = calculate(QStringLiteral("1.5+1"));
    QLocale::setDefault(before);
    EXPECT_EQ(o.value, QStringLiteral("2.5"));
}

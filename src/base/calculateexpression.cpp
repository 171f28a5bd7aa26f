// The calculator's evaluator: an operator stack and a number stack, with every operator's priority
// raised by 50 for each open bracket around it, so that bracketed work is applied first.
#include "base/ttools01.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Both stacks stop here. Well-formed input never gets near (equal priorities are applied at once);
// the limit stops input such as "1*(1*(1*(..." or a run of operators from growing them without end.
constexpr int kMaxWaiting = 99;
constexpr int kBracketStep = 50;

struct Failure {
    QString message;
};

int priorityOf(QChar op)
{
    switch (op.unicode()) {
    case u'+':
        return 2;
    case u'-':
        return 3;
    case u'*':
        return 4;
    case u'/':
        return 5;
    default: // "=" and "E"
        return -1;
    }
}

class Evaluator {
public:
    Evaluator(QString& trace, QString& error) : m_trace(trace), m_error(error) {}

    double run(const QString& text)
    {
        for (const QChar c : text) {
            if (c == u'(') {
                // A number or ")" right before, or a unary minus: "2(3)" and "-(2)" are not allowed.
                if (m_pending == "-" || !m_expectOperand)
                    m_error = QStringLiteral("This Expression is Wrong(Not allow a@-(b@c))!");
                ++m_depth;
                m_expectOperand = true;
            } else if (c == u')') {
                m_expectOperand = false;
                pushPending();
                --m_depth;
            } else if ((c >= u'0' && c <= u'9') || c == u'.') {
                m_expectOperand = false;
                m_pending += char(c.unicode());
            } else if (QStringView(u"=+-*/E").contains(c)) {
                pushPending();
                if (c == u'-' && m_expectOperand) {
                    m_pending.push_back('-'); // nothing is pending after pushPending
                    continue;
                }
                m_expectOperand = true;
                const int working = priorityOf(c) + kBracketStep * m_depth;
                if (c == u'=')
                    return finish(working);
                // Below the first operator lies a base of priority 0, which only "E" outside brackets
                // reaches; applying it then fails.
                if (!m_operators.empty()) {
                    while (working <= (m_operators.empty() ? 0 : m_operators.back().priority))
                        apply();
                }
                if (int(m_operators.size()) >= kMaxWaiting)
                    throw Failure{QStringLiteral("Stack Overflow!")};
                m_operators.push_back({c, working});
            } else {
                throw Failure{QStringLiteral("Find a Invalid Char ('") + c + QStringLiteral("') in this Expression!")};
            }
            if (int(m_numbers.size()) >= kMaxWaiting)
                throw Failure{QStringLiteral("Stack Overflow!")};
        }
        return 0; // not reached: the text always ends with "="
    }

private:
    struct Operator {
        QChar op;
        int priority;
    };

    void pushPending()
    {
        if (m_pending.empty())
            return;
        // Always "." as the decimal point, whatever the locale; the whole text must be the number.
        double value = 0;
        const char* first = m_pending.data();
        const char* last = first + m_pending.size();
        const auto [end, status] = std::from_chars(first, last, value);
        if (status != std::errc() || end != last || !std::isfinite(value))
            throw Failure{QLatin1Char('\'') + QLatin1StringView(m_pending) + QStringLiteral("' is not a valid floating point value")};
        m_numbers.push_back(value);
        m_trace += QLatin1StringView(m_pending);
        m_trace += QLatin1Char(',');
        m_pending.clear();
    }

    void apply()
    {
        if (m_numbers.size() < 2)
            throw Failure{QStringLiteral("This Expression is Wrong(Digital Stack Error)!")};
        const double right = m_numbers.back();
        m_numbers.pop_back();
        const double left = m_numbers.back();
        m_numbers.pop_back();
        if (m_operators.empty())
            throw Failure{QStringLiteral("This Expression is Wrong(Operation Stack Error)!")};
        const QChar op = m_operators.back().op;
        m_operators.pop_back();
        double value = 0;
        switch (op.unicode()) {
        case u'*':
            value = left * right;
            break;
        case u'+':
            value = left + right;
            break;
        case u'-':
            value = left - right;
            break;
        case u'/':
            if (right == 0)
                throw Failure{left == 0 ? QStringLiteral("Invalid floating point operation")
                                        : QStringLiteral("Floating point division by zero")};
            value = left / right;
            break;
        default:
            throw Failure{QStringLiteral("This Expression is Wrong(Operation Stack Error )!")};
        }
        // Doubles give infinity where the arithmetic has no result; the calculator reports it.
        if (!std::isfinite(value))
            throw Failure{QStringLiteral("Floating point overflow")};
        m_numbers.push_back(value);
    }

    double finish(int working)
    {
        while (!m_operators.empty() && working <= m_operators.back().priority)
            apply();
        if (m_depth != 0)
            throw Failure{QStringLiteral("This Expression is Wrong(Bracket Number Error)!")};
        if (m_numbers.size() != 1 || !m_operators.empty())
            throw Failure{QStringLiteral("Computer The Expression Failed(Stack is not null)")};
        return m_numbers.back();
    }

    QString& m_trace;
    QString& m_error;
    std::vector<double> m_numbers;
    std::vector<Operator> m_operators;
    std::string m_pending; // digits, "." and a leading "-" only
    int m_depth = 0;
    bool m_expectOperand = true;
};

} // namespace

double Ttools01::CalculateExpression(const QString& expression, QString& trace, QString& error)
{
    trace.clear();
    error.clear();
    if (expression.contains(u'#')) {
        error = QStringLiteral("Find a Invalid char ('#') in this Expression!");
        return 0;
    }
    if (expression.isEmpty()) {
        error = QStringLiteral("Expression is null!");
        return 0;
    }
    const QString text = expression.endsWith(u'=') ? expression : expression + QLatin1Char('=');
    try {
        const double value = Evaluator(trace, error).run(text);
        // A misplaced bracket is noted and the evaluation goes on; the note still makes it a failure.
        return error.isEmpty() ? value : 0;
    } catch (const Failure& failure) {
        error = failure.message;
        return 0;
    }
}

QString Ttools01::CalculatedText(double value)
{
    // -0 from "0*-1" reads 0.
    return QString::number(value == 0 ? 0.0 : value, 'g', 15);
}

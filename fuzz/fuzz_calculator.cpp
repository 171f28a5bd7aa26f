// The calculator over arbitrary text: it never crashes or runs away, a failure always comes with a
// reason and the value 0, a success with a finite value, and the trace lists numbers only.
#include "fuzzcheck.h"

#include "base/ttools01.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString expression = fuzzText(data, size);
    QString trace;
    QString error;
    const double value = Ttools01::CalculateExpression(expression, trace, error);
    if (!error.isEmpty()) {
        FUZZ_CHECK(value == 0);
        return 0;
    }
    FUZZ_CHECK(std::isfinite(value));
    FUZZ_CHECK(trace.endsWith(QLatin1Char(',')));
    for (const QChar c : trace)
        FUZZ_CHECK(c.isDigit() || c == u'.' || c == u'-' || c == u',');
    return 0;
}

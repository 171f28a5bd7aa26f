#pragma once
// What every fuzz target shares: stopping the run with a message when an invariant breaks, so
// libFuzzer records the input as a crash.
#include <QString>

#include <cstdio>

#define FUZZ_CHECK(condition)                                                                           \
    do {                                                                                                \
        if (!(condition)) {                                                                             \
            std::fprintf(stderr, "broken invariant at %s:%d: %s\n", __FILE__, __LINE__, #condition);   \
            __builtin_trap();                                                                           \
        }                                                                                               \
    } while (false)

// The text of a fuzz input: UTF-8, with malformed sequences replaced, so it always survives a
// UTF-8 save and reload.
inline QString fuzzText(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

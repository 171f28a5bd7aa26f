#include "odpidouble.h"

#include <gtest/gtest.h>

TEST(Placeholder, builds) {}

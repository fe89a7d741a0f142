/*
 * Checks that a thrown type mismatch carries number 13 and its text when caught as VbError.
 */
#include "platform/VbError.h"

#include <gtest/gtest.h>

TEST(VbError, CarriesNumberAndDescription)
{
    try {
        throw platform::VbError::TypeMismatch();
    } catch (const platform::VbError &e) {
        EXPECT_EQ(e.number(), 13);
        EXPECT_EQ(e.description(), QStringLiteral("Type mismatch"));
    }
}

#include <cstdio>
#include <gtest/gtest.h>

// Cases that print their names, so that the order they ran in can be read from the output also
// where GoogleTest's brief output names none of them. The main is the test support's.
#define PROBE_CASE(name)                                                                           \
    TEST(Probe, name)                                                                              \
    {                                                                                              \
        std::printf("ran %s\n", #name);                                                            \
    }

PROBE_CASE(A)
PROBE_CASE(B)
PROBE_CASE(C)
PROBE_CASE(D)
PROBE_CASE(E)
PROBE_CASE(F)
PROBE_CASE(G)
PROBE_CASE(H)
PROBE_CASE(I)
PROBE_CASE(J)

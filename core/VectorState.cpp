/*
 * Asks the processor whether it can report which register states are in use, and whether the upper
 * YMM halves are in use now; this only happens on x86 builds with GCC or Clang, and elsewhere both
 * answers are false.
 */
#include "VectorState.h"

#ifdef KORVELIN_X86_VECTOR_STATE
#include <cpuid.h>
#endif

bool upperVectorStateKnown()
{
#ifdef KORVELIN_X86_VECTOR_STATE
    // Checked once per process, on the first call, since the CPUID answers do not change.
    static const bool known = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        // XGETBV is enabled by the system (OSXSAVE) ...
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 27)))
            return false;
        // ... and takes ECX = 1.
        if (__get_cpuid_max(0, nullptr) < 0xd)
            return false;
        // In leaf 0xD, subleaf 1, bit 2 of EAX reports that XGETBV accepts ECX = 1.
        __cpuid_count(0xd, 1, a, b, c, d);
        return (a & (1u << 2)) != 0 && __builtin_cpu_supports("avx");
    }();
    return known;
#else
    return false;
#endif
}

bool upperVectorStateInUse()
{
#ifdef KORVELIN_X86_VECTOR_STATE
    // Without that support, XGETBV with ECX = 1 would fault.
    if (!upperVectorStateKnown())
        return false;
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & (1u << 2)) != 0;
#else
    return false;
#endif
}

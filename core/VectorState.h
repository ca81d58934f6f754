// The upper halves of the 256-bit vector registers on x86-64.
//
// Code built for AVX may return with the upper halves of the YMM registers
// still in use; Qt 5's AVX2 solid fills do (qt_memfill32_avx2 passes its
// value to a helper in a YMM register and returns without VZEROUPPER), and
// they run at every widget paint in the GUI thread. Until the upper halves
// are cleared, SSE code pays a transition penalty or a false dependency on
// every instruction, and each call into glibc's AVX maths routines (log,
// exp) costs many times its normal price. Numeric loops of the GUI thread
// therefore clear them first, whatever ran before them.
#ifndef KORVELIN_VECTORSTATE_H
#define KORVELIN_VECTORSTATE_H

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KORVELIN_X86_VECTOR_STATE 1
#endif

// Clears the upper halves of the YMM registers (VZEROUPPER) where the
// processor has them; nothing elsewhere. The low 128 bits, all this code
// uses outside AVX clones, are kept.
inline void clearUpperVectorState()
{
#ifdef KORVELIN_X86_VECTOR_STATE
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        __asm__ volatile("vzeroupper");
#endif
}

// Whether upperVectorStateInUse() can tell: the processor reports which
// register states are in use (XGETBV with ECX = 1).
bool upperVectorStateKnown();
// The upper halves of the YMM registers are in use in this thread (XINUSE
// bit 2); false when upperVectorStateKnown() is false.
bool upperVectorStateInUse();

#endif

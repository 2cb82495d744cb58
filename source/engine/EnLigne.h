#pragma once

// The vector kernels are written as small helpers that must melt into the
// function built for each instruction set: a helper compiled once for the
// baseline and called from an AVX2 loop would cost a call per sample and
// pass vectors through memory.
#if defined (__GNUC__) || defined (__clang__)
 #define ORVANEL_EN_LIGNE inline __attribute__ ((always_inline))
#else
 #define ORVANEL_EN_LIGNE inline
#endif

// Forced inlining for the hot loops of the engine.
#pragma once

#if defined(__GNUC__)
#define KEZ_ALWAYS_INLINE __attribute__((always_inline)) inline
#define KEZ_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#else
#define KEZ_ALWAYS_INLINE inline
#define KEZ_ALWAYS_INLINE_LAMBDA
#endif

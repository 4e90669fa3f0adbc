#pragma once
// For conditions that are a coin flip step after step (a random draw, a count made of one): the
// compiler is told not to guess, so it computes both ways instead of branching, and the CPU
// loses no pipeline to wrong guesses. GCC and Clang read the hint; others ignore it.

namespace engine {

#if defined(__GNUC__) || defined(__clang__)
inline bool Unpredictable(bool condition) {
    return __builtin_expect_with_probability(condition, 1, 0.5);
}
#else
inline bool Unpredictable(bool condition) {
    return condition;
}
#endif

}  // namespace engine

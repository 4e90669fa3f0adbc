#pragma once
// The fastest run the race rules allow: a runner with every statistic at 100, a clean start, a
// full combo from the first step and enough taps to hold the speed cap on every step, down the
// whole track. No real race can beat it, so the game server refuses any best time below it.

// Seconds from the start signal to the step that carries that runner over the finish line.
float FastestRaceSeconds();

// The same in whole milliseconds, rounded down and less one fixed step, so that a real time
// rounded to milliseconds and measured on frame boundaries is never below it.
int FastestRaceMilliseconds();

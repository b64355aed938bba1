#pragma once

// The benchmark's measure of a start: with TNX_QUIT_AFTER_FIRST_FRAME=1 in the environment a
// program says on standard output when its first frame is on screen, then ends the orderly
// way, as closing its window does. Shared by the viewer and the plain window of
// tnx_bench_firstframe, so that both are timed alike. Inert without the variable.

// Whether TNX_QUIT_AFTER_FIRST_FRAME is "1"; read once.
bool QuitsAfterFirstFrame();

// When QuitsAfterFirstFrame(): once the next widget paint of the application has been shown
// (the whole frame it belongs to painted, flushed and taken by the display server), prints
// "first-frame SECONDS", the CLOCK_MONOTONIC time, on standard output and quits the
// application. Call it once the content the frame is to hold is in place. Does nothing
// otherwise.
void QuitAfterNextFrame();

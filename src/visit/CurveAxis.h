#pragma once

namespace corvex {

// A value axis of round numbers for a curve: the range holding [low, high] and the step of its
// grid lines (about four of them), as both the window's curves and the report draw it.
struct CurveAxis {
    double low = 0, high = 1, step = 1;

    static CurveAxis Nice(double low, double high);
    // The decimals a label needs to show every step as it is (2.5 V, not 3 V).
    int Decimals() const;
};

// The step of the time axis's labels for a span of `seconds`, from round ones (10 s, 30 s,
// 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h): at most `labels` of them across.
int TimeStepSeconds(double seconds, int labels);

}  // namespace corvex

// Exponentially smoothed history of up to three channels and the difference of its two oldest
// stored values (the negated one-step change of the smoothed input, length - 2 steps back).
#pragma once

struct deriv_estimator {
    double *x, *y, *z; // length slots per channel
    int length;
    double decay; // weight of the previous smoothed value
    int next_slot;
    int last_slot;
};

// Zeroed channels; a failed allocation stops the program with an assertion naming the condition.
deriv_estimator *create_estimator(int length, double decay);
void add_deriv_point(deriv_estimator *estimator, double x, double y, double z);
void get_deriv(deriv_estimator *estimator, double *x, double *y, double *z);
void destroy_estimator(deriv_estimator *estimator); // the program's estimator lives for the run

/*
 * Smooths each incoming point against the previous smoothed one and keeps the results in a
 * circular history, from which a lagged difference is taken. The three channels share one pair of
 * slot indices. Adding a point moves them; taking the difference changes nothing, so it can be
 * repeated.
 */
#include "motion/velocity.h"

#include "base/require.h"

#include <cstdio>
#include <cstdlib>

deriv_estimator *create_estimator(int length, double decay) {
    deriv_estimator *deriv = static_cast<deriv_estimator *>(calloc(1, sizeof(deriv_estimator)));
    require(deriv != NULL, "velocity", "deriv!=NULL");
    deriv->x = static_cast<double *>(calloc(size_t(length), sizeof(double)));
    deriv->y = static_cast<double *>(calloc(size_t(length), sizeof(double)));
    deriv->z = static_cast<double *>(calloc(size_t(length), sizeof(double)));
    require(deriv->x != NULL, "velocity", "deriv->x!=NULL");
    require(deriv->y != NULL, "velocity", "deriv->y!=NULL");
    require(deriv->z != NULL, "velocity", "deriv->z!=NULL");
    deriv->length = length;
    deriv->decay = decay;
    deriv->next_slot = 0;
    // Slot length - 1 is still zero, so the first point is smoothed against 0: with decay 0.9 an
    // input of 10 is stored as 1.
    deriv->last_slot = length - 1;
    return deriv;
}

void add_deriv_point(deriv_estimator *estimator, double x, double y, double z) {
    const double w = estimator->decay;
    const int next = estimator->next_slot, last = estimator->last_slot;
    estimator->x[next] = w * estimator->x[last] + (1.0 - w) * x;
    estimator->y[next] = w * estimator->y[last] + (1.0 - w) * y;
    estimator->z[next] = w * estimator->z[last] + (1.0 - w) * z;
    estimator->last_slot = next;
    estimator->next_slot = (next + 1) % estimator->length;
}

// The older minus the newer of the two oldest smoothed values: the acceleration display's
// positive scale is chosen for this sign.
void get_deriv(deriv_estimator *estimator, double *x, double *y, double *z) {
    // This is the slot the next point will overwrite. With length 4 the result stays 0 until the
    // third point, when slot 3 is still 0 and slot 0 holds the first value.
    const int oldest = estimator->next_slot;
    const int after_oldest = (oldest + 1) % estimator->length;
    *x = estimator->x[oldest] - estimator->x[after_oldest];
    *y = estimator->y[oldest] - estimator->y[after_oldest];
    *z = estimator->z[oldest] - estimator->z[after_oldest];
}

void destroy_estimator(deriv_estimator *estimator) {
    if (estimator == NULL)
        return;
    free(estimator->x);
    free(estimator->y);
    free(estimator->z);
    free(estimator);
}

/*
 * Draws the random values behind a grain's start, speed and pan. A record is created, given its
 * component by a setter, and then sampled by draw_sample, which makes a unit draw for the shape,
 * then scales and shifts it. The gaussian shapes share one cached value across all records, so the
 * order of draws affects their results.
 */
#include "granular/pdf.h"

#include "base/require.h"
#include "granular/random_integer.h"

#include <cmath>
#include <cstdlib>

int precomputed_next = 0;
double next = 0.0;

static const char module[] = "pdf";

pdf *create_pdf(int size) {
    pdf *pdf_data = static_cast<pdf *>(std::calloc(1, sizeof(pdf)));
    require(pdf_data != nullptr, module, "pdf_data!=NULL");
    pdf_data->types = static_cast<int *>(std::calloc(size, sizeof(int)));
    pdf_data->widths = static_cast<double *>(std::calloc(size, sizeof(double)));
    pdf_data->centres = static_cast<double *>(std::calloc(size, sizeof(double)));
    require(pdf_data->widths != nullptr, module, "pdf_data->widths!=NULL");
    require(pdf_data->centres != nullptr, module, "pdf_data->centres!=NULL");
    require(pdf_data->types != nullptr, module, "pdf_data->types!=NULL");
    pdf_data->n_components = 0;
    pdf_data->max_components = size;
    return pdf_data;
}

// Writes through the record's current arrays, so after set_pdf it changes the caller's own.
void set_pdf_single(pdf *pdf_data, int type, double centre, double width) {
    pdf_data->types[0] = type;
    pdf_data->centres[0] = centre;
    pdf_data->widths[0] = width;
    pdf_data->n_components = 1;
}

void set_pdf(pdf *pdf_data, int n, int *types, double *centres, double *widths) {
    pdf_data->n_components = n;
    pdf_data->types = types;
    pdf_data->centres = centres;
    pdf_data->widths = widths;
}

static double unit_uniform(void) {
    return random_integer() / 32767.0;
}

double rand_gaussian(void) {
    if (precomputed_next) {
        precomputed_next = 0;
        return next;
    }
    double u1, u2, s;
    do {
        u1 = 2.0 * random_integer() / 32767.0 - 1.0;
        u2 = 2.0 * random_integer() / 32767.0 - 1.0;
        // Points outside the unit circle are rejected, as is the centre, where log(s) and the
        // division would fail. Below 1, log(s) is negative, so the square root that follows is
        // real.
        s = u1 * u1 + u2 * u2;
    } while (s >= 1.0 || s == 0.0);
    double f = std::sqrt(-2.0 * std::log(s) / s);
    next = u2 * f;
    precomputed_next = 1;
    return u1 * f;
}

double draw_sample(pdf *pdf_data) {
    if (pdf_data->n_components != 1)
        return 0.0;
    double v;
    switch (pdf_data->types[0]) {
    case pdf_uniform_upper:
        v = std::fabs(unit_uniform() - 0.5);
        break;
    case pdf_uniform_lower:
        v = -std::fabs(unit_uniform() - 0.5);
        break;
    case pdf_gaussian:
        v = rand_gaussian();
        break;
    case pdf_gaussian_upper:
        v = std::fabs(rand_gaussian());
        break;
    case pdf_gaussian_lower:
        v = -std::fabs(rand_gaussian());
        break;
    case pdf_fixed:
        // The centre itself, exact whatever the width (even an infinite one).
        return pdf_data->centres[0];
    default:
        v = unit_uniform() - 0.5;
        break;
    }
    // Uniform with width 100 and centre 200 gives 150 to 250; the upper shape gives 200 to 250.
    return v * pdf_data->widths[0] + pdf_data->centres[0];
}

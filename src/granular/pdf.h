// One-dimensional random distributions for the grain parameters: a list of components (shape,
// centre, width), of which a draw uses exactly one, and a shared standard-normal generator.
#pragma once

// Shape codes of a component. A unit draw v is scaled by the width and shifted by the centre;
// u = random_integer() / 32767.0 reaches both 0.0 and 1.0. Codes outside 0..6 draw as pdf_uniform.
enum {
    pdf_uniform = 0,        // v = u - 0.5
    pdf_uniform_upper = 1,  // v = |u - 0.5|
    pdf_uniform_lower = 2,  // v = -|u - 0.5|
    pdf_gaussian = 3,       // v = z, z standard normal; width is the standard deviation
    pdf_gaussian_upper = 4, // v = |z|
    pdf_gaussian_lower = 5, // v = -|z|
    pdf_fixed = 6           // the draw is the centre itself; consumes no random number
};

struct pdf {
    int *types;
    double *widths;
    double *centres;
    int n_components;   // components in use; a draw needs exactly one
    int max_components; // entries of the arrays the record was created with
};

// The gaussian generator's state, shared by rand_gaussian and the gaussian shapes: normal values
// come in pairs, and the second one of a pair waits here for the next gaussian draw anywhere.
extern int precomputed_next;
extern double next;

// A record with three zero-filled arrays of size entries and no component in use.
pdf *create_pdf(int size);
// One component in entry 0 of the record's current arrays (they must have room for it).
void set_pdf_single(pdf *pdf_data, int type, double centre, double width);
// Points the record at the caller's arrays, which are not copied and must outlive the record.
void set_pdf(pdf *pdf_data, int n, int *types, double *centres, double *widths);

// One value from the distribution; 0.0, consuming nothing, unless exactly one component is used.
double draw_sample(pdf *pdf_data);
// One standard normal value (polar method).
double rand_gaussian(void);

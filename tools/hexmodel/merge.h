// hexmodel --merge: one model with the counts of two, added along each word's path, so that a
// personal model can be folded into a corpus model.
#pragma once

class safe_output;

// Reads the models a and b, adds every word of b with its end count to a, and writes the sum
// into out, opened for the file out_name, which it commits. Returns the exit status: 0, or 1
// after a one-line message on stderr, with the file out_name untouched.
int merge_models(const char *a, const char *b, const char *out_name, safe_output *out);

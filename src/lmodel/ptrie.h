// Probability trie over words and its model file. Each node is one word prefix; slot i < 26 counts
// the word occurrences that continue with letter i, slot 26 those that end here.
//
// Model file: no header; little-endian 32-bit integers. A node is its size entry (alphabet_size)
// followed by its block: letter (1 byte), alphabet_size + 1 counts, word_id, then one child
// entry per slot (0 for none, else the child's size entry and block). N nodes: 221 * N + 4 bytes.
#pragma once

#include <cstdint>
#include <cstdio>

struct ptrie_node {
    int32_t alphabet_size;  // letter slots; every array has alphabet_size + 1 entries
    char letter;            // character on the edge into this node, '*' in a root
    ptrie_node **children;  // slot alphabet_size never has a child
    double *probs;          // counts / sum of counts, filled by ptrie_normalize
    int32_t *counts;
    int32_t word_id;        // 0 when no word ends here, else unique within the model
};

// Module counters, for inspection.
extern int uniq_id;    // next word id to hand out, from 1
extern int created;    // nodes allocated
extern int destroyed;  // nodes released by pruning
extern int reachable;  // nodes written to a model file

ptrie_node *ptrie_create(int alphabet_size);
// Null when the file cannot be opened or does not hold a well-formed model; what was built is
// released. ptrie_read_error() then says why.
ptrie_node *ptrie_read(const char *filename);
ptrie_node *ptrie_recursive_read(FILE *file, int alphabet_size);
const char *ptrie_read_error(void);
void ptrie_write(ptrie_node *root, const char *filename);
void ptrie_write_recurse(ptrie_node *node, FILE *file);
void ptrie_normalize(ptrie_node *node);

int ptrie_code(char c);  // 0..25 for A..Z and a..z, something outside 0..25 otherwise
char ptrie_uncode(int i);
int ptrie_isletter(char c);

// Model construction.
void ptrie_insert(ptrie_node *node, const char *word);
int ptrie_prune(ptrie_node *node, int min_count, double min_ratio, int *has_word);
void prune_sub_tree(ptrie_node *node);

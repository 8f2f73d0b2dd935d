// One update as the interface made it: what the session log and the copy task take from the
// tick.
#pragma once

struct tick_record {
    int pointer_x, pointer_y; // the pointer that the dynamics read, window pixels
    int mx, my;               // plane offset after the update
    int hex_column, hex_row;  // current hexagon after the frame
    int select_state;
    double click_prob;
    bool crossed;       // the current hexagon changed in this update
    const char *symbol; // the label written in this update ("_", "<-", a letter) or ""
};

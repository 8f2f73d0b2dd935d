// One update as the interface made it: what the session log and the copy task take from the
// tick.
#pragma once

struct tick_record {
    int pointer_x, pointer_y; // the pointer that the dynamics read, window pixels
    int mx, my;               // plane offset after the update
    int hex_column, hex_row;  // current hexagon after the frame
    int select_state;
    double click_prob;
    bool crossed;            // the current hexagon changed in this update
    const char *symbol;      // the label written in this update ("_", "<-", a letter, "[W]" a take)
                             // or ""
    bool word_stage = false; // the word stage is open after this update
    const char *offered = ""; // the candidates the stage froze in this update, by spaces, or ""
    const char *taken = "";   // with a take: the letters it added to the word (capitals), else ""
    // A setting the pointer changed in this update, as "key=value" with the log header's key
    // ("speed=1.2"), else "" (the program fills it: the interface does not keep settings).
    const char *setting = "";
};

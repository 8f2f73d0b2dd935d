// --out FILE: the text kept in a file while it is written, so that no ending (a kill, a power
// cut) loses more than the symbol being written. The session's text goes after what FILE held
// before, on a new line; that earlier content is never rewritten, truncated or replaced.
//
// The file is changed in place: each change of the text rewrites only the session's own tail,
// from the first character that differs (a letter is one byte appended; a backspace cuts the
// tail first, then writes what follows), and is synced to the disk. The writing and the sync are
// done by a thread of the module's own, so that the caller's update never waits for the disk:
// the file follows each change at once, and changes made while a sync is under way are written
// together by the next. The file keeps its inode, links, owner and permissions. Until
// out_file_open nothing is kept.
#pragma once

#include <string>

// Opens (creating when missing) FILE, which must be a regular file not kept by another session
// at the same time (an advisory lock says so). False with a one-line reason.
bool out_file_open(const char *path, std::string *error);
int out_file_active(void);
// The session's current text (the written text, as the program would print it): written and
// synced when it changed, in the background. The first failed write is reported on stderr as it
// happens; later changes are still tried.
void out_file_keep(const std::string &text);
// The current text stays as a line of its own; the next text starts a new line (the copy task
// clears the text for each phrase).
void out_file_next_line(void);
// Waits until the file holds the latest text asked for (written and synced, or failed).
void out_file_wait(void);
// Ends the last line with a newline, waits for the writes, syncs and closes the file. True when
// every write of the session succeeded; otherwise false, with a message on stderr for any failure
// not yet told.
bool out_file_close(void);

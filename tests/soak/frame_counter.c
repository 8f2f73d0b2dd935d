/* Preloaded into the program during a soak run: counts the frames it shows. The program copies
 * its back buffer to the window with one blit per frame, so every blit is counted and passed on
 * to the library. The count is written to the file named by HEX_FRAME_COUNT_FILE after every
 * hundredth frame and when the program ends. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef void blit_function(void *source, void *dest, int source_x, int source_y, int dest_x,
                           int dest_y, int width, int height);

static unsigned long frames;
static int count_fd = -1;

static void write_count(void) {
    char text[32];
    int length = snprintf(text, sizeof text, "%lu\n", frames);
    if (count_fd >= 0 && pwrite(count_fd, text, (size_t)length, 0) == length)
        (void)ftruncate(count_fd, length);
}

__attribute__((constructor)) static void open_count_file(void) {
    const char *name = getenv("HEX_FRAME_COUNT_FILE");
    if (name)
        count_fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

__attribute__((destructor)) static void close_count_file(void) {
    write_count();
}

void blit(void *source, void *dest, int source_x, int source_y, int dest_x, int dest_y, int width,
          int height) {
    static blit_function *library_blit;
    if (!library_blit)
        library_blit = (blit_function *)dlsym(RTLD_NEXT, "blit");
    library_blit(source, dest, source_x, source_y, dest_x, dest_y, width, height);
    if (++frames % 100 == 0)
        write_count();
}

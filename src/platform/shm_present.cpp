#include "platform/shm_present.h"

#include "platform/changed_tiles.h"
#include "platform/endings.h"

#include <allegro.h>
#include <xalleg.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <bit>

namespace {

struct shared_image {
    XImage *image = nullptr;
    XShmSegmentInfo segment = {};
    bool being_read = false; // put, its completion not yet seen
};

Display *display = nullptr; // our own connection: the library's is busy on its own thread
Window window = 0;
GC gc = nullptr;
int completion_event = 0;
shared_image images[2];
int drawn = 0;      // the image whose rows the back buffer has
bool shown = false; // whether the other image holds a frame shown

// The library shows its own copy of the window where the window is uncovered; that copy is no
// longer drawn, so the uncovering is noted for the main thread, which shows the last frame.
std::atomic<bool> exposed{false};
void note_exposure(int, int, int, int) {
    exposed.store(true);
}

constexpr int longest_wait_ms = 200; // a display this slow gets the frame torn, not a hang

bool refused = false;
int note_refusal(Display *, XErrorEvent *) {
    refused = true;
    return 0;
}

// The back buffer's pixels are the library's 32-bit colours: the visual must read them alike.
bool same_pixels(const XWindowAttributes &attributes, const XImage *image) {
    const Visual *v = attributes.visual;
    const int native = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return v->c_class == TrueColor && v->red_mask == 0xffUL << _rgb_r_shift_32 &&
           v->green_mask == 0xffUL << _rgb_g_shift_32 &&
           v->blue_mask == 0xffUL << _rgb_b_shift_32 && image->bits_per_pixel == 32 &&
           image->byte_order == native;
}

// A shared image of the window's size; the segment is marked for removal at once, so that it
// goes when both sides let it go, however the process ends.
bool create_image(shared_image *s, const XWindowAttributes &attributes, int w, int h) {
    s->image = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr,
                               &s->segment, w, h);
    if (!s->image)
        return false;
    if (!same_pixels(attributes, s->image))
        return false;
    s->segment.shmid = shmget(IPC_PRIVATE, s->image->bytes_per_line * h, IPC_CREAT | 0600);
    if (s->segment.shmid < 0)
        return false;
    s->segment.shmaddr = static_cast<char *>(shmat(s->segment.shmid, nullptr, 0));
    shmctl(s->segment.shmid, IPC_RMID, nullptr);
    if (s->segment.shmaddr == reinterpret_cast<char *>(-1))
        return false;
    s->image->data = s->segment.shmaddr;
    s->segment.readOnly = True;
    // A display on another machine refuses the attachment: that is an answer, not an ending.
    refused = false;
    XErrorHandler watching = XSetErrorHandler(note_refusal);
    XShmAttach(display, &s->segment);
    XSync(display, False);
    XSetErrorHandler(watching);
    return !refused;
}

void give_rows(BITMAP *back_buffer, const shared_image &s) {
    for (int y = 0; y < back_buffer->h; y++)
        back_buffer->line[y] = reinterpret_cast<unsigned char *>(s.image->data) +
                               static_cast<long>(y) * s.image->bytes_per_line;
}

void note_completions(void) {
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != completion_event)
            continue;
        const auto &done = reinterpret_cast<const XShmCompletionEvent &>(event);
        for (shared_image &s : images)
            if (s.segment.shmseg == done.shmseg)
                s.being_read = false;
    }
}

void wait_until_read(shared_image *s) {
    for (int waited = 0; waited < longest_wait_ms && !sys_display_lost(); waited += 5) {
        note_completions();
        if (!s->being_read)
            return;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 5);
    }
    s->being_read = false;
}

} // namespace

int sys_shm_present_open(BITMAP *back_buffer) {
    if (!back_buffer || !is_memory_bitmap(back_buffer) || bitmap_color_depth(back_buffer) != 32 ||
        !_xwin.window)
        return 0;
    display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    window = _xwin.window;
    XWindowAttributes attributes;
    const bool usable = XShmQueryExtension(display) &&
                        XGetWindowAttributes(display, window, &attributes) &&
                        create_image(&images[0], attributes, back_buffer->w, back_buffer->h) &&
                        create_image(&images[1], attributes, back_buffer->w, back_buffer->h);
    if (!usable) {
        // Closing the connection detaches whatever it attached.
        for (shared_image &s : images)
            if (s.segment.shmaddr && s.segment.shmaddr != reinterpret_cast<char *>(-1))
                shmdt(s.segment.shmaddr);
        XCloseDisplay(display);
        display = nullptr;
        return 0;
    }
    XGCValues values = {};
    values.graphics_exposures = False;
    gc = XCreateGC(display, window, GCGraphicsExposures, &values);
    completion_event = XShmGetEventBase(display) + ShmCompletion;
    drawn = 0;
    shown = false;
    give_rows(back_buffer, images[drawn]);
    _xwin_window_redrawer = note_exposure;
    return 1;
}

// One request a rectangle; the display reads the requests in order, so the completion of the
// last says that it has read them all.
int sys_shm_present(BITMAP *back_buffer, const tile_rect *rects, int count) {
    if (!display)
        return 0;
    if (count <= 0)
        return 1;
    shared_image &finished = images[drawn];
    for (int i = 0; i < count; i++) {
        const tile_rect &r = rects[i];
        XShmPutImage(display, window, gc, finished.image, r.x, r.y, r.x, r.y, r.w, r.h,
                     i == count - 1 ? True : False);
    }
    finished.being_read = true;
    XFlush(display);
    drawn = 1 - drawn;
    shown = true;
    wait_until_read(&images[drawn]);
    give_rows(back_buffer, images[drawn]);
    return 1;
}

void sys_shm_show_exposed(void) {
    if (!display || !exposed.exchange(false) || !shown || sys_display_lost())
        return;
    shared_image &last = images[1 - drawn];
    XShmPutImage(display, window, gc, last.image, 0, 0, 0, 0, last.image->width, last.image->height,
                 True);
    last.being_read = true;
    XFlush(display);
}

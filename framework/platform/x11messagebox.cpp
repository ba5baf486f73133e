/*
 * Shows a message in a plain X window and blocks until it is dismissed. show installs the signal
 * handlers, opens its own connection, measures the lines, maps the window and then alternates
 * between handling queued events and sleeping in poll. A signal reaches that loop as a byte in a
 * pipe, so the loop can wait for the user and for signals in one call. The lines are drawn again
 * on each Expose, since the server need not keep the window's contents.
 */
#include "x11messagebox.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <framework/platform/clipboardtext.h>

#include "x11connection.h"

namespace {

constexpr size_t MaxLines = 40;
constexpr const char* CloseHint = "Press any key or click to close.";

// The message's lines in Latin-1, which the core fonts draw.
std::vector<std::string> splitLines(const std::string& message)
{
    // An empty message gives one empty line, and a message that ends in a newline gives an empty
    // last line, because start may equal the size. Lines past MaxLines are dropped.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= message.size() && lines.size() < MaxLines) {
        const size_t end = message.find('\n', start);
        lines.push_back(ClipboardText::utf8ToLatin1(
            message.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// While the box is up, SIGINT and SIGTERM close it and the process ends as after any fatal error.
// The handler only writes one byte into a pipe that the box's event loop waits on.
int boxSignalPipe = -1;

// write is one of the calls allowed in a signal handler. errno is put back because the interrupted
// code may be about to read it. The pipe does not block when full, and one unread byte is enough
// to end the box.
extern "C" void closeBox(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(boxSignalPipe, &byte, 1);
    errno = savedErrno;
}

// Holds both handlers for as long as the object lives. When no pipe can be made the descriptors
// are -1, the previous handlers stay in place and the box works without signals.
class BoxSignals
{
public:
    BoxSignals()
    {
        if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_pipe[0] = m_pipe[1] = -1;
            return;
        }
        // Set before the handlers, which may run as soon as they are installed.
        boxSignalPipe = m_pipe[1];
        struct sigaction action
        {
        };
        action.sa_handler = closeBox;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
    }
    ~BoxSignals()
    {
        if (m_pipe[0] < 0)
            return;
        // The previous handlers come back before the pipe closes, so closeBox does not write to a
        // closed descriptor.
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
        boxSignalPipe = -1;
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }
    BoxSignals(const BoxSignals&) = delete;
    BoxSignals& operator=(const BoxSignals&) = delete;

    int fd() const { return m_pipe[0]; }

private:
    int m_pipe[2];
    struct sigaction m_previousInt
    {
    };
    struct sigaction m_previousTerm
    {
    };
};

} // namespace

void X11MessageBox::show(const std::string& title, const std::string& message)
{
    // Installed before the box appears, so a signal can never find the box up and unheard.
    const BoxSignals signals;
    X11Connection::prepareThreads();
    std::atomic<bool> lost { false };
    Display* display = X11Connection::open(&lost);
    if (!display)
        return;

    const int screen = DefaultScreen(display);
    const std::vector<std::string> lines = splitLines(message);

    XFontStruct* font = XLoadQueryFont(display, "fixed");
    const int lineHeight = font ? font->ascent + font->descent + 2 : 14;
    int textWidth = 200;
    for (const auto& line : lines) {
        const int width
            = font ? XTextWidth(font, line.c_str(), static_cast<int>(line.size())) : static_cast<int>(line.size()) * 7;
        textWidth = std::max(textWidth, width);
    }
    const int width = std::min(textWidth + 40, DisplayWidth(display, screen));
    // Three lines of 14 pixels give 3 * 14 + 60 = 102: their baselines lie at 30, 44 and 58, and
    // the hint's at 87. A box larger than the screen is cut to it.
    const int height = std::min(static_cast<int>(lines.size()) * lineHeight + 60, DisplayHeight(display, screen));

    const ::Window window
        = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height), 1, BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, title.c_str());
    // Asking for this protocol turns the close button into a ClientMessage; otherwise the window
    // manager would cut the connection.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
    XMapRaised(display, window);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    if (font)
        XSetFont(display, gc, font->fid);

    // Ends on a key or click, on the window's close button, on SIGINT or SIGTERM and when the
    // display goes away.
    bool done = false;
    while (!done) {
        // Queued events are drained before poll, because Xlib may have read them already and the
        // descriptor would then stay silent. XPending also sends the buffered requests, such as
        // the mapping of the window.
        while (!done && !lost && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case Expose:
                    for (size_t i = 0; i < lines.size(); ++i) {
                        XDrawString(display, window, gc, 20, 30 + static_cast<int>(i) * lineHeight, lines[i].c_str(),
                            static_cast<int>(lines[i].size()));
                    }
                    XDrawString(
                        display, window, gc, 20, height - 15, CloseHint, static_cast<int>(std::strlen(CloseHint)));
                    break;
                case KeyPress:
                case ButtonPress:
                case DestroyNotify:
                    done = true;
                    break;
                case ClientMessage:
                    done = static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
                    break;
                default:
                    break;
            }
        }
        if (done || lost)
            break;
        pollfd waits[] = { { ConnectionNumber(display), POLLIN, 0 }, { signals.fd(), POLLIN, 0 } };
        const nfds_t count = signals.fd() >= 0 ? 2 : 1;
        // A signal interrupts poll with EINTR; the loop goes round, and the next poll finds the
        // byte in the pipe.
        if (::poll(waits, count, -1) < 0 && errno != EINTR)
            break;
        if (count == 2 && (waits[1].revents & POLLIN))
            break;
    }

    XFreeGC(display, gc);
    if (font)
        XFreeFont(display, font);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

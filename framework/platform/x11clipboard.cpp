/*
 * Offers the program's text as the X11 CLIPBOARD selection and fetches the text of other owners.
 * After attach, setText stores the text and claims the selection; the event pump then passes
 * requests to handleSelectionRequest, which serves the stored text, and the loss of ownership to
 * handleSelectionClear, which drops it. getText returns the stored text while it is owned and
 * otherwise asks the owner over a connection of its own. The mutex guards only the text and the
 * owned flag, and is not held during X calls.
 */
#include "x11clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <framework/platform/clipboardtext.h>

#include "x11connection.h"

namespace {

constexpr int64_t ClipboardTimeout = 500;

// Reads a whole property into bytes; false when it is larger than the cap or cannot be read.
bool readProperty(Display* display, const ::Window window, const Atom property, Atom& type, std::string& bytes)
{
    unsigned char* data = nullptr;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    // The length is in 32-bit units; asking one unit more than the cap tells an oversized value.
    const long maxUnits = static_cast<long>(ClipboardText::MaxBytes / 4 + 1);
    if (XGetWindowProperty(
            display, window, property, 0, maxUnits, False, AnyPropertyType, &type, &format, &count, &remaining, &data)
        != Success) {
        return false;
    }
    // Bytes left over mean the value exceeds the request: a cap of 1000 would ask for 251 units,
    // or 1004 bytes. Format 8 is required because count is in items of that format, so only then
    // is it a byte count.
    bool ok = remaining == 0 && format == 8;
    if (ok && data)
        bytes.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return ok;
}

} // namespace

void X11Clipboard::attach(_XDisplay* display, const unsigned long window)
{
    m_display = display;
    m_window = window;
    m_clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
    m_utf8StringAtom = XInternAtom(display, "UTF8_STRING", False);
    m_targetsAtom = XInternAtom(display, "TARGETS", False);
}

void X11Clipboard::detach()
{
    forget();
    m_display = nullptr;
    m_window = 0;
}

void X11Clipboard::forget()
{
    const std::lock_guard lock(m_mutex);
    m_owned = false;
    m_text.clear();
}

// The text is stored before the selection is claimed, so a request that follows at once finds the
// new text. Without an attached window the call does nothing.
void X11Clipboard::setText(const std::string& text)
{
    if (!m_display || !m_window)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_text = ClipboardText::sanitizeUtf8(text);
        m_owned = true;
    }
    XSetSelectionOwner(m_display, m_clipboardAtom, m_window, CurrentTime);
    // Another client may have taken the selection, so ownership is read back; keeping the flag
    // would make getText return our text instead of theirs.
    if (XGetSelectionOwner(m_display, m_clipboardAtom) != m_window)
        forget();
    XFlush(m_display);
}

void X11Clipboard::handleSelectionClear(const _XEvent& event)
{
    if (event.xselectionclear.selection == m_clipboardAtom)
        forget();
}

// A reply goes out in every case: a property left at None tells the requestor that it was refused,
// so it need not wait in vain.
void X11Clipboard::handleSelectionRequest(const _XEvent& event)
{
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XSelectionEvent reply {};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Old clients leave the property empty and mean the target's name.
    const Atom property = request.property != None ? request.property : request.target;
    reply.property = None;

    std::string text;
    bool owned = false;
    {
        const std::lock_guard lock(m_mutex);
        owned = m_owned;
        text = m_text;
    }

    if (owned && request.selection == m_clipboardAtom) {
        if (request.target == m_targetsAtom) {
            // Xlib takes format 32 data as an array of longs, even where a long has 64 bits; Atom
            // is an unsigned long, so the array fits as it is.
            const Atom targets[] = { m_targetsAtom, m_utf8StringAtom, XA_STRING };
            XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(targets), 3);
            reply.property = property;
        } else if (request.target == m_utf8StringAtom) {
            XChangeProperty(m_display, request.requestor, property, m_utf8StringAtom, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
            reply.property = property;
        } else if (request.target == XA_STRING) {
            const std::string latin1 = ClipboardText::utf8ToLatin1(text);
            XChangeProperty(m_display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
            reply.property = property;
        }
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(m_display);
}

std::string X11Clipboard::getText()
{
    {
        const std::lock_guard lock(m_mutex);
        // Asking the server here would make us wait for our own event pump to answer.
        if (m_owned)
            return m_text;
    }

    // Another program owns it: ask on a private connection, so that the render thread's event
    // pump never sees our reply and the wait is bounded.
    X11Connection::prepareThreads();
    std::atomic<bool> lost { false };
    Display* display = X11Connection::open(&lost);
    if (!display)
        return {};

    std::string result;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "QUARVEL_CLIPBOARD", False);
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);

    if (XGetSelectionOwner(display, clipboard) != None) {
        // UTF-8 is preferred, and Latin-1 is tried only when the owner refuses it with an empty
        // property. A timeout ends the loop, so a silent owner costs one ClipboardTimeout, and a
        // late refusal followed by silence nearly two.
        for (const Atom target : { utf8String, static_cast<Atom>(XA_STRING) }) {
            XConvertSelection(display, clipboard, target, property, window, CurrentTime);
            XFlush(display);
            XEvent event;
            if (!X11Connection::waitForEvent(display, SelectionNotify, event, ClipboardTimeout, lost))
                break;
            if (event.xselection.property == None)
                continue;
            Atom type = 0;
            std::string bytes;
            // The type the owner actually stored, not the target asked for, decides how the bytes
            // are decoded; with another type the result stays empty.
            const bool ok = readProperty(display, window, property, type, bytes);
            XDeleteProperty(display, window, property);
            // Transfers in pieces (INCR) are only used for data beyond our cap.
            if (ok && type == utf8String)
                result = ClipboardText::sanitizeUtf8(bytes);
            else if (ok && type == XA_STRING)
                result = ClipboardText::latin1ToUtf8(bytes);
            break;
        }
    }

    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return result;
}

/*
 * Reads and watches the X11 root window's properties and publishes an image as its background. A
 * RootWindow holds one connection for reading: watchProperties() turns notifications on,
 * fileDescriptor() gives something to wait on, and changedProperties() drains what arrived.
 * publishRootBackground() opens a separate connection, because it leaves its pixmap behind by
 * changing how the server treats that whole client on closing. The X error handler installed by
 * both is shared by the entire process.
 */
#include "app/linux/X11Root.h"

#include <cstdlib>

// Xlib last: its macros (Status, None, Bool) would otherwise rewrite our own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#undef Status
#undef Bool
#undef None
#undef RootWindow

namespace pallimar::x11 {
namespace {

// X's None, whose macro is undefined above.
constexpr unsigned long noResource = 0;

std::optional<unsigned long> longProperty(Display* display, Window root, const char* name, Atom type) {
    // True asks only for an existing atom: a name no client has ever used gives zero, and nothing
    // is created on the server.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == noResource)
        return std::nullopt;
    Atom actualType = noResource;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, root, atom, 0, 1, False, type, &actualType, &format,
                                          &count, &remaining, &data);
    std::optional<unsigned long> value;
    // On a type mismatch Xlib still succeeds but returns no items, so the type, format and count
    // are checked as well. Of a longer property only the first item is fetched.
    if (status == Success && actualType == type && format == 32 && count == 1 && data)
        value = *reinterpret_cast<unsigned long*>(data); // Xlib hands 32-bit items out as longs
    if (data)
        XFree(data);
    return value;
}

// Our protocol errors (a stale pixmap id, a killed client) must not end the program the way
// Xlib's default handler does.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

AppError noDisplayError() {
    return platformError(QStringLiteral("Nie udało się połączyć z serwerem X11."));
}

struct RootWindow::Handle {
    Display* display = nullptr;
    Window root = 0;
};

RootWindow::RootWindow(std::unique_ptr<Handle> handle)
    : handle_(std::move(handle)) {}

// Closes the connection without a null check: open() is what builds a RootWindow here, and it does
// so only with an open display.
RootWindow::~RootWindow() {
    XCloseDisplay(handle_->display);
}

// Gives null when DISPLAY is unset or the server cannot be reached.
std::unique_ptr<RootWindow> RootWindow::open() {
    if (!std::getenv("DISPLAY"))
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    XSetErrorHandler(ignoreError);
    auto handle = std::make_unique<Handle>();
    handle->display = display;
    handle->root = DefaultRootWindow(display);
    return std::unique_ptr<RootWindow>(new RootWindow(std::move(handle)));
}

std::optional<long> RootWindow::cardinal(const char* property) const {
    const auto value = longProperty(handle_->display, handle_->root, property, XA_CARDINAL);
    if (!value)
        return std::nullopt;
    return long(*value);
}

std::optional<quint32> RootWindow::pixmap(const char* property) const {
    const auto value = longProperty(handle_->display, handle_->root, property, XA_PIXMAP);
    if (!value)
        return std::nullopt;
    // X resource ids fit in 32 bits, so nothing is lost from the wider long.
    return quint32(*value);
}

QSize RootWindow::size() const {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(handle_->display, handle_->root, &attributes))
        return {};
    return QSize(attributes.width, attributes.height);
}

void RootWindow::watchProperties() {
    XSelectInput(handle_->display, handle_->root, PropertyChangeMask);
    // XSelectInput() only queues its request. Without the flush, a caller waiting on the
    // descriptor could wait for events the server was never asked to send.
    XFlush(handle_->display);
}

// Replies read by cardinal(), pixmap() or size() can pull events into Xlib's own queue, and the
// descriptor does not become readable for those; changedProperties() still finds them.
int RootWindow::fileDescriptor() const {
    return ConnectionNumber(handle_->display);
}

QList<QByteArray> RootWindow::changedProperties() {
    QList<QByteArray> names;
    // XPending() reads what has arrived without blocking, whereas XNextEvent() would block on an
    // empty queue. A property changed twice is listed twice, and a deleted one is listed too.
    while (XPending(handle_->display) > 0) {
        XEvent event;
        XNextEvent(handle_->display, &event);
        if (event.type != PropertyNotify)
            continue;
        if (char* name = XGetAtomName(handle_->display, event.xproperty.atom)) {
            names.append(QByteArray(name));
            XFree(name);
        }
    }
    return names;
}

Result<quint32> publishRootBackground(const QImage& image) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::unexpected(noDisplayError());
    XSetErrorHandler(ignoreError);
    const int screen = DefaultScreen(display);
    const Window root = XRootWindow(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    // The image is sent as plain 0xRRGGBB words with no conversion, so any other channel layout
    // would show wrong colours and is refused.
    if ((depth != 24 && depth != 32) || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
        visual->blue_mask != 0xff) {
        XCloseDisplay(display);
        return std::unexpected(platformError(
            QStringLiteral("Ekran X11 używa formatu kolorów, którego aplikacja nie obsługuje (głębia %1)."),
            {QString::number(depth)}));
    }

    // 0xffRRGGBB words: the layout of a 24-bit TrueColor ZPixmap in the client's byte order.
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    // The XImage borrows the QImage's memory, so `pixels` must stay alive until XPutImage() is
    // done. A row is 4 bytes per pixel: 1920 pixels give 7680 bytes.
    XImage* ximage =
        XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, reinterpret_cast<char*>(pixels.bits()),
                     unsigned(pixels.width()), unsigned(pixels.height()), 32, int(pixels.bytesPerLine()));
    if (!ximage) {
        XCloseDisplay(display);
        return std::unexpected(
            platformError(QStringLiteral("Nie udało się przekazać tapety do serwera X11.")));
    }
    // XCreateImage() presumes the server's byte order, but these words are in this machine's; with
    // the order stated, XPutImage() swaps them when the two differ.
    ximage->byte_order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? LSBFirst : MSBFirst;
    // Sized by the image, not the screen. X tiles a smaller background, so a 1920x1080 image on a
    // 3840x1080 root would appear twice side by side.
    const Pixmap pixmap =
        XCreatePixmap(display, root, unsigned(pixels.width()), unsigned(pixels.height()), unsigned(depth));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, ximage, 0, 0, 0, 0, unsigned(pixels.width()), unsigned(pixels.height()));
    XFreeGC(display, gc);
    ximage->data = nullptr; // the pixels belong to the QImage
    XDestroyImage(ximage);

    // The previous background, if it was published the same way, belongs to a retained client of
    // its own; killing that client frees it. Only when both properties agree is it ours to free.
    const Atom rootId = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Atom esetrootId = XInternAtom(display, "ESETROOT_PMAP_ID", False);
    // Both must be read before they are overwritten below, or the previous pixmap's id would be
    // lost and its memory kept on the server.
    const auto previousRoot = longProperty(display, root, "_XROOTPMAP_ID", XA_PIXMAP);
    const auto previousEsetroot = longProperty(display, root, "ESETROOT_PMAP_ID", XA_PIXMAP);
    if (previousRoot && previousEsetroot && *previousRoot == *previousEsetroot && *previousRoot != noResource)
        XKillClient(display, *previousRoot);

    // Xlib reads 32-bit items from an array of longs, so the id is passed as a full unsigned long.
    const unsigned long id = pixmap;
    XChangeProperty(display, root, rootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
    // The same id goes into both properties, which is how the next call recognises this pixmap as
    // one it may free.
    XChangeProperty(display, root, esetrootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    // A new background pixmap is not painted by itself; clearing the window draws it.
    XClearWindow(display, root);
    // The pixmap must outlive this connection: the server keeps a retained client's resources.
    XSetCloseDownMode(display, RetainPermanent);
    // Waits until the server has handled everything above, so the pixmap and both properties are
    // in place when the id is returned.
    XSync(display, False);
    XCloseDisplay(display);
    return quint32(id);
}

// RandR describes outputs from version 1.2 on: 1.1 gives false, 1.2 and 2.0 give true. A server
// without the extension or out of reach gives false.
bool serverReportsOutputs() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int major = 0;
    int minor = 0;
    const bool reports =
        XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));
    XCloseDisplay(display);
    return reports;
}

} // namespace pallimar::x11

/*
 * Asks a Wayland compositor for its outputs over a short-lived connection and turns the answers
 * into pixel sizes by output name. askWaylandOutputs() connects a socket, hands it to libwayland
 * and lets an OutputsConversation make two round trips under one deadline: the first finds and
 * binds the outputs, the second collects what they announce. Listener callbacks write into
 * BoundOutput objects, whose facts are copied out before the conversation closes the connection.
 * waylandOutputPixels() then works on that list alone.
 */
#include "app/linux/WaylandOutputs.h"

#include <QDeadlineTimer>
#include <QFile>

#include <wayland-client.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace pallimar {
namespace {

// poll() takes a negative timeout as waiting forever, so none leaves here. An expired deadline
// gives 0, which looks at the socket once without waiting.
int remainingMs(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

// The compositor's socket, connected without waiting: libwayland's own connect blocks while a
// compositor that no longer accepts has its queue full.
int connectedSocket(const QString& display) {
    // An absolute path is used as it stands and needs no XDG_RUNTIME_DIR; a plain name such as
    // wayland-0 is looked up in that folder. Every failure gives -1.
    if (display.isEmpty())
        return -1;
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!display.startsWith(u'/') && runtimeFolder.isEmpty())
        return -1;
    const QByteArray path =
        QFile::encodeName(display.startsWith(u'/') ? display : runtimeFolder + u'/' + display);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating zero that the cleared `address` supplies: where sun_path
    // holds 108 bytes, a path of 107 passes and one of 108 is refused.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // On a non-blocking Unix socket a full queue makes connect() fail at once instead of waiting,
    // and that counts as unreachable.
    if (socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

// The user data of an output's listeners: events fill `facts`, while `version` is the version
// actually bound, which decides whether xdg-output has to be asked for the name.
struct BoundOutput {
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    uint32_t version = 0;
    WaylandOutput facts;
};

// The events of no interest still need a function, because libwayland aborts the program when an
// event arrives for an empty listener slot.
const wl_output_listener outputListener = {
    .geometry = [](void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                   const char*,
                   int32_t transform) { static_cast<BoundOutput*>(data)->facts.transform = transform; },
    .mode = [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
               int32_t) { static_cast<BoundOutput*>(data)->facts.announceMode(flags, width, height); },
    .done = [](void*, wl_output*) {},
    .scale = [](void*, wl_output*, int32_t) {},
    .name = [](void* data, wl_output*,
               const char* name) { static_cast<BoundOutput*>(data)->facts.name = QString::fromUtf8(name); },
    .description = [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener xdgOutputListener = {
    .logical_position = [](void*, zxdg_output_v1*, int32_t, int32_t) {},
    .logical_size = [](void*, zxdg_output_v1*, int32_t, int32_t) {},
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void* data, zxdg_output_v1*,
               const char* name) { static_cast<BoundOutput*>(data)->facts.name = QString::fromUtf8(name); },
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

// `data` is the `answered` flag on roundtrip()'s stack.
const wl_callback_listener syncListener = {
    .done = [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; },
};

// One short conversation with the compositor: bind every output, hear what each announces, hang up.
class OutputsConversation {
public:
    explicit OutputsConversation(wl_display* display)
        : display_(display) {}
    // Proxies belong to the connection, so they are destroyed before it is closed. This also runs
    // after a failed round trip, when some of them may not exist yet.
    ~OutputsConversation() {
        for (const auto& bound : outputs_) {
            if (bound->xdgOutput)
                zxdg_output_v1_destroy(bound->xdgOutput);
            wl_output_destroy(bound->output);
        }
        if (xdgOutputManager_)
            zxdg_output_manager_v1_destroy(xdgOutputManager_);
        if (registry_)
            wl_registry_destroy(registry_);
        wl_display_disconnect(display_);
    }
    // A copy would destroy the same proxies and close the same connection twice.
    OutputsConversation(const OutputsConversation&) = delete;
    OutputsConversation& operator=(const OutputsConversation&) = delete;

    std::optional<QList<WaylandOutput>> outputs(const QDeadlineTimer& deadline) {
        static const wl_registry_listener registryListener = {
            .global = onGlobal,
            .global_remove = [](void*, wl_registry*, uint32_t) {},
        };
        // The compositor handles requests in order, so the answer to a sync sent after this
        // request comes behind the announcements of the globals. The same order makes the second
        // round trip cover the outputs bound during the first.
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &registryListener, this);
        // The globals: each output is bound as it is announced.
        if (!roundtrip(deadline))
            return std::nullopt;
        askXdgOutputNames();
        // What each output announces on binding.
        if (!roundtrip(deadline))
            return std::nullopt;
        // Reached only when both round trips were answered; an output heard halfway is not handed
        // out.
        QList<WaylandOutput> outputs;
        for (const auto& bound : outputs_)
            outputs.append(bound->facts);
        return outputs;
    }

private:
    static constexpr uint32_t namedOutputVersion = 4;    // wl_output's name event
    static constexpr uint32_t namedXdgOutputVersion = 2; // xdg-output's name event

    void bindOutput(uint32_t name, uint32_t version) {
        auto bound = std::make_unique<BoundOutput>();
        // Binding above the offered version is a protocol error, and nothing past version 4 is
        // used here. An offer of 3 is bound at 3, and its name then comes from xdg-output.
        bound->version = std::min(version, namedOutputVersion);
        bound->output =
            static_cast<wl_output*>(wl_registry_bind(registry_, name, &wl_output_interface, bound->version));
        // The listener is attached before any further event is dispatched, so no announcement is
        // missed. Moving the pointer into the vector afterwards leaves the object's address
        // unchanged.
        wl_output_add_listener(bound->output, &outputListener, bound.get());
        outputs_.push_back(std::move(bound));
    }

    // Outputs too old to name themselves are named by xdg-output, where the compositor has it.
    void askXdgOutputNames() {
        // Zero means no usable manager was announced. This waits for the end of the first round
        // trip because globals come in no fixed order, and the manager may follow the outputs.
        if (!xdgOutputManagerName_)
            return;
        for (const auto& bound : outputs_) {
            if (bound->version >= namedOutputVersion)
                continue;
            // Bound once, for the first output that needs it; when all outputs name themselves it
            // is never bound.
            if (!xdgOutputManager_)
                xdgOutputManager_ = static_cast<zxdg_output_manager_v1*>(
                    wl_registry_bind(registry_, xdgOutputManagerName_, &zxdg_output_manager_v1_interface,
                                     std::min(xdgOutputManagerVersion_, 3u)));
            bound->xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager_, bound->output);
            zxdg_output_v1_add_listener(bound->xdgOutput, &xdgOutputListener, bound.get());
        }
    }

    // A sync request and its answer, reading only as long as the deadline allows: a compositor that
    // has stopped answering must not stop the program.
    bool roundtrip(const QDeadlineTimer& deadline) {
        bool answered = false;
        wl_callback* sync = wl_display_sync(display_);
        wl_callback_add_listener(sync, &syncListener, &answered);
        bool failed = false;
        while (!answered && !failed)
            failed = !dispatchSome(deadline);
        // Must go before `answered` leaves scope, or an answer arriving after a timeout would be
        // written to a dead stack variable.
        wl_callback_destroy(sync);
        return answered;
    }

    // One step of reading: false means the connection failed or time is up, true means roundtrip()
    // may look at its flag again. Once wl_display_prepare_read() succeeds, each path has to end in
    // a cancel or a read, as libwayland counts the announced readers.
    bool dispatchSome(const QDeadlineTimer& deadline) {
        if (wl_display_prepare_read(display_) != 0) // events already queued: handle those first
            return wl_display_dispatch_pending(display_) >= 0;
        const int flushed = wl_display_flush(display_);
        // EAGAIN means the socket's send buffer is full, not that the connection broke; poll()
        // then also waits for room to write, and the next step flushes the rest.
        if (flushed < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            return false;
        }
        pollfd socket{wl_display_get_fd(display_), short(POLLIN | (flushed < 0 ? POLLOUT : 0)), 0};
        const int ready = ::poll(&socket, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) {
            wl_display_cancel_read(display_);
            return !deadline.hasExpired();
        }
        if (ready <= 0 || !(socket.revents & POLLIN)) {
            // Timeouts, poll errors and a hang-up without data end up here. The exact comparison
            // with POLLOUT keeps a hang-up or error flag from passing as room to write.
            wl_display_cancel_read(display_);
            // Only room to write the rest of the requests: go on, unless time is up.
            return ready > 0 && socket.revents == POLLOUT && !deadline.hasExpired();
        }
        // Reading only queues the events; dispatching them is what calls the listeners.
        return wl_display_read_events(display_) == 0 && wl_display_dispatch_pending(display_) >= 0;
    }

    static void onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
        auto* self = static_cast<OutputsConversation*>(data);
        if (std::strcmp(interface, wl_output_interface.name) == 0) {
            self->bindOutput(name, version);
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
                   version >= namedXdgOutputVersion) {
            self->xdgOutputManagerName_ = name;
            self->xdgOutputManagerVersion_ = version;
        }
    }

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    uint32_t xdgOutputManagerName_ = 0;
    uint32_t xdgOutputManagerVersion_ = 0;
    zxdg_output_manager_v1* xdgOutputManager_ = nullptr;
    std::vector<std::unique_ptr<BoundOutput>> outputs_; // listeners hold their addresses
};

} // namespace

void WaylandOutput::announceMode(uint32_t flags, int32_t width, int32_t height) {
    if (flags & WL_OUTPUT_MODE_CURRENT)
        currentMode = QSize(width, height);
}

OutputPixels waylandOutputPixels(const QList<WaylandOutput>& outputs) {
    OutputPixels pixels;
    for (const WaylandOutput& output : outputs)
        if (!output.name.isEmpty() && !output.currentMode.isEmpty())
            pixels.insert(output.name, turnedByTransform(output.currentMode, output.transform));
    return pixels;
}

QList<WaylandOutput> askWaylandOutputs(const QString& display, int timeoutMs) {
    // Counts from before connecting and covers both round trips together, so the second gets only
    // what the first left.
    const QDeadlineTimer deadline(timeoutMs);
    const int socket = connectedSocket(display);
    if (socket < 0)
        return {};
    wl_display* connection = wl_display_connect_to_fd(socket); // closes the socket if it fails
    if (!connection)
        return {};
    // The temporary lives until the end of this statement, so the list is taken out before its
    // destructor disconnects.
    return OutputsConversation(connection).outputs(deadline).value_or(QList<WaylandOutput>());
}

} // namespace pallimar

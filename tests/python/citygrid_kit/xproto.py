"""What no command-line tool of Debian does for us, spoken over the X server's socket: asking the
window manager to close a window (_NET_CLOSE_WINDOW), as a taskbar or pager does (xdotool's
windowclose destroys the window instead, which no user can do); the pieces from which the kit
tells that the window manager has placed a window, by what the server says about it; a log of every
window's places and sizes, as the server records them; and telling that a window manager handles
windows, by giving it one.
The benchmarks and the Wayland test use it too: to find a window and read its properties and
pixels, to press keys and buttons through the X test extension (XTEST), and to hear what is drawn
from the DAMAGE extension.

Errors come back as XError from the call that reads them. A connection made with
drop_async_errors=True drops the errors of requests that have no reply instead, as a client does
that watches windows which may go away before its request arrives."""

import collections
import select
import socket
import struct
import threading
import time

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY = 1 << 17
_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20
PROPERTY_CHANGE = 1 << 22
_CW_EVENT_MASK = 1 << 11
MAP_NOTIFY, REPARENT_NOTIFY, CONFIGURE_NOTIFY, PROPERTY_NOTIFY = 19, 21, 22, 28
_CREATE_NOTIFY, _DESTROY_NOTIFY, UNMAP_NOTIFY, _GRAVITY_NOTIFY = 16, 17, 18, 24

# Atoms that every X server predefines: no round trip to look them up.
WM_NAME, WM_NORMAL_HINTS, WM_CLASS, WM_TRANSIENT_FOR = 39, 40, 67, 68
_WINDOW = 33

# The kinds of input event that the X test extension fakes, by their core event codes.
KEY_PRESS, KEY_RELEASE, BUTTON_PRESS, BUTTON_RELEASE, MOTION = 2, 3, 4, 5, 6

# How DAMAGE reports: every rectangle drawn, each as it is drawn.
DAMAGE_RAW_RECTANGLES = 0

# A window that a client creates on the root (CreateNotify): override_redirect is true for menus,
# tool tips and other windows that no window manager handles.
Created = collections.namedtuple("Created", "window override_redirect")
# What DAMAGE reports drawn on a drawable: area is the drawn rectangle and geometry the
# drawable's own, each (x, y, width, height).
Damaged = collections.namedtuple("Damaged", "drawable area geometry")


class XError(Exception):
    pass


def _pad4(n):
    return (4 - n % 4) % 4


class Connection:
    """One connection to a local X server without authorisation, as Xvfb started without -auth
    accepts it."""

    def __init__(self, display, drop_async_errors=False):
        number = display.split(":", 1)[1].split(".", 1)[0]
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.settimeout(10)
        self._sock.connect(f"/tmp/.X11-unix/X{number}")
        self._seq = 0
        self._events = collections.deque()
        self._drop_async_errors = drop_async_errors
        self._atoms = {}
        self._extensions = {}
        self._keycodes = None
        self._sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self._recv(8)
        body = self._recv(struct.unpack_from("<H", head, 6)[0] * 4)
        if head[0] != 1:
            raise XError("connection refused: " + body[: head[1]].decode(errors="replace"))
        self._id_base, self._id_mask = struct.unpack_from("<II", body, 4)
        self._next_id = 1
        vendor_len, _, _, formats, image_order = struct.unpack_from("<HHBBB", body, 16)
        self._image_order = "big" if image_order else "little"
        self._keycode_range = struct.unpack_from("<BB", body, 26)
        pixmaps = 32 + vendor_len + _pad4(vendor_len)
        # bits per pixel and the padding of a scanline in bits, by depth, for the images of GetImage
        self._pixmap_formats = {
            depth: (bits, pad)
            for depth, bits, pad in (
                struct.unpack_from("<BBB", body, pixmaps + 8 * i) for i in range(formats)
            )
        }
        screen = pixmaps + 8 * formats
        self.root = struct.unpack_from("<I", body, screen)[0]
        # the first screen's width and height in pixels
        self.screen_size = struct.unpack_from("<HH", body, screen + 20)

    def close(self):
        self._sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _recv(self, n):
        data = b""
        while len(data) < n:
            chunk = self._sock.recv(n - len(data))
            if not chunk:
                raise XError("the X server closed the connection")
            data += chunk
        return data

    def _request(self, opcode, data1, body=b""):
        assert len(body) % 4 == 0
        self._sock.sendall(struct.pack("<BBH", opcode, data1, 1 + len(body) // 4) + body)
        self._seq = (self._seq + 1) & 0xFFFF
        return self._seq

    def _packet(self):
        """The next reply, event or error (its first byte 1, above 1, 0)."""
        packet = self._recv(32)
        if packet[0] == 1:
            packet += self._recv(struct.unpack_from("<I", packet, 4)[0] * 4)
        return packet

    @staticmethod
    def _error(packet):
        sequence = struct.unpack_from("<H", packet, 2)[0]
        return XError(f"X error {packet[1]} for request {packet[10]} (sequence {sequence})")

    def _reply(self, seq):
        # events that come first are kept for next_event
        while True:
            packet = self._packet()
            if packet[0] == 0:
                # replies come in order: an error of another sequence is a request's without a reply
                if not (self._drop_async_errors and struct.unpack_from("<H", packet, 2)[0] != seq):
                    raise self._error(packet)
            elif packet[0] == 1:
                if struct.unpack_from("<H", packet, 2)[0] == seq:
                    return packet
            else:
                self._events.append(packet)

    def next_event(self, timeout):
        """The next event the server sends, or None when none comes within timeout seconds."""
        if self._events:
            return self._events.popleft()
        deadline = time.monotonic() + timeout
        while select.select([self._sock], [], [], max(0.0, deadline - time.monotonic()))[0]:
            packet = self._packet()
            if packet[0] > 1:
                return packet
            if packet[0] == 0 and not self._drop_async_errors:
                raise self._error(packet)
        return None

    def atom(self, name):
        # an atom, once made, names the same string for the server's whole life
        if name not in self._atoms:
            raw = name.encode()
            body = struct.pack("<HH", len(raw), 0) + raw + b"\0" * _pad4(len(raw))
            reply = self._reply(self._request(16, 0, body))  # InternAtom
            self._atoms[name] = struct.unpack_from("<I", reply, 8)[0]
        return self._atoms[name]

    def _atom(self, name):
        return name if isinstance(name, int) else self.atom(name)

    def select_input(self, window, mask):
        self._request(2, 0, struct.pack("<III", window, _CW_EVENT_MASK, mask))  # ChangeWindowAttributes

    def watch_children(self, window):
        """From now on the window's children are reported as they are made (see created)."""
        self.select_input(window, _SUBSTRUCTURE_NOTIFY)

    def watch_end(self, window):
        """From now on the window's own unmapping and destruction are reported (see ended), also
        while a window manager's frame holds it."""
        self.select_input(window, STRUCTURE_NOTIFY)

    def _tree(self, window):
        reply = self._reply(self._request(15, 0, struct.pack("<I", window)))  # QueryTree
        parent, count = struct.unpack_from("<IH", reply, 12)
        return parent, struct.unpack_from(f"<{count}I", reply, 32)

    def parent(self, window):
        return self._tree(window)[0]

    def children(self, window):
        """The window's children, the lowest in the stack first."""
        return self._tree(window)[1]

    def top_level(self, window):
        """The window's ancestor that is a child of the root: the window manager's frame, once it
        has framed the window."""
        while True:
            parent = self.parent(window)
            if parent == self.root or parent == 0:
                return window
            window = parent

    def top_windows(self):
        """The root's children, each followed by its own children: a window manager puts each
        top-level window into a frame window of its own. A window that goes away meanwhile has
        no children."""
        found = []
        for top in self.children(self.root):
            found.append(top)
            try:
                found.extend(self.children(top))
            except XError:
                continue
        return found

    def viewable_window(self, title):
        """The first viewable window of top_windows whose WM_NAME is title; None if there is
        none."""
        for window in self.top_windows():
            try:
                if self.text(window, WM_NAME) == title and self.viewable(window):
                    return window
            except XError:  # gone meanwhile
                continue
        return None

    def viewable(self, window):
        """Whether the window and all its ancestors are mapped."""
        reply = self._reply(self._request(3, 0, struct.pack("<I", window)))  # GetWindowAttributes
        return reply[26] == 2  # map state Viewable

    def _property(self, window, name):
        body = struct.pack("<IIIII", window, self._atom(name), 0, 0, 1024)  # any type, 4 KiB
        reply = self._reply(self._request(20, 0, body))  # GetProperty
        form, count = reply[1], struct.unpack_from("<I", reply, 16)[0]
        return form, reply[32 : 32 + count * form // 8]

    def cardinals(self, window, name):
        """A property of 32-bit values as a tuple; None when the window lacks it."""
        form, data = self._property(window, name)
        if form != 32 or not data:
            return None
        return struct.unpack(f"<{len(data) // 4}I", data)

    def text(self, window, name):
        """A property of 8-bit values as a string; None when the window lacks it."""
        form, data = self._property(window, name)
        if form != 8:
            return None
        return data.decode(errors="replace")

    def translate(self, window, x, y):
        """The point (x, y) of the window in the root's coordinates."""
        body = struct.pack("<IIhh", window, self.root, x, y)
        reply = self._reply(self._request(40, 0, body))  # TranslateCoordinates
        return struct.unpack_from("<hh", reply, 12)

    def pixels(self, drawable, x, y, width, height):
        """The pixel values of a rectangle of the drawable, row by row, as the server holds them
        (ZPixmap, all planes)."""
        body = struct.pack("<IhhHHI", drawable, x, y, width, height, 0xFFFFFFFF)
        reply = self._reply(self._request(73, 2, body))  # GetImage
        depth = reply[1]
        bits, pad = self._pixmap_formats[depth]
        if bits % 8:
            raise XError(f"pixels of {bits} bits at depth {depth} are not read here")
        size = bits // 8
        stride = (width * bits + pad - 1) // pad * pad // 8
        mask = (1 << depth) - 1
        return [
            int.from_bytes(reply[at : at + size], self._image_order) & mask
            for row in range(height)
            for at in range(32 + row * stride, 32 + row * stride + width * size, size)
        ]

    def sync(self):
        self._reply(self._request(43, 0))  # GetInputFocus: a round trip

    def _new_id(self):
        # the lowest bit of the mask counts the ids this connection may make
        step = self._id_mask & -self._id_mask
        resource = self._id_base | (self._next_id * step & self._id_mask)
        self._next_id += 1
        return resource

    def selection_owner(self, name):
        """The window owning a selection, such as a manager's (WM_S0, _NET_WM_CM_S0); 0 for none."""
        reply = self._reply(self._request(23, 0, struct.pack("<I", self.atom(name))))  # GetSelectionOwner
        return struct.unpack_from("<I", reply, 8)[0]

    def wait_managed(self, timeout):
        """Maps a small window of this connection's own and waits until a window manager has taken
        it over: the manager sets WM_STATE on every window it manages, only once it handles windows.
        The window is destroyed again. Returns whether that happened within timeout seconds."""
        deadline = time.monotonic() + timeout
        window = self._new_id()
        # CreateWindow: depth and visual from the root, InputOutput, with an event mask
        body = struct.pack(
            "<IIhhHHHHII", window, self.root, 0, 0, 16, 16, 0, 1, 0, _CW_EVENT_MASK
        ) + struct.pack("<I", STRUCTURE_NOTIFY | PROPERTY_CHANGE)
        self._request(1, 0, body)
        self._request(8, 0, struct.pack("<I", window))  # MapWindow
        try:
            while self.cardinals(window, "WM_STATE") is None:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return False
                # an event about the window (WM_STATE set, a reparenting), or a quarter of a second
                self.next_event(min(remaining, 0.25))
            return True
        finally:
            self._request(4, 0, struct.pack("<I", window))  # DestroyWindow
            self.sync()

    def send_client_message(self, window, kind, values, to_root=True):
        """Sends a ClientMessage of type kind about the window, its data five 32-bit values: to the
        root for its window manager (substructure redirect), as a pager or taskbar asks the manager,
        or with to_root false to the window itself with no event mask, as the manager speaks to a
        program's window (WM_PROTOCOLS)."""
        data = struct.pack("<5I", *values)
        event = struct.pack("<BBHII", CLIENT_MESSAGE, 32, 0, window, self._atom(kind)) + data
        destination, mask = (
            (self.root, _SUBSTRUCTURE_NOTIFY | _SUBSTRUCTURE_REDIRECT) if to_root else (window, 0)
        )
        self._request(25, 0, struct.pack("<II", destination, mask) + event)  # SendEvent
        self.sync()

    def request_close(self, window):
        """What a pager sends: the window manager then closes the window its own way."""
        self.send_client_message(window, "_NET_CLOSE_WINDOW", (0, 2, 0, 0, 0))  # CurrentTime, a pager

    def request_minimise(self, window):
        """What a taskbar or a title bar's button asks for: the window manager minimises the window
        (WM_CHANGE_STATE to IconicState), or refuses as its own policy says."""
        iconic = 3
        self.send_client_message(window, "WM_CHANGE_STATE", (iconic, 0, 0, 0, 0))

    def set_transient_for(self, window, owner):
        """Makes window transient for owner (WM_TRANSIENT_FOR), as a program does that wants its
        dialog kept with another window."""
        body = struct.pack("<IIIBxxxII", window, WM_TRANSIENT_FOR, _WINDOW, 32, 1, owner)
        self._request(18, 0, body)  # ChangeProperty, Replace
        self.sync()

    def keycode(self, keysym):
        """The key that types keysym (a Latin-1 character's code point, or 0xFF0D for Return and
        the like), found in the server's keyboard map, read once: in its first column (no
        modifier) if any key has it there."""
        if self._keycodes is None:
            first, last = self._keycode_range
            reply = self._reply(self._request(101, 0, struct.pack("<BBxx", first, last - first + 1)))
            per_key, count = reply[1], struct.unpack_from("<I", reply, 4)[0]
            keysyms = struct.unpack_from(f"<{count}I", reply, 32)
            self._keycodes = {}
            for column in range(per_key):
                for i in range(last - first + 1):
                    self._keycodes.setdefault(keysyms[i * per_key + column], first + i)
        if keysym not in self._keycodes:
            raise XError(f"no key types the keysym {keysym:#x}")
        return self._keycodes[keysym]

    def _extension(self, name):
        """An extension's major opcode and its first event code; XError where the server lacks it."""
        if name not in self._extensions:
            raw = name.encode()
            body = struct.pack("<HH", len(raw), 0) + raw + b"\0" * _pad4(len(raw))
            reply = self._reply(self._request(98, 0, body))  # QueryExtension
            present, major, first_event = struct.unpack_from("<BBB", reply, 8)
            if not present:
                raise XError(f"the X server lacks the {name} extension")
            self._extensions[name] = major, first_event
        return self._extensions[name]

    def fake_input(self, kind, detail=0, x=0, y=0):
        """What the X test extension (XTEST FakeInput) makes the server do as if a device did it: a
        key (detail its keycode) or a button (detail its number) pressed or released, or the pointer
        moved to the point (x, y) of the screen."""
        major = self._extension("XTEST")[0]
        body = struct.pack("<BBxxIIxxxxxxxxhhxxxxxxxx", kind, detail, 0, 0, x, y)  # at once, this screen
        self._request(major, 2, body)

    def _damage(self):
        """DAMAGE's major opcode and its first event code; its version asked for once, which the
        server needs before any other request of it."""
        if "DAMAGE" not in self._extensions:
            major, _ = self._extension("DAMAGE")
            self._reply(self._request(major, 0, struct.pack("<II", 1, 1)))  # QueryVersion 1.1
        return self._extensions["DAMAGE"]

    def damage_create(self, drawable, level=DAMAGE_RAW_RECTANGLES):
        """Has DAMAGE report what is drawn on the drawable (see damaged); returns the damage object,
        which the server frees with the drawable."""
        damage = self._new_id()
        self._request(self._damage()[0], 1, struct.pack("<IIBxxx", damage, drawable, level))
        return damage

    def damage_destroy(self, damage):
        self._request(self._damage()[0], 2, struct.pack("<I", damage))

    def damage_subtract(self, damage):
        """Counts everything drawn so far as repaired: reports start afresh."""
        self._request(self._damage()[0], 3, struct.pack("<III", damage, 0, 0))  # all of it

    def damaged(self, event):
        """The DamageNotify that event is, or None for another event."""
        if event[0] & 0x7F != self._damage()[1]:
            return None
        drawable = struct.unpack_from("<I", event, 4)[0]
        return Damaged(
            drawable, struct.unpack_from("<hhHH", event, 16), struct.unpack_from("<hhHH", event, 24)
        )

    @staticmethod
    def ended(event):
        """The window that event, an UnmapNotify or DestroyNotify, tells is unmapped or gone, or
        None for another event."""
        if event[0] & 0x7F not in (UNMAP_NOTIFY, _DESTROY_NOTIFY):
            return None
        return struct.unpack_from("<I", event, 8)[0]

    @staticmethod
    def created(event):
        """The CreateNotify that event is, or None for another event."""
        if event[0] & 0x7F != _CREATE_NOTIFY:
            return None
        return Created(struct.unpack_from("<I", event, 8)[0], bool(event[22]))


# What the server's record of the protocol tells in each of its answers.
_FROM_SERVER, _START_OF_DATA = 0, 4


class WindowState:
    """A window as the server had it just after one event: where it is in its parent, its size,
    its X border and whether it is mapped."""

    def __init__(self, event, parent, x, y, width, height, border, mapped):
        self.event, self.parent = event, parent
        self.x, self.y, self.width, self.height, self.border = x, y, width, height, border
        self.mapped = mapped

    def key(self):
        return self.parent, self.x, self.y, self.width, self.height, self.border, self.mapped

    def __repr__(self):
        where = "on the root" if self.parent is None else f"in {self.parent:#x}"
        shown = "mapped" if self.mapped else "unmapped"
        size = f"{self.width}x{self.height}+{self.x}+{self.y} border {self.border}"
        return f"{self.event}: {size} {where}, {shown}"


class GeometryLog:
    """Every place and size that the windows made from now on take, from the moment the server
    makes them, as the server itself records them (its RECORD extension): every event of a
    window's making, mapping, moving, resizing, reparenting and end that reaches any client, in the
    order the server sends them, so that nothing waits for this end to begin watching a new window
    in time. The log watches the root's substructure, so that every change of a window on the
    root reaches a client; a window that left the root while no client watched it or its new
    parent may have changed unseen, and complete() tells those apart. Use as a context manager;
    the record is read on a thread of its own, so that the server never waits for this end."""

    def __init__(self, display):
        self._connection = Connection(display)
        # the root's watch: the server leaves the recording connection's own events out of the record
        self._watch = Connection(display)
        self._root = self._connection.root
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._states = collections.defaultdict(list)
        self._current = {}
        # the windows that left the root while no client watched them or their new parent
        self._left_unwatched = set()
        self._thread = None

    def __enter__(self):
        self._watch.select_input(self._root, _SUBSTRUCTURE_NOTIFY)
        self._watch.sync()
        connection = self._connection
        major = connection._extension("RECORD")[0]
        connection._reply(connection._request(major, 0, struct.pack("<HH", 1, 13)))  # RecordQueryVersion
        context = connection._new_id()
        all_clients = 3
        # one range: the events from CreateNotify to GravityNotify that the server sends to any
        # client
        recorded = struct.pack(
            "<BBBBBBHHBBHHBBBBBBBB", 0, 0, *[0] * 10, _CREATE_NOTIFY, _GRAVITY_NOTIFY, *[0] * 6
        )
        body = struct.pack("<IBxxxIII", context, 0, 1, 1, all_clients) + recorded
        connection._request(major, 1, body)  # RecordCreateContext
        connection._request(major, 5, struct.pack("<I", context))  # RecordEnableContext
        # the server records from its first answer on; it goes on answering on this connection
        while (packet := connection._packet())[0] != 1 or packet[1] != _START_OF_DATA:
            if packet[0] == 0:
                raise connection._error(packet)
        self._thread = threading.Thread(target=self._read, name="geometry-log", daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        self._connection.close()
        self._watch.close()

    def states(self, window):
        """The window's states in the order the server reported them, the first the one it was
        made with; empty for a window made before the log began."""
        with self._lock:
            return list(self._states.get(window, ()))

    def complete(self, window):
        """Whether every change of the window reached the log: it was made after the log began, and
        whenever it left the root, whose substructure the log watches, a client watched it or its
        new parent (its maker, the window manager or the log), so that the server told of it."""
        with self._lock:
            return window in self._states and window not in self._left_unwatched

    def parents(self, window):
        """The windows other than the root that held the window at some time: the window manager's
        frames."""
        return {s.parent for s in self.states(window) if s.parent is not None}

    def _read(self):
        record, watch = self._connection._sock, self._watch._sock
        while not self._stop.is_set():
            ready = select.select([record, watch], [], [], 0.05)[0]
            try:
                if watch in ready:
                    # what the root's watch hears is in the record too
                    self._watch.next_event(0)
                packet = self._connection._packet() if record in ready else None
            except XError:
                return  # the server is gone
            if packet is None or packet[0] != 1 or packet[1] != _FROM_SERVER:
                continue
            with self._lock:
                for i in range(32, len(packet) - 31, 32):
                    self._take(packet[i : i + 32])

    def _record(self, window, event, **changes):
        state = self._current.get(window)
        if state is None:
            return
        state = WindowState(**dict(vars(state), **changes, event=event))
        self._current[window] = state
        history = self._states[window]
        # an event comes once for each watched window it concerns: the window and its parent
        if history[-1].event != event or history[-1].key() != state.key():
            history.append(state)

    def _take(self, event):
        code = event[0] & 0x7F
        watcher, window = struct.unpack_from("<II", event, 4)
        if code == _CREATE_NOTIFY:
            x, y, width, height, border = struct.unpack_from("<hhHHH", event, 12)
            if window in self._current:
                return
            parent = None if watcher == self._root else watcher
            self._current[window] = WindowState("created", parent, x, y, width, height, border, False)
            self._states[window].append(self._current[window])
        elif code == CONFIGURE_NOTIFY:
            x, y, width, height, border = struct.unpack_from("<hhHHH", event, 16)
            self._record(window, "configured", x=x, y=y, width=width, height=height, border=border)
        elif code == _GRAVITY_NOTIFY:
            x, y = struct.unpack_from("<hh", event, 12)
            self._record(window, "moved with its parent", x=x, y=y)
        elif code == MAP_NOTIFY:
            self._record(window, "mapped", mapped=True)
        elif code == UNMAP_NOTIFY:
            self._record(window, "unmapped", mapped=False)
        elif code == REPARENT_NOTIFY:
            parent = struct.unpack_from("<I", event, 12)[0]
            x, y = struct.unpack_from("<hh", event, 16)
            if window not in self._current:
                return
            parent = None if parent == self._root else parent
            told = len(self._states[window])
            self._record(window, "reparented", parent=parent, x=x, y=y)
            # the server records the event once for each client it reaches, one after another
            if parent is not None and watcher in (window, parent):
                self._left_unwatched.discard(window)
            elif parent is not None and len(self._states[window]) > told:
                self._left_unwatched.add(window)
        elif code == _DESTROY_NOTIFY:
            self._record(window, "destroyed", mapped=False)

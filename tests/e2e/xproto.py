"""What no command-line tool of Debian does for us, spoken over the X server's socket: asking the
window manager to close a window (_NET_CLOSE_WINDOW), as a taskbar or pager does (xdotool's
windowclose destroys the window instead, which no user can do); and waiting until the window
manager has placed a window, told by the events the server sends about it rather than by a guess
of how long placing takes."""

import collections
import select
import socket
import struct
import time

_CLIENT_MESSAGE = 33
_STRUCTURE_NOTIFY = 1 << 17
_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20
_PROPERTY_CHANGE = 1 << 22
_CW_EVENT_MASK = 1 << 11
_MAP_NOTIFY, _REPARENT_NOTIFY, _CONFIGURE_NOTIFY, _PROPERTY_NOTIFY = 19, 21, 22, 28


class XError(Exception):
    pass


def _pad4(n):
    return (4 - n % 4) % 4


class Connection:
    """One connection to a local X server without authorisation, as Xvfb started without -auth
    accepts it."""

    def __init__(self, display):
        number = display.split(":", 1)[1].split(".", 1)[0]
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.settimeout(10)
        self._sock.connect(f"/tmp/.X11-unix/X{number}")
        self._seq = 0
        self._events = collections.deque()
        self._sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self._recv(8)
        body = self._recv(struct.unpack_from("<H", head, 6)[0] * 4)
        if head[0] != 1:
            raise XError("connection refused: " + body[: head[1]].decode(errors="replace"))
        vendor_len, _, _, formats = struct.unpack_from("<HHBB", body, 16)
        self.root = struct.unpack_from("<I", body, 32 + vendor_len + _pad4(vendor_len) + 8 * formats)[0]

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
        packet = self._recv(32)
        if packet[0] == 1:
            packet += self._recv(struct.unpack_from("<I", packet, 4)[0] * 4)
        elif packet[0] == 0:
            sequence = struct.unpack_from("<H", packet, 2)[0]
            raise XError(f"X error {packet[1]} for request {packet[10]} (sequence {sequence})")
        return packet

    def _reply(self, seq):
        # an error is raised by _packet; events that come first are kept for next_event
        while True:
            packet = self._packet()
            if packet[0] == 1 and struct.unpack_from("<H", packet, 2)[0] == seq:
                return packet
            if packet[0] != 1:
                self._events.append(packet)

    def next_event(self, timeout):
        """The next event the server sends, or None when none comes within timeout seconds."""
        if self._events:
            return self._events.popleft()
        if not select.select([self._sock], [], [], max(0.0, timeout))[0]:
            return None
        packet = self._packet()
        return packet if packet[0] != 1 else None

    def atom(self, name):
        raw = name.encode()
        reply = self._reply(
            self._request(16, 0, struct.pack("<HH", len(raw), 0) + raw + b"\0" * _pad4(len(raw)))
        )
        return struct.unpack_from("<I", reply, 8)[0]

    def select_input(self, window, mask):
        self._request(2, 0, struct.pack("<III", window, _CW_EVENT_MASK, mask))  # ChangeWindowAttributes

    def parent(self, window):
        reply = self._reply(self._request(15, 0, struct.pack("<I", window)))  # QueryTree
        return struct.unpack_from("<I", reply, 12)[0]

    def top_level(self, window):
        """The window's ancestor that is a child of the root: the window manager's frame, once it
        has framed the window."""
        while True:
            parent = self.parent(window)
            if parent == self.root or parent == 0:
                return window
            window = parent

    def cardinals(self, window, name):
        """A property of 32-bit values as a tuple; None when the window lacks it."""
        body = struct.pack("<IIIII", window, self.atom(name), 0, 0, 1024)  # any type, 4 KiB
        reply = self._reply(self._request(20, 0, body))  # GetProperty
        form, count = reply[1], struct.unpack_from("<I", reply, 16)[0]
        if form != 32 or count == 0:
            return None
        return struct.unpack_from(f"<{count}I", reply, 32)

    def wait_placed(self, window, quiet, timeout):
        """Waits until the window manager has framed the window (it is reparented and its
        _NET_FRAME_EXTENTS are set) and then neither the window nor its frame has been moved,
        resized, reparented or given new frame extents for quiet seconds. Returns the frame, or None
        when that does not happen within timeout seconds."""
        deadline = time.monotonic() + timeout
        extents = self.atom("_NET_FRAME_EXTENTS")
        watched = set()
        while True:
            frame = self.top_level(window)
            for w in {window, frame} - watched:
                self.select_input(w, _STRUCTURE_NOTIFY | _PROPERTY_CHANGE)
                watched.add(w)
            # what happened before the events were selected is read from the server's state
            self.sync()
            framed = frame != window and self.cardinals(window, "_NET_FRAME_EXTENTS") is not None
            calm_since = time.monotonic()
            while True:
                now = time.monotonic()
                if framed and now - calm_since >= quiet:
                    return frame
                if now > deadline:
                    return None
                limit = min(deadline, calm_since + quiet) if framed else deadline
                event = self.next_event(min(limit - now, 0.25))
                if event is None:
                    continue
                code = event[0] & 0x7F
                # a program sets properties such as its user time at will; only the frame's count
                if code in (_MAP_NOTIFY, _REPARENT_NOTIFY, _CONFIGURE_NOTIFY) or (
                    code == _PROPERTY_NOTIFY and struct.unpack_from("<I", event, 8)[0] == extents
                ):
                    break  # placed anew: look again at its frame and extents

    def sync(self):
        self._reply(self._request(43, 0))  # GetInputFocus: a round trip

    def request_close(self, window):
        """What a pager sends: the window manager then closes the window its own way."""
        data = struct.pack("<5I", 0, 2, 0, 0, 0)  # CurrentTime, source indication "pager"
        event = struct.pack("<BBHII", _CLIENT_MESSAGE, 32, 0, window, self.atom("_NET_CLOSE_WINDOW")) + data
        mask = _SUBSTRUCTURE_NOTIFY | _SUBSTRUCTURE_REDIRECT
        self._request(25, 0, struct.pack("<II", self.root, mask) + event)
        self.sync()

"""The one X11 request that no command-line tool of Debian makes for us, spoken over the server's
socket: asking the window manager to close a window (_NET_CLOSE_WINDOW), as a taskbar or pager
does. xdotool's windowclose destroys the window instead, which no user can do."""

import socket
import struct

_CLIENT_MESSAGE = 33
_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20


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
            raise XError(f"X error {packet[1]} for request {packet[10]} (sequence {struct.unpack_from('<H', packet, 2)[0]})")
        return packet

    def _reply(self, seq):
        # events are never selected, so anything but the reply is an error, raised by _packet
        while True:
            packet = self._packet()
            if packet[0] == 1 and struct.unpack_from("<H", packet, 2)[0] == seq:
                return packet

    def atom(self, name):
        raw = name.encode()
        reply = self._reply(self._request(16, 0, struct.pack("<HH", len(raw), 0) + raw + b"\0" * _pad4(len(raw))))
        return struct.unpack_from("<I", reply, 8)[0]

    def sync(self):
        self._reply(self._request(43, 0))  # GetInputFocus: a round trip

    def request_close(self, window):
        """What a pager sends: the window manager then closes the window its own way."""
        data = struct.pack("<5I", 0, 2, 0, 0, 0)  # CurrentTime, source indication "pager"
        event = struct.pack("<BBHII", _CLIENT_MESSAGE, 32, 0, window, self.atom("_NET_CLOSE_WINDOW")) + data
        mask = _SUBSTRUCTURE_NOTIFY | _SUBSTRUCTURE_REDIRECT
        self._request(25, 0, struct.pack("<II", self.root, mask) + event)
        self.sync()

    def set_transient_for(self, window, owner):
        """Makes window transient for owner (WM_TRANSIENT_FOR), as a program does that wants its
        dialog kept with another window."""
        wm_transient_for, window_type = 68, 33  # atoms that every X server predefines
        body = struct.pack("<IIIBxxxII", window, wm_transient_for, window_type, 32, 1, owner)
        self._request(18, 0, body)  # ChangeProperty, Replace
        self.sync()

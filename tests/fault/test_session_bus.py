"""The session bus in the ways a desktop leaves it: one that takes connections and never answers (a
hung bus daemon, a stale address), one that greets its clients and then answers no call, an address
where nothing listens, and no address at all. In each
the window shows within SHOWN_WITHIN of exec and takes a city, and closing it ends the program with
exit code 0."""

import os
import re
import socket
import struct
import threading
import unittest

from surroundings import Case, harness


class SilentBus:
    """A Unix socket that accepts every connection and never says a word, holding each open."""

    def __init__(self, path):
        self.path = path
        self.accepted = []
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.bind(path)
        self._socket.listen(16)
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def _accept(self):
        while True:
            try:
                connection, _ = self._socket.accept()
            except OSError:
                return
            self.accepted.append(connection)
            self._connected(connection)

    def _connected(self, connection):
        """Told of each connection as it is accepted; this bus holds it and says nothing."""

    def close(self):
        self._socket.shutdown(socket.SHUT_RDWR)
        self._socket.close()
        self._thread.join()
        for connection in self.accepted:
            connection.close()


class SlowBus(SilentBus):
    """A bus that answers after a delay: each connection is held for `delay` seconds (the slowness
    being simulated), then joined to the real bus daemon at `target`, both ways."""

    def __init__(self, path, target, delay):
        self.target, self.delay = target, delay
        self.upstreams = []
        super().__init__(path)

    def _connected(self, connection):
        threading.Thread(target=self._join, args=(connection,), daemon=True).start()

    def _join(self, connection):
        threading.Event().wait(self.delay)
        upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        upstream.connect(self.target)
        self.upstreams.append(upstream)
        for source, sink in ((connection, upstream), (upstream, connection)):
            threading.Thread(target=self._relay, args=(source, sink), daemon=True).start()

    def close(self):
        super().close()
        for connection in self.upstreams:
            connection.close()

    @staticmethod
    def _relay(source, sink):
        try:
            while data := source.recv(65536):
                sink.sendall(data)
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def method_return(reply_serial, destination):
    """The bus's little-endian reply to a call, with the client's unique name as its one text."""
    fields = b""
    for code, kind, value in [(5, "u", reply_serial), (6, "s", destination), (8, "g", "s")]:
        fields += b"\0" * (-len(fields) % 8) + struct.pack("<B1sBx", code, b"\1", ord(kind))
        if kind == "u":
            fields += struct.pack("<I", value)
        elif kind == "s":
            fields += struct.pack("<I", len(value)) + value.encode() + b"\0"
        else:
            fields += struct.pack("<B", len(value)) + value.encode() + b"\0"
    body = struct.pack("<I", len(destination)) + destination.encode() + b"\0"
    header = struct.pack("<cBBBIII", b"l", 2, 1, 1, len(body), 1, len(fields)) + fields
    return header + b"\0" * (-len(header) % 8) + body


class StallingBus(SilentBus):
    """A bus that authenticates every client and answers its Hello, and then answers nothing more: a
    bus daemon whose dispatching hangs after the greeting."""

    def _connected(self, connection):
        threading.Thread(target=self._greet, args=(connection,), daemon=True).start()

    def _greet(self, connection):
        def receive():
            chunk = connection.recv(4096)
            if not chunk:
                raise EOFError
            return chunk

        stream = b""
        try:
            # The authentication's lines, up to BEGIN, after which the messages come.
            while True:
                while b"\r\n" not in stream:
                    stream += receive()
                line, stream = stream.split(b"\r\n", 1)
                if line == b"BEGIN":
                    break
                if line.lstrip(b"\0").startswith(b"AUTH EXTERNAL"):
                    connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
                elif line == b"NEGOTIATE_UNIX_FD":
                    connection.sendall(b"AGREE_UNIX_FD\r\n")
                else:
                    connection.sendall(b"ERROR\r\n")
            # The first message is Hello, its serial at offset 8.
            while len(stream) < 12:
                stream += receive()
            (serial,) = struct.unpack_from("<I", stream, 8)
            connection.sendall(method_return(serial, ":1.1"))
            while receive():
                pass
        except (OSError, EOFError):
            pass


class SessionBus(Case):
    def test_a_bus_that_never_answers_a_call_is_left_behind_and_said_once(self):
        # One that never answers at all, and one that greets and then answers no call.
        for name, kind in (("silent-bus", SilentBus), ("stalling-bus", StallingBus)):
            with self.subTest(bus=name):
                path = os.path.join(self.session.tmp, name)
                bus = kind(path)
                self.addCleanup(bus.close)
                address = f"unix:path={path}"
                window = self.start_in({"DBUS_SESSION_BUS_ADDRESS": address})
                self.takes_a_city(window)
                stderr = self.close(window)
                self.assertEqual(
                    stderr,
                    f"citygrid: the session bus ({address}) did not answer within 1 s; "
                    "the program goes on without it, out of reach of screen readers.\n",
                )
                # Only the program's own greeting reached the bus: Qt never tried it.
                self.assertEqual(len(bus.accepted), 1)

    def test_a_slow_bus_is_waited_for_until_it_answers_and_used(self):
        daemon_path = os.path.join(self.session.tmp, "bus")
        daemon = self.session.spawn(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={daemon_path}"],
            "dbus",
        )
        self.addCleanup(harness.end_process, daemon)
        harness.wait_until(lambda: os.path.exists(daemon_path), "the session bus")
        delay = 0.3
        bus = SlowBus(os.path.join(self.session.tmp, "slow-bus"), daemon_path, delay)
        self.addCleanup(bus.close)
        window = self.start_in({"DBUS_SESSION_BUS_ADDRESS": f"unix:path={bus.path}"})
        # The window waited for the bus's answer, and no longer than it had to.
        self.assertGreater(window.program.shown_after, delay)
        self.takes_a_city(window)
        self.assertEqual(self.close(window), "")
        # The program's greeting and then Qt's own connection, each joined to the daemon.
        self.assertEqual(len(bus.accepted), 2)
        self.assertEqual(len(bus.upstreams), 2)

    def test_an_address_where_nothing_listens_is_passed_over_in_silence(self):
        window = self.start_in(
            {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.session.tmp, "no-bus")}
        )
        self.takes_a_city(window)
        self.assertEqual(self.close(window), "")

    def test_without_a_session_bus_none_is_started(self):
        window = self.start_in({"DBUS_SESSION_BUS_ADDRESS": None})
        self.takes_a_city(window)
        self.assertEqual(self.close(window), "")
        # libdbus would have started a bus for the display (dbus-launch) and noted its process on a
        # window of its own.
        tree = self.session.tool("xwininfo", "-root", "-children")
        for window in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.MULTILINE):
            self.assertIsNone(self.session.prop(int(window, 16), "_DBUS_SESSION_BUS_PID"))


if __name__ == "__main__":
    unittest.main()

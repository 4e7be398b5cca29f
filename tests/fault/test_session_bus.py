"""The session bus in the ways a desktop leaves it: one that takes connections and never answers (a
hung bus daemon, a stale address), an address where nothing listens, and no address at all. In each
the window shows within SHOWN_WITHIN of exec and takes a city, and closing it ends the program with
exit code 0."""

import os
import re
import socket
import threading
import unittest

from surroundings import Case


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

    def close(self):
        self._socket.shutdown(socket.SHUT_RDWR)
        self._socket.close()
        self._thread.join()
        for connection in self.accepted:
            connection.close()


class SessionBus(Case):
    def test_a_bus_that_never_answers_is_left_behind_and_said_once(self):
        path = os.path.join(self.session.tmp, "silent-bus")
        bus = SilentBus(path)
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

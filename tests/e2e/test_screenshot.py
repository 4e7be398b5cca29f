"""The README's picture can be made from a real run."""

import os
import struct
import tempfile
import unittest

import screenshot
from citygrid_kit.form import executable


class Screenshot(unittest.TestCase):
    def test_makes_a_picture_of_the_window_with_its_frame(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "screenshot.png")
            screenshot.make(executable(), path)
            with open(path, "rb") as f:
                head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (979, 563))


if __name__ == "__main__":
    unittest.main()

"""Installed as Linux desktop programs are: into a prefix with cmake --install, and as a Debian
package made by cpack. Each installed program starts and closes like the built one."""

import glob
import os
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from form import TITLE, FormCase, build_dir

DESKTOP = "share/applications/citygrid.desktop"
ICON_32 = "share/icons/hicolor/32x32/apps/citygrid.png"
ICON_SVG = "share/icons/hicolor/scalable/apps/citygrid.svg"


def run(*argv, cwd=None):
    done = subprocess.run(
        argv, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120
    )
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")
    return done.stdout


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep:
                entry[key] = value
    return entry


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    return struct.unpack(">II", head[16:24])


class Installed(FormCase):
    def setUp(self):
        self.scratch = self.enterContext(tempfile.TemporaryDirectory(prefix="citygrid-install-"))

    def assert_desktop_program(self, prefix):
        for path in ["bin/citygrid", DESKTOP, ICON_32, ICON_SVG]:
            self.assertTrue(os.path.isfile(os.path.join(prefix, path)), f"{path} is not installed")
        self.assertTrue(os.access(os.path.join(prefix, "bin/citygrid"), os.X_OK))
        desktop = os.path.join(prefix, DESKTOP)
        self.assertEqual(run("desktop-file-validate", desktop).strip(), "")
        entry = desktop_entry(desktop)
        self.assertEqual(
            (entry["Type"], entry["Exec"], entry["Icon"], entry["Categories"]),
            ("Application", "citygrid", "citygrid", "Utility;"),
        )
        self.assertEqual(entry["StartupWMClass"], TITLE)
        self.assertEqual(png_size(os.path.join(prefix, ICON_32)), (32, 32))
        self.assertTrue(ElementTree.parse(os.path.join(prefix, ICON_SVG)).getroot().tag.endswith("svg"))

    def assert_starts_and_closes(self, program_path):
        form = self.start(program_path)
        self.assertEqual(self.session.strings(form.program.window, "WM_CLASS"), [TITLE, TITLE])
        self.session.request_close(form.program.window)
        self.assertEqual(form.program.wait_exit(), 0)

    def test_cmake_install_into_a_prefix(self):
        prefix = os.path.join(self.scratch, "prefix")
        run("cmake", "--install", build_dir(), "--prefix", prefix)
        self.assert_desktop_program(prefix)
        self.assert_starts_and_closes(os.path.join(prefix, "bin/citygrid"))

    def test_debian_package(self):
        run(
            "cpack",
            "-G",
            "DEB",
            "-B",
            self.scratch,
            "--config",
            os.path.join(build_dir(), "CPackConfig.cmake"),
        )
        packages = glob.glob(os.path.join(self.scratch, "*.deb"))
        self.assertEqual(len(packages), 1, packages)
        fields = run("dpkg-deb", "--field", packages[0], "Package", "Maintainer", "Description", "Depends")
        info = dict(
            line.split(": ", 1) for line in fields.splitlines() if ": " in line and not line.startswith(" ")
        )
        self.assertEqual(info["Package"], "citygrid")
        self.assertTrue(info["Maintainer"].strip())
        self.assertTrue(info["Description"].strip())
        depends = {d.split()[0] for d in info["Depends"].replace("|", ",").split(",")}
        for library in [
            "libc6",
            "libstdc++6",
            "libqt6core6",
            "libqt6gui6",
            "libqt6widgets6",
            "fonts-dejavu-core",
        ]:
            self.assertIn(library, depends)
        root = os.path.join(self.scratch, "root")
        run("dpkg-deb", "-x", packages[0], root)
        self.assert_desktop_program(os.path.join(root, "usr"))
        self.assert_starts_and_closes(os.path.join(root, "usr/bin/citygrid"))


if __name__ == "__main__":
    unittest.main()

"""Installed as Linux desktop programs are: into a prefix with cmake --install, and as a Debian
package made by cpack. Each installed program starts and closes like the built one. What desktops,
software centres and Debian check is checked with their own tools: desktop-file-validate,
appstreamcli, man and lintian."""

import glob
import gzip
import json
import os
import re
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from citygrid_kit.form import TITLE, FormCase, build_dir

APP_ID = "org.example.citygrid"
DESKTOP = f"share/applications/{APP_ID}.desktop"
ICON_32 = "share/icons/hicolor/32x32/apps/citygrid.png"
ICON_SVG = "share/icons/hicolor/scalable/apps/citygrid.svg"
METAINFO = f"share/metainfo/{APP_ID}.metainfo.xml"
MANUAL = "share/man/man1/citygrid.1.gz"
COPYRIGHT = "share/doc/citygrid/copyright"
CHANGELOG = "share/doc/citygrid/changelog.Debian.gz"
LINTIAN_OVERRIDES = "share/lintian/overrides/citygrid"
SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# what the manual page must name: the variables the program honours through Qt, and XWayland
MANUAL_NAMES = [
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "QT_QPA_PLATFORM",
    "QT_SCALE_FACTOR",
    "QT_STYLE_OVERRIDE",
    "XWayland",
]


def run_both(*argv, cwd=None, env=None):
    """Standard output and standard error of a command that must succeed."""
    done = subprocess.run(
        argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120
    )
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")
    return done.stdout, done.stderr


def run(*argv, cwd=None, env=None):
    return run_both(*argv, cwd=cwd, env=env)[0]


def copyright_stanzas(path):
    """The paragraphs of a machine-readable copyright file, each a dict of its fields; a field's
    continuation lines are kept as they stand."""
    stanzas, fields, key = [], {}, None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines() + [""]:
            if not line.strip():
                if fields:
                    stanzas.append(fields)
                fields, key = {}, None
            elif line[0] in " \t":
                fields[key] += "\n" + line
            else:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
    return stanzas


def licence_text(field):
    """The text of a License field's continuation lines: one space less, "." for an empty line."""
    lines = field.split("\n")[1:]
    return "\n".join("" if line.strip() == "." else line[1:] for line in lines)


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

    def assert_desktop_program(self, prefix, debian):
        """What every install holds; the Debian changelog and the lintian override only the
        package's (debian), never an install into a prefix such as ~/.local."""
        for path in ["bin/citygrid", DESKTOP, ICON_32, ICON_SVG, METAINFO, MANUAL, COPYRIGHT]:
            self.assertTrue(os.path.isfile(os.path.join(prefix, path)), f"{path} is not installed")
        for path in [CHANGELOG, LINTIAN_OVERRIDES]:
            self.assertEqual(
                os.path.isfile(os.path.join(prefix, path)), debian, f"{path} installed: {not debian}"
            )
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
        self.assert_metainfo(os.path.join(prefix, METAINFO))
        self.assert_manual_page(os.path.join(prefix, MANUAL))
        self.assert_copyright(os.path.join(prefix, COPYRIGHT))

    def assert_metainfo(self, path):
        """What a software centre reads: valid by AppStream's strictest rules, for the desktop entry
        installed beside it, with the README's screenshot."""
        self.assertIn(
            "Validation was successful", run("appstreamcli", "validate", "--strict", "--no-net", path)
        )
        root = ElementTree.parse(path).getroot()
        self.assertEqual((root.tag, root.get("type")), ("component", "desktop-application"))
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.find("launchable").get("type"), "desktop-id")
        self.assertEqual(root.findtext("launchable"), os.path.basename(DESKTOP))
        self.assertEqual(
            (root.findtext("metadata_license"), root.findtext("project_license")), ("MIT", "MIT")
        )
        self.assertEqual(root.findtext("name"), TITLE)
        self.assertTrue(root.findtext("summary").strip())
        self.assertTrue(root.find("description").findall("p"))
        self.assertIsNotNone(root.find("content_rating"))
        image = root.find("screenshots/screenshot/image")
        self.assertTrue(image.text.endswith("/docs/screenshot.png"), image.text)
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            self.assertIn("(docs/screenshot.png)", f.read())
        self.assertEqual(
            (image.get("width"), image.get("height")),
            tuple(str(n) for n in png_size(os.path.join(SOURCE_DIR, "docs/screenshot.png"))),
        )

    def assert_manual_page(self, path):
        """citygrid(1), compressed as Debian installs manual pages, rendered by man without a warning."""
        with open(path, "rb") as f:
            self.assertEqual(f.read(2), b"\x1f\x8b", f"{path} is not compressed with gzip")
        text, warnings = run_both(
            "man", "--warnings", "-l", path, env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        )
        self.assertEqual(warnings, "")
        self.assertTrue(text.lstrip().startswith("citygrid(1)"), text[:200])
        self.assertTrue(all(len(line) <= 80 for line in text.splitlines()))
        for section in ["NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "WAYLAND", "EXIT STATUS"]:
            self.assertRegex(text, rf"(?m)^{section}$")
        # man breaks long words at the line's end with a hyphen (U+2010)
        joined = re.sub("\u2010\n\\s+", "", text)
        for name in MANUAL_NAMES:
            self.assertIn(name, joined)
        # the program takes no command line, Qt's own options included
        self.assertNotIn("taken by Qt", joined)
        self.assertRegex(" ".join(joined.split()), r"-platform[^.]*are ignored")
        exit_status = text.split("\nEXIT STATUS\n", 1)[1]
        self.assertRegex(exit_status, r"(?m)^\s+0\n\s+The window was closed")
        self.assertRegex(exit_status, r"(?m)^\s+1\n\s+No display could be opened")

    def assert_copyright(self, path):
        """Debian's machine-readable copyright file, naming the project's own licence word for word."""
        stanzas = copyright_stanzas(path)
        self.assertEqual(
            stanzas[0]["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
        )
        self.assertEqual(stanzas[0]["Upstream-Name"], "citygrid")
        files = next(stanza for stanza in stanzas if stanza.get("Files") == "*")
        self.assertEqual((files["Copyright"], files["License"]), ("2026 The citygrid developers", "Expat"))
        licence = next(stanza for stanza in stanzas if "License" in stanza and "Files" not in stanza)
        self.assertTrue(licence["License"].startswith("Expat\n"))
        with open(os.path.join(SOURCE_DIR, "LICENSE"), encoding="utf-8") as f:
            ours = f.read()
        self.assertIn("Copyright (c) 2026 The citygrid developers\n", ours)
        body = ours.split("Copyright (c) 2026 The citygrid developers\n", 1)[1].strip()
        self.assertEqual(licence_text(licence["License"]).split(), body.split())

    def changelog_version(self, path):
        """The latest version in the Debian changelog, compressed as Debian asks: gzip at its best,
        with no file name or time stamp."""
        with open(path, "rb") as f:
            raw = f.read()
        flags, mtime, extra = raw[3], struct.unpack("<I", raw[4:8])[0], raw[8]
        self.assertEqual((raw[:2], flags & 0x08, mtime, extra), (b"\x1f\x8b", 0, 0, 2))
        first = gzip.decompress(raw).decode("utf-8").splitlines()[0]
        match = re.fullmatch(r"citygrid \((\S+)\) unstable; urgency=medium", first)
        self.assertIsNotNone(match, first)
        return match.group(1)

    def assert_starts_and_closes(self, program_path):
        form = self.start(program_path)
        self.assertEqual(self.session.strings(form.program.window, "WM_CLASS"), [TITLE, TITLE])
        self.session.request_close(form.program.window)
        self.assertEqual(form.program.wait_exit(), 0)

    def test_cmake_install_into_a_prefix(self):
        prefix = os.path.join(self.scratch, "prefix")
        run("cmake", "--install", build_dir(), "--prefix", prefix)
        self.assert_desktop_program(prefix, debian=False)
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
        # XWayland needs nothing beyond what X11 needs: Qt's xcb platform comes with libqt6gui6
        for extra in ["qt6-wayland", "xwayland", "weston"]:
            self.assertNotIn(extra, depends)
        # the fonts for names in other scripts (README, "Install")
        fields = run("dpkg-deb", "--field", packages[0], "Recommends", "Suggests")
        fonts = dict(line.split(": ", 1) for line in fields.splitlines())
        self.assertEqual((fonts["Recommends"], fonts["Suggests"]), ("fonts-noto-cjk", "fonts-noto-core"))
        fields = run("dpkg-deb", "--field", packages[0], "Version", "Section")
        info = dict(line.split(": ", 1) for line in fields.splitlines())
        self.assertEqual(info["Section"], "x11")
        root = os.path.join(self.scratch, "root")
        run("dpkg-deb", "-x", packages[0], root)
        self.assert_desktop_program(os.path.join(root, "usr"), debian=True)
        self.assertEqual(self.changelog_version(os.path.join(root, "usr", CHANGELOG)), info["Version"])
        self.assert_hardened(os.path.join(root, "usr/bin/citygrid"))
        self.assert_lintian_clean(packages[0], os.path.join(root, "usr", LINTIAN_OVERRIDES))
        self.assert_starts_and_closes(os.path.join(root, "usr/bin/citygrid"))

    def assert_hardened(self, binary):
        """Stripped, position-independent, relocations read-only and bound at start, the stack
        protected, and compiled with checked buffer functions."""
        self.assertIn("stripped", run("file", "-b", binary).replace("not stripped", ""))
        # as Debian strips: no .comment (the compilers' names) and no .note section
        sections = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", run("readelf", "-SW", binary), re.M)
        self.assertTrue(sections, "readelf lists no sections")
        self.assertNotIn(".comment", sections)
        self.assertNotIn(".note", sections)
        dynamic = run("readelf", "-dW", binary)
        self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW")
        self.assertRegex(dynamic, r"\(FLAGS_1\)\s+Flags: NOW PIE")
        self.assertIn("GNU_RELRO", run("readelf", "-lW", binary))
        self.assertIn("__stack_chk_fail", run("readelf", "--dyn-syms", "-W", binary))
        with open(os.path.join(build_dir(), "compile_commands.json"), encoding="utf-8") as f:
            main = next(c for c in json.load(f) if c["file"].endswith("app/main.cpp"))
        for flag in ["-D_FORTIFY_SOURCE=2", "-fstack-protector-strong"]:
            self.assertIn(flag, main["command"].split())

    def assert_lintian_clean(self, package, overrides):
        """No error and no warning from lintian; each override says why on the line above it."""
        out = run("lintian", "--fail-on", "error,warning", "--display-info", "--pedantic", package)
        tags = [line for line in out.splitlines() if re.match(r"^[A-Z]: ", line)]
        self.assertEqual([line for line in tags if line[0] in "EW"], [], out)
        with open(overrides, encoding="utf-8") as f:
            lines = [line.rstrip("\n") for line in f if line.strip()]
        for previous, line in zip([""] + lines, lines):
            if not line.startswith("#"):
                self.assertTrue(line.startswith("citygrid: "), line)
                self.assertTrue(
                    previous.startswith("# ") and len(previous) > 10, f"the override {line!r} gives no reason"
                )


if __name__ == "__main__":
    unittest.main()

"""The Debian package installed with apt into a clean, minimal Debian system (debootstrap's minbase,
from this machine's own apt sources), as a user with nothing else installed gets it, and the
installed program started there on the test's X server, whose socket is bound into that system.
A name in Chinese and Japanese script must be drawn in glyphs there, not in the boxes that stand in
for characters no installed font has: in the edit box, in the grid's cell and on the city label.

It needs root with the right to mount (debootstrap, chroot and mounts; without, it is skipped) and
the Debian archive. What it downloads is kept between runs in a cache outside the build tree
($CITYGRID_DEBIAN_CACHE, else $XDG_CACHE_HOME/citygrid/debian, else ~/.cache/citygrid/debian): the
bare system as a tarball, the packages apt fetched and apt's lists. A bare system older than a month
is made again."""

import contextlib
import fcntl
import glob
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from citygrid_kit.form import ADD_CITY, CITY_NAME, ROW_NUM, FormCase, build_dir, cell

# A month: long enough to spare the download, short enough that the bare system stays close to the
# archive it upgrades from.
BASE_MAX_AGE = 30 * 24 * 3600
# Each step downloads or installs; on a slow mirror and two busy cores a step takes minutes.
STEP_TIMEOUT = 1200
# Two names of the same two characters in the two orders. Boxes that stand in for glyphs are all
# alike, so the two names draw the same pixels; glyphs draw different ones.
NAMES = ("東京", "京東")


def cache_dir():
    explicit = os.environ.get("CITYGRID_DEBIAN_CACHE")
    if explicit:
        return explicit
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "citygrid", "debian")


def run(*argv, timeout=STEP_TIMEOUT, env=None):
    """Runs a command that must succeed; its output goes into the failure's message."""
    done = subprocess.run(
        argv, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout, env=env
    )
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")
    return done.stdout


def os_release():
    fields = {}
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.strip().partition("=")
            if sep:
                fields[key] = value.strip('"')
    return fields


def debian_sources():
    """This machine's apt sources of the Debian archive, file by file (name, text): the one-line
    lists and the deb822 ones, those that name no Debian archive left out (their keys are not in a
    bare system)."""
    paths = ["/etc/apt/sources.list"] + sorted(
        glob.glob("/etc/apt/sources.list.d/*.list") + glob.glob("/etc/apt/sources.list.d/*.sources")
    )
    sources = []
    for path in paths:
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if re.search(r"(?m)^(deb\s|URIs:).*\bdebian", text):
            sources.append((os.path.basename(path), text))
    return sources


def mirror_of(sources):
    """The first archive the sources name for the release itself (not its security archive)."""
    for _, text in sources:
        for uri in re.findall(r"(?m)^(?:deb(?:\s+\[[^]]*\])?\s+|URIs:\s*)(\S+)", text):
            if "security" not in uri:
                return uri
    raise AssertionError("this machine's apt sources name no Debian archive")


def remove_unless_mounted(folder):
    """Removes a folder that held a system, unless something is still mounted inside it: a bind
    mount would take the removal into the cache or the X server's sockets."""
    with open("/proc/self/mounts", encoding="utf-8") as f:
        mounted = [line.split()[1] for line in f]
    inside = [point for point in mounted if point.startswith(folder.rstrip("/") + "/")]
    if inside:
        print(f"left {folder} in place: {', '.join(inside)} still mounted", flush=True)
        return
    shutil.rmtree(folder, ignore_errors=True)


@contextlib.contextmanager
def locked(path):
    """The cache for this process alone: apt locks the folders it downloads into, and a second
    run would find them locked."""
    with open(path, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def may_mount():
    """Whether this process may mount: root in a container without the right to mount may not."""
    point = tempfile.mkdtemp(prefix="citygrid-mount-")
    try:
        done = subprocess.run(["mount", "-t", "tmpfs", "none", point], capture_output=True, timeout=60)
        if done.returncode != 0:
            return False
        subprocess.run(["umount", point], check=False, timeout=60)
        return True
    finally:
        os.rmdir(point)


class CleanDebian(FormCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0 or not may_mount():
            raise unittest.SkipTest(
                "a clean Debian system is made with debootstrap, chroot and mounts, which need root "
                "with the right to mount"
            )
        super().setUpClass()

    def setUp(self):
        self.cache = cache_dir()
        os.makedirs(os.path.join(self.cache, "debs"), exist_ok=True)
        os.makedirs(os.path.join(self.cache, "archives", "partial"), exist_ok=True)
        os.makedirs(os.path.join(self.cache, "lists", "partial"), exist_ok=True)
        self.enterContext(locked(os.path.join(self.cache, "lock")))
        self.sources = debian_sources()
        self.suite = os_release()["VERSION_CODENAME"]
        scratch = tempfile.mkdtemp(prefix="citygrid-clean-", dir="/var/tmp")
        self.addCleanup(remove_unless_mounted, scratch)
        self.root = os.path.join(scratch, "root")
        self.mounts = []
        # unmounted, newest first, before the scratch folder goes
        self.addCleanup(self.unmount_all)

    def unmount_all(self):
        while self.mounts:
            subprocess.run(["umount", "--lazy", self.mounts.pop()], check=False)

    def mount(self, *argv):
        target = argv[-1]
        os.makedirs(target, exist_ok=True)
        run("mount", *argv)
        self.mounts.append(target)

    def base_tarball(self):
        """The bare minbase system, made by debootstrap from this machine's archive once a month."""
        tarball = os.path.join(self.cache, f"{self.suite}-minbase.tar")
        if os.path.exists(tarball) and time.time() - os.path.getmtime(tarball) < BASE_MAX_AGE:
            return tarball
        made = tempfile.mkdtemp(prefix="citygrid-debootstrap-", dir="/var/tmp")
        try:
            run(
                "debootstrap",
                "--variant=minbase",
                f"--cache-dir={os.path.join(self.cache, 'debs')}",
                self.suite,
                made,
                mirror_of(self.sources),
            )
            run("tar", "-C", made, "-cf", tarball + ".part", ".")
        finally:
            remove_unless_mounted(made)
        os.replace(tarball + ".part", tarball)
        return tarball

    def install_package(self, package):
        os.makedirs(self.root)
        run("tar", "-C", self.root, "-xf", self.base_tarball())
        # apt's sources are this machine's, so the package meets the libraries it was built with
        for leftover in glob.glob(os.path.join(self.root, "etc/apt/sources.list*")):
            if os.path.isfile(leftover):
                os.remove(leftover)
        os.makedirs(os.path.join(self.root, "etc/apt/sources.list.d"), exist_ok=True)
        for name, text in self.sources:
            folder = "etc/apt" if name == "sources.list" else "etc/apt/sources.list.d"
            with open(os.path.join(self.root, folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        shutil.copy("/etc/resolv.conf", os.path.join(self.root, "etc/resolv.conf"))
        self.mount("-t", "proc", "proc", os.path.join(self.root, "proc"))
        self.mount(
            "--bind", os.path.join(self.cache, "archives"), os.path.join(self.root, "var/cache/apt/archives")
        )
        self.mount("--bind", os.path.join(self.cache, "lists"), os.path.join(self.root, "var/lib/apt/lists"))
        shutil.copy(package, os.path.join(self.root, "tmp"))
        inside = os.path.join("/tmp", os.path.basename(package))
        env = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin",
            "DEBIAN_FRONTEND": "noninteractive",
            "LANG": "C.UTF-8",
        }
        run("chroot", self.root, "apt-get", "update", "-q", env=env)
        # as a user installs it: apt's defaults, the recommended packages with it
        run("chroot", self.root, "apt-get", "install", "-y", "-q", inside, env=env)
        # the X server's socket, as a desktop session gives it to the programs it starts
        self.mount("--bind", "/tmp/.X11-unix", os.path.join(self.root, "tmp/.X11-unix"))

    def build_package(self, folder):
        run("cpack", "-G", "DEB", "-B", folder, "--config", os.path.join(build_dir(), "CPackConfig.cmake"))
        packages = glob.glob(os.path.join(folder, "*.deb"))
        self.assertEqual(len(packages), 1, packages)
        return packages[0]

    def start_installed(self):
        runtime = os.path.join(self.root, "run/user/0")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = {"HOME": "/root", "XDG_RUNTIME_DIR": "/run/user/0"}
        return self.start("/usr/sbin/chroot", [self.root, "/usr/bin/citygrid"], env=env)

    def test_a_name_in_chinese_script_is_drawn_in_glyphs(self):
        scratch = self.enterContext(tempfile.TemporaryDirectory(prefix="citygrid-package-"))
        self.install_package(self.build_package(scratch))
        form = self.start_installed()
        # the form's font is the one its layout is measured in, as on the machine that built it
        self.assertIn("DejaVuSans.ttf", run("chroot", self.root, "fc-match", "MS Sans Serif"))
        drawn = {}
        for row, name in enumerate(NAMES, start=1):
            # pasted: xdotool types no character that the keyboard's map lacks
            form.enter(ROW_NUM, str(row))
            form.paste_name(name)
            form.program.click(*ADD_CITY.center())
            # Add_City has the focus now: the edit box shows the name with no caret and no selection
            view, _, _ = form.wait_city(row)
            drawn[name] = {
                "the edit box": view.region(CITY_NAME.inset(3)),
                "the cell": view.region(cell(2, row)),
                "the label": view.region(cell(1, row)),
            }
        for place in ("the edit box", "the cell", "the label"):
            with self.subTest(place=place):
                first, second = (drawn[name][place] for name in NAMES)
                # compared, not shown: the pixels would fill the failure's message
                self.assertTrue(
                    first != second,
                    f"{NAMES[0]} and {NAMES[1]} draw the same pixels in {place}: "
                    "boxes stand in for their glyphs",
                )


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/python3
"""The program driven through the desktop's accessibility bus (AT-SPI), as a screen reader drives it.

Run inside a private session bus (dbus-run-session): starts a virtual X server on a free display,
the accessibility bus and the program with accessibility on; finds Form1, types a row and a city
through the edit boxes' EditableText, presses Add_City through its Action, reads the city from the
grid's Table, clicks the city's label through its actions ("click", as screen readers name it, and
Qt's "Press") and reads "City : " and the name from the box each opens.
Then adds a city to a row out of view and turns the mouse wheel over the grid, as a user does, and
listens on the bus for the city's cell and label to become showing, as a screen reader learns of it,
in libatspi's main loop, where the states read before the scroll are kept: after the scroll both are
held as visible and showing, and the cell that left the view as visible and not showing.
Every process it starts is ended by its id; every wait has a deadline.

Usage: atspi_check.py PROGRAM
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

from citygrid_kit import xsession
from citygrid_kit.waiting import WaitTimeout, wait_until

# Long enough for a loaded two-core machine; a wait that is met returns at once.
WAIT_SECONDS = 60.0
POLL_SECONDS = 0.05


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=WAIT_SECONDS):
    """Returns condition()'s first true value; fails when the deadline passes first. The bus may
    answer with an error while a window is being made, which counts as not yet."""
    return wait_until(condition, what, timeout, POLL_SECONDS, not_yet=(Exception,))


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Processes:
    """The processes this check started, each in a process group of its own, so that ending one
    also ends what it started (the accessibility bus launcher starts the bus and the registry)."""

    def __init__(self):
        self.started = []

    def start(self, name, argv, **kwargs):
        process = subprocess.Popen(argv, start_new_session=True, **kwargs)
        self.started.append((name, process))
        return process

    def stop_all(self):
        for name, process in reversed(self.started):
            stop(name, process)


def group_members(group):
    """The live processes of a process group; zombies that nobody reaps do not count."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            members.append(int(entry))
    return members


def stop(name, process):
    """Ends the process and what it started: SIGTERM to its group, SIGKILL if any of it outlives a
    deadline."""
    group = process.pid  # start_new_session made it the leader of a group of its own
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if process.poll() is not None and not group_members(group):
            return
        try:
            os.killpg(group, sig)
        except ProcessLookupError:
            pass
        try:
            wait_until(
                lambda: process.poll() is not None and not group_members(group),
                f"{name} to end",
                5.0,
                POLL_SECONDS,
            )
            return
        except WaitTimeout:
            pass
    print(f"atspi_check: {name} (pid {process.pid}) or a process it started did not end", file=sys.stderr)


def start_x_server(processes):
    """Xvfb on a display it picks itself, so no other test's display is taken. It must not reset when
    its last client leaves (the bus launcher may be that client, just as the program connects)."""

    def popen(argv, **kwargs):
        return processes.start("Xvfb", argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)

    _, display = xsession.start_xvfb(1280, 1024, popen)
    return display


def find(root, role, name):
    """The first descendant of root with this role name and accessible name, or None."""
    import pyatspi

    return pyatspi.findDescendant(
        root, lambda a: a is not None and a.getRoleName() == role and a.name == name, breadth_first=True
    )


def press(accessible, action_name="Press"):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    expect(action_name in names, f"{accessible.name!r} offers {names}, not {action_name!r}")
    action.doAction(names.index(action_name))


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


class ShowingEvents:
    """Every object:state-changed:showing event on the bus, kept as (source, shown). The listener is
    registered before the program starts, so the program knows of it from its first frame."""

    def __init__(self):
        import pyatspi

        self.seen = []
        pyatspi.Registry.registerEventListener(self._record, "object:state-changed:showing")

    def _record(self, event):
        self.seen.append((event.source, bool(event.detail1)))

    def pump(self):
        """Delivers the events that have arrived; they come only through the GLib main loop."""
        from gi.repository import GLib

        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def clear(self):
        self.pump()
        self.seen.clear()

    def about(self, accessible):
        self.pump()
        return [shown for source, shown in self.seen if source == accessible]


def run_check(program, work_dir, processes):
    display = start_x_server(processes)
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=work_dir)
    # Keeps the bus's socket in this run's own folder, away from any other session's.
    os.environ.update(DISPLAY=display, XDG_RUNTIME_DIR=work_dir)
    processes.start(
        "at-spi-bus-launcher",
        ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
        env=env,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    wait_for("the accessibility bus", lambda: xsession.session_bus_has("org.a11y.Bus"))

    log_path = os.path.join(work_dir, "program.log")
    log = open(log_path, "wb")
    program_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    showing = ShowingEvents()
    app_process = processes.start(
        "citygrid", [program], env=program_env, stdout=log, stderr=subprocess.STDOUT
    )
    try:
        check_program(app_process, showing)
    except (Failure, WaitTimeout):
        log.flush()
        with open(log_path, "rb") as output:
            sys.stderr.write(output.read().decode(errors="replace"))
        raise


def as_a_screen_reader(steps):
    """Runs steps inside libatspi's main loop (Atspi.event_main), as a screen reader runs. Only
    there does libatspi keep the states it has read, changing them as the events that come say, so
    what a reader holds shows. Returns what steps returns, raises what it raises."""
    from gi.repository import Atspi, GLib

    outcome = {}

    def run():
        try:
            outcome["value"] = steps()
        except BaseException as error:  # carried out of the main loop and raised there
            outcome["error"] = error
        finally:
            Atspi.event_quit()
        return GLib.SOURCE_REMOVE

    GLib.idle_add(run)
    Atspi.event_main()
    if "error" in outcome:
        raise outcome["error"]
    return outcome.get("value")


def has_state(accessible, state):
    return accessible.getState().contains(state)


def check_program(app_process, showing):
    import pyatspi

    def form_window():
        expect(app_process.poll() is None, f"the program ended with exit code {app_process.returncode}")
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == "Form1":
                    return app, window
        return None

    app, form = wait_for("Form1 on the desktop", form_window)

    controls = {}
    for role, name in (
        ("text", "Row_Num"),
        ("text", "City_name"),
        ("push button", "Add_City"),
        ("table", "StringGrid1"),
    ):
        controls[name] = wait_for(f"the {role} {name}", lambda: find(form, role, name))
    grid = controls["StringGrid1"].queryTable()
    expect(
        (grid.nRows, grid.nColumns) == (4, 4),
        f"the grid's table has {grid.nRows} x {grid.nColumns} cells, not the 4 x 4 scrolling ones",
    )
    header = grid.getColumnHeader(1)
    expect(
        header is not None and header.getRoleName() == "table column header",
        "the grid's column 2 has no column header",
    )

    def add_city(row, city):
        """Types the row and the city into the edit boxes and presses Add_City; returns the city's
        cell once it reads the city. Row N is the table's row N - 1 (row 0 of the grid is the
        heading); the city's column 2 its column 1."""
        for name, typed in (("Row_Num", str(row)), ("City_name", city)):
            controls[name].queryEditableText().setTextContents(typed)
            wait_for(f"{name} to read {typed!r}", lambda: text_of(controls[name]) == typed)
        press(controls["Add_City"])
        wait_for(
            f"{city} in the grid's cell (2, {row})", lambda: grid.getAccessibleAt(row - 1, 1).name == city
        )
        return grid.getAccessibleAt(row - 1, 1)

    cell = add_city(2, "Paris")
    expect(cell.getRoleName() == "table cell", f"the cell's role is {cell.getRoleName()!r}")

    label = wait_for("the city label Paris", lambda: find(form, "label", "Paris"))
    actions = label.queryAction()
    first = actions.getName(0) if actions.nActions else None
    expect(first == "click", f"the label's first (default) action is {first!r}, not 'click'")

    def city_box():
        for window in app:
            if window is None or window == form:
                continue
            message = find(window, "label", "City : Paris")
            if message is not None:
                return window, message
        return None

    # Orca and the other readers built on libatspi click through the action named "click"; Qt's own
    # name for it is "Press". Either opens the city's box.
    for action_name in ("click", "Press"):
        press(label, action_name)
        box, message = wait_for(f'the box "City : Paris" after {action_name!r}', city_box)
        expect(
            message.name.startswith("City : ") and message.name[len("City : ") :] == "Paris",
            f"the box reads {message.name!r}",
        )
        ok = wait_for("the box's OK button", lambda: find(box, "push button", "OK"))
        press(ok)
        wait_for("the box to close", lambda: city_box() is None)

    # A city added to a row out of view: its cell is hidden, and becomes showing once the wheel has
    # scrolled it in. Row 4 is the table's row 3; the grid shows rows 0 to 3 at first.
    lima = add_city(4, "Lima")
    lima_label = wait_for("the city label Lima", lambda: find(form, "label", "Lima"))
    leaving = grid.getAccessibleAt(0, 1)  # grid row 1, which the scroll takes out of view

    def scroll_the_city_into_view():
        """The reader's part of the scroll, run inside libatspi's main loop, where libatspi keeps
        every state it has read and changes it only as the events that come say. So the reader has
        read the city's cell and label while they lay out of view, and after the scroll it holds
        them as the bus's events left them, as Orca does."""
        for accessible, what in ((lima, "the cell of row 4"), (lima_label, "the label of row 4")):
            expect(not has_state(accessible, pyatspi.STATE_SHOWING), f"{what} is showing before the scroll")
        expect(has_state(leaving, pyatspi.STATE_SHOWING), "the cell of row 1 is hidden before the scroll")
        showing.clear()
        table = controls["StringGrid1"]
        x, y, width, height = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        expect(width > 0 and height > 0, f"the grid lies at {x}, {y}, {width} x {height}")
        subprocess.run(
            ["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "5"],
            check=True,
            timeout=WAIT_SECONDS,
        )
        wait_for("the cell of Lima to be told showing", lambda: showing.about(lima) == [True])
        wait_for("the cell of row 1 to be told hidden", lambda: showing.about(leaving) == [False])
        wait_for("the label of Lima to be told showing", lambda: showing.about(lima_label) == [True])
        expect(has_state(lima, pyatspi.STATE_SHOWING), "the cell of Lima is not showing after the scroll")
        expect(lima.name == "Lima", f"the cell of row 4 reads {lima.name!r} after the scroll")
        # A reader speaks only what it holds as both visible and showing.
        for accessible, what in ((lima, "the cell of Lima"), (lima_label, "the label of Lima")):
            states = [
                s for s in (pyatspi.STATE_VISIBLE, pyatspi.STATE_SHOWING) if not has_state(accessible, s)
            ]
            expect(not states, f"{what} is held as not {' and not '.join(map(str, states))} after the scroll")
        # Scrolled out of view is still visible, only not showing.
        expect(has_state(leaving, pyatspi.STATE_VISIBLE), "the cell of row 1 is held as not visible")
        expect(not has_state(leaving, pyatspi.STATE_SHOWING), "the cell of row 1 is held as showing")

    as_a_screen_reader(scroll_the_city_into_view)

    # The session ends the program (SIGTERM stands for that), which closes as after a normal close.
    app_process.send_signal(signal.SIGTERM)
    try:
        code = app_process.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after SIGTERM")
    expect(code == 0, f"the program ended with exit code {code} after SIGTERM")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("atspi_check: run it inside dbus-run-session", file=sys.stderr)
        return 2
    work_dir = tempfile.mkdtemp(prefix="citygrid-a11y-")
    os.chmod(work_dir, 0o700)
    processes = Processes()
    try:
        run_check(program, work_dir, processes)
    except (Failure, WaitTimeout, RuntimeError) as failure:
        print(f"atspi_check: FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        processes.stop_all()
        shutil.rmtree(work_dir, ignore_errors=True)
    print("atspi_check: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The one wait of the real-window scripts: poll a condition until it holds, with a deadline that
only matters when something fails."""

import time

# Long enough for a loaded two-core machine running the suite in parallel; a passing wait returns at
# once.
TIMEOUT = 60.0


class WaitTimeout(AssertionError):
    pass


def wait_until(condition, what, timeout=TIMEOUT, interval=0.03, not_yet=()):
    """Polls condition() until it returns something true, which it then returns. what names the
    condition for the failure's message; a callable is asked at the failure. An exception of a class
    in not_yet counts as not yet (a bus may answer with an error while a window is being made) and is
    named if the wait fails; a failed check (AssertionError) or a missing module goes through."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            result = condition()
            last_error = None
        except (AssertionError, ImportError):
            raise
        except not_yet as error:
            result, last_error = None, error
        if result:
            return result
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise WaitTimeout(
                f"timed out after {timeout:.0f} s waiting for {what() if callable(what) else what}{detail}"
            )
        time.sleep(interval)

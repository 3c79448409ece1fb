"""Imported by the children of the signal tests: a call with an interval timer due while it
runs. The timer's handler acts only while the call runs; a call that ends before the timer
fires (a machine faster than the delay assumes) is run again with the timer at a quarter of
the length it took, so the signal lands inside the call on a fast machine as on a slow one."""
import signal
import time


def call_with_timer(call, delay, on_alarm, stats, tries=4):
    """Runs call() with SIGALRM due delay seconds into it; its handler runs on_alarm() while
    the call runs. Returns what the call raised (KeyboardInterrupt, MemoryError) or None,
    stats() taken before that run, and when on_alarm ran (time.monotonic(); None if never)."""
    state = {"running": False, "alarmed": None}

    def handler(*_):
        if state["running"]:
            state["alarmed"] = time.monotonic()
            on_alarm()

    signal.signal(signal.SIGALRM, handler)
    for _ in range(tries):
        before = stats()
        started = time.monotonic()
        error = None
        state["running"] = True
        signal.setitimer(signal.ITIMER_REAL, delay)
        try:
            call()
        except (KeyboardInterrupt, MemoryError) as e:
            error = e
        finally:
            state["running"] = False
            signal.setitimer(signal.ITIMER_REAL, 0)
        if error is not None or state["alarmed"] is not None:
            break
        delay = (time.monotonic() - started) / 4
    return error, before, state["alarmed"]

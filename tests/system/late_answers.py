"""A server that answers late, but within its limits, is never taken for one that has stopped.

A clerk audits while a colleague's transaction holds the depot. It comes free a little after the workstation has begun
to ask the server about its silent backend, at the moment when that backend has just answered: the audit must go
through all the same, and be logged once.
"""

import os
import subprocess
import threading
import time
import unittest

from workstation import AUDIT, SAVED, Workstation

# Seconds after the press at which the depot comes free: around the moment the workstation first asks.
DELAYS = [2.0 + step * 0.005 for step in range(30)]


class Holder:
    """A colleague's transaction that has locked the depot's row, until it is killed."""

    def __init__(self, clerk):
        self._process = subprocess.Popen(
            ["psql", "--no-psqlrc", "--quiet", os.environ["STOCKBOOK_DATABASE"]],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        self._process.stdin.write("begin;\nselect 1 from Tdepot where depot_id = '01' for update;\n")
        self._process.stdin.flush()
        started = time.monotonic()
        while clerk.do("sql select count(*) from pg_locks where relation = cast('tdepot' as regclass) "
                       "and mode = 'RowShareLock'") != ["1"]:
            assert time.monotonic() - started < 30, "the depot was never locked"
            time.sleep(0.05)

    def release(self):
        """Its connection closes at once, so the server rolls back."""
        self._process.kill()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._process.kill()
        self._process.wait()


class LateAnswers(unittest.TestCase):
    def test_an_audit_whose_depot_comes_free_as_the_workstation_asks_goes_through(self):
        with Workstation(os.environ["STOCKBOOK_DATABASE"]) as clerk:
            clerk.add_products(["P1"])
            for delay in DELAYS:
                with self.subTest(delay=delay):
                    clerk.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 2")
                    with Holder(clerk) as holder:
                        timer = threading.Timer(delay, holder.release)
                        started = time.monotonic()
                        timer.start()
                        notices = clerk.press(AUDIT)
                        took = time.monotonic() - started
                        timer.cancel()
                    self.assertEqual(notices, [SAVED], f"{took:.3f} s after the press")
                    self.assertGreaterEqual(took, delay, "the audit did not wait for the depot")
                    clerk.close_window()
            # Each audit of 2 pieces is stored once, and logged once.
            self.assertEqual(clerk.do("sql select count(*), sum(qty) from Tinput_product"),
                             [f"{len(DELAYS)}|{2 * len(DELAYS)}"])
            self.assertEqual(clerk.do("sql select qty from Tbatch_stock"), [f"{2 * len(DELAYS)}"])
            self.assertEqual(clerk.do("sql select count(*) from Toperlog where action = '审核'"), [f"{len(DELAYS)}"])


if __name__ == "__main__":
    unittest.main()

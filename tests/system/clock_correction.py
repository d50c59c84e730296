"""The server's clock is corrected while a workstation waits for its answer: the workstation goes on waiting for a
server that answers late, and does not take its backend for one that has stopped.

It restarts its server with a clock that the test moves, so it needs a cluster of its own:
    scripts/with-postgres tests/on-postgres python3 tests/system/clock_correction.py
STOCKBOOK_SHIFTED_CLOCK names the library that moves the clock.
"""

import os
import pathlib
import shutil
import tempfile
import unittest

from server_restart import Office, pg_ctl, stored_after
from workstation import SAVE, SAVED

# Well within what a workstation waits for a backend that works, and longer than the silence after which it asks.
LATE = 4


class ClockCorrection(unittest.TestCase):
    def setUp(self):
        # Where the server's own account can reach it.
        folder = pathlib.Path(tempfile.mkdtemp(dir="/tmp"))
        self.addCleanup(shutil.rmtree, folder)
        folder.chmod(0o755)
        shim = shutil.copy(os.environ["STOCKBOOK_SHIFTED_CLOCK"], folder)
        self.shift = folder / "shift"
        self.shift.write_text("0")
        self.shift.chmod(0o666)
        os.environ |= {"LD_PRELOAD": shim, "STOCKBOOK_CLOCK_SHIFT": str(self.shift)}
        pg_ctl("restart", "--mode", "fast")
        for name in "LD_PRELOAD", "STOCKBOOK_CLOCK_SHIFT":
            del os.environ[name]
        self.addCleanup(pg_ctl, "restart", "--mode", "fast")

    def test_a_step_of_the_servers_clock_during_a_late_answer(self):
        # In microseconds: a small step, and one longer than the wait itself.
        for step in "200000", "3000000":
            with self.subTest(step=step), Office() as office:
                self.shift.write_text("0")
                office.proxy.hold_answer(b"begin isolation level", LATE, lambda: self.shift.write_text(step))
                self.assertEqual(office.clerk.press(SAVE), [SAVED])
                self.assertEqual(office.stored(), stored_after(SAVE))


if __name__ == "__main__":
    unittest.main()

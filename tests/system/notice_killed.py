"""The operation log's entry is stored with the work that it records, before the clerk is told of it: a program that
is killed while its notice of success is on screen has lost neither."""

import os
import pathlib
import signal
import subprocess
import tempfile
import unittest

from clerk_desktop import ClerkDesktop
from display import VirtualDisplay

PROGRAM = os.environ["STOCKBOOK_PROGRAM"]
REPLAY = os.environ["STOCKBOOK_REPLAY"]

WAITING_RECEIPT = """
sql insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '螺丝', '0', '8')
sql insert into Tinput (input_id, depot_id, stat_flag, duty_person, amt) values ('KI1', '01', '0', '管理员', 20)
sql insert into Tinput_product (input_id, serial_no, product_id, aboutprice, batchno, product_date, qty, price) \
values ('KI1', 1, 'P1', '0', '000000000000', '2024-02-01', 2, 10)
"""


class NoticeKilled(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.database = os.environ.get("STOCKBOOK_DATABASE") or str(self.folder / "stock.db")
        self.replay(WAITING_RECEIPT)

    def replay(self, script):
        return subprocess.run([REPLAY, "--print", "--database", self.database, "-"], input=script, text=True,
                              capture_output=True, check=True, timeout=120).stdout.splitlines()

    def test_an_audit_and_its_entry_outlive_a_kill_at_the_notice(self):
        display = VirtualDisplay(self)
        desktop = ClerkDesktop(self, display)
        environment = os.environ | desktop.program_environment() | {"HOME": str(self.folder),
                                                                   "XDG_DATA_HOME": str(self.folder)}
        program = subprocess.Popen([PROGRAM, "--database", self.database], cwd=self.folder, env=environment)
        self.addCleanup(program.wait)
        self.addCleanup(program.kill)
        # 入库单审核 is the second button of the main window.
        desktop.keys("Stockbook", "Tab space")
        display.window("入库单审核")
        desktop.keys("入库单审核", "alt+g")
        display.window("提示")
        program.send_signal(signal.SIGKILL)
        program.wait()
        self.assertEqual(self.replay("sql select stat_flag from Tinput\n"
                                     "sql select userid, module, action, ref_id, amt from Toperlog\n"),
                         ["1", "admin|input|审核|KI1|20"])


if __name__ == "__main__":
    unittest.main()

"""A statement is prepared in two copies, one for each of the marks that statements begin with. When either PREPARE
fails, because another session holds its table past the lock time-out, the look-up fails once, and the next one, and
the save after it, work on the same connection.

It needs a PostgreSQL database in STOCKBOOK_DATABASE whose password is in PGPASSWORD.
"""

import os
import subprocess
import time
import unittest
from urllib.parse import urlsplit

from server_restart import Proxy
from silences import psql
from workstation import SAVE, SAVED, Workstation

SERVER = urlsplit(os.environ["STOCKBOOK_DATABASE"])
# What only the statement that looks a typed product code up says.
LOOK_UP = b"valid_day from Tproduct where product_id = $1"


class TableHolder:
    """A colleague's transaction that holds the products' table against every reader, until it is killed."""

    def __init__(self, test):
        self._process = subprocess.Popen(["psql", "--no-psqlrc", "--quiet", SERVER.geturl()], stdin=subprocess.PIPE,
                                         stdout=subprocess.DEVNULL, text=True)
        test.addCleanup(self.release)
        self._process.stdin.write("begin;\nlock table Tproduct in access exclusive mode;\n")
        self._process.stdin.flush()
        deadline = time.monotonic() + 30
        while psql(SERVER.geturl(), "select count(*) from pg_locks where relation = cast('tproduct' as regclass) "
                                    "and mode = 'AccessExclusiveLock' and granted") != ["1"]:
            assert time.monotonic() < deadline, "the products' table was never locked"
            time.sleep(0.05)

    def release(self):
        self._process.kill()
        self._process.wait()


class HalfPrepared(unittest.TestCase):
    def test_a_failed_prepare_of_either_copy_leaves_the_connection_usable(self):
        subprocess.run([os.environ["STOCKBOOK_REPLAY"], "--database", SERVER.geturl(), "-"], input="", text=True,
                       check=True)
        psql(SERVER.geturl(), "insert into Tproduct (product_id, name, aboutprice, bprice, price) values "
                              "('P1', '螺丝', '0', '5', '8'), ('P2', '螺母', '0', '5', '8') on conflict do nothing")
        for copy in (1, 2):
            with self.subTest(copy=copy), Proxy() as proxy, Workstation(
                    f"postgresql://{SERVER.username}@127.0.0.1:{proxy.server_address[1]}{SERVER.path}"
                    "?sslmode=disable") as clerk:
                clerk.do("open w_input_input")
                holders = []
                proxy.before_passing(LOOK_UP, lambda: holders.append(TableHolder(self)), copy)
                clerk.do_in_document("type dw_detail 1 product_id P1")
                self.assertEqual(len(holders), 1, "the look-up was not prepared")
                holders[0].release()
                self.assertEqual(clerk.do_in_document("show dw_detail 1 name"), ["NULL"], "the look-up went through")

                self.assertEqual(clerk.do_in_document("type dw_detail 1 product_id P2", "type dw_detail 1 qty 3",
                                                      "insert dw_detail", "type dw_detail 2 product_id P1",
                                                      "type dw_detail 2 qty 4", "show dw_detail * name"),
                                 ["螺母", "螺丝"])
                number = clerk.do_in_document("show dw_master . input_id")[0]
                self.assertEqual(clerk.press(SAVE), [SAVED])
                self.assertEqual(psql(SERVER.geturl(), "select product_id || ':' || qty from Tinput_product "
                                                       f"where input_id = '{number}' order by serial_no"),
                                 ["P2:3", "P1:4"])


if __name__ == "__main__":
    unittest.main()

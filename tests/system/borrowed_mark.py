"""Another role opens a session under a workstation's mark, which every role may read. The workstation still tells its
own stopped backend within seconds, and connects again without touching the other role's session.

It needs a clerk's database in STOCKBOOK_DATABASE, set up as tests/as-clerk does, beside the cluster that
STOCKBOOK_POSTGRES names; its passwords are in PGPASSWORD. It stops a backend, so it needs root.
"""

import os
import signal
import subprocess
import time
import unittest
import uuid
from urllib.parse import urlsplit

from server_restart import signal_all
from silences import psql
from workstation import AUDIT, NOT_SAVED, SAVED, Workstation

CLERK = urlsplit(os.environ["STOCKBOOK_DATABASE"])
ADMIN = urlsplit(os.environ["STOCKBOOK_POSTGRES"])._replace(path=CLERK.path).geturl()
# Well short of the 30 s after which a silent statement fails anyway.
WITHIN = 10


def rows(database, select):
    """The rows of a select, each split into its cells."""
    return [row.split("|") for row in subprocess.run(
        ["psql", "--no-psqlrc", "--tuples-only", "--no-align", database, "--command", select],
        check=True, capture_output=True, text=True).stdout.splitlines()]


class BorrowedMark(unittest.TestCase):
    def test_a_session_of_another_role_under_the_workstations_mark_slows_nothing(self):
        borrower = "zhang_" + uuid.uuid4().hex[:8]
        psql(ADMIN, f"create role {borrower} login password '{os.environ['PGPASSWORD']}'")
        with Workstation(CLERK.geturl()) as clerk:
            clerk.add_products(["P1"])
            clerk.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 10")
            # The replay tool's own connection is the one that says 'ready'.
            [[backend, mark]] = rows(ADMIN, "select pid, application_name from pg_stat_activity "
                                            "where datname = current_database() and usename = "
                                            f"'{CLERK.username}' and query not like '%''ready''%'")
            borrowed = subprocess.Popen(
                ["psql", "--no-psqlrc", "--quiet", "--tuples-only", "--no-align",
                 CLERK._replace(netloc=f"{borrower}@{CLERK.hostname}:{CLERK.port}").geturl()],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env={**os.environ, "PGAPPNAME": mark})
            self.enterContext(borrowed)
            self.addCleanup(borrowed.kill)
            borrowed.stdin.write("select pg_backend_pid();\n")
            borrowed.stdin.flush()
            borrowers_backend = borrowed.stdout.readline().strip()
            self.assertEqual(psql(ADMIN, "select usename from pg_stat_activity "
                                         f"where application_name = '{mark}' order by usename = '{borrower}'"),
                             [CLERK.username, borrower])

            self.addCleanup(signal_all, [int(backend)], signal.SIGCONT)
            signal_all([int(backend)], signal.SIGSTOP)
            started = time.monotonic()
            self.assertEqual(clerk.press(AUDIT), [NOT_SAVED])
            self.assertLess(time.monotonic() - started, WITHIN)

            signal_all([int(backend)], signal.SIGCONT)
            self.assertEqual(clerk.press(AUDIT), [SAVED])
            self.assertEqual(psql(ADMIN, "select qty from Tbatch_stock where depot_id = '01'"), ["10"])
            self.assertEqual(psql(ADMIN, f"select usename from pg_stat_activity where pid = {borrowers_backend}"),
                             [borrower])


if __name__ == "__main__":
    unittest.main()

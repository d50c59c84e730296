"""The server falls silent: it answers late, the workstation cannot ask about it, or the network goes.

A server that answers within its limits is never taken for one that has stopped, and asking about it never delays
the answer. A workstation that gives up on its connection while the network is away leaves no backend holding a lock
once the network is back.

This drops packets of its server's port, so it needs a cluster of its own, and root for iptables:
    scripts/with-postgres tests/on-postgres python3 tests/system/silences.py
"""

import contextlib
import os
import subprocess
import threading
import time
import unittest
import uuid
from concurrent.futures import ThreadPoolExecutor
from urllib.parse import urlsplit

from workstation import AUDIT, SAVED, Workstation

SERVER = urlsplit(os.environ["STOCKBOOK_DATABASE"])


def new_database():
    name = "silences_" + uuid.uuid4().hex
    subprocess.run(["psql", "--no-psqlrc", "--quiet", SERVER.geturl(), "--command", "create database " + name],
                   check=True)
    return SERVER._replace(path=name).geturl()


def psql(database, select):
    return subprocess.run(["psql", "--no-psqlrc", "--tuples-only", "--no-align", database, "--command", select],
                          check=True, capture_output=True, text=True, timeout=30).stdout.split()


# Where iptables cannot be run, the tests that need it are skipped.
needs_root = unittest.skipUnless(os.geteuid() == 0, "iptables needs root")


class Firewall(contextlib.ExitStack):
    """Rules on loopback that drop packets of the server's port, each removed again whatever happens."""

    def drop(self, *match):
        self._insert(*match, "--jump", "DROP")

    def mark(self, *match):
        """A rule that only matches, for what it does beside: a `recent` list that it adds to, say."""
        self._insert(*match)

    def _insert(self, *rule):
        rule = ["INPUT", "--in-interface", "lo", "--protocol", "tcp", *rule]
        subprocess.run(["iptables", "--insert", *rule], check=True)
        self.callback(subprocess.run, ["iptables", "--delete", *rule], check=True)


class Holder:
    """A colleague's transaction that has locked the depot's row, until it is released."""

    def __init__(self, database):
        self._process = subprocess.Popen(["psql", "--no-psqlrc", "--quiet", database], stdin=subprocess.PIPE,
                                         stdout=subprocess.DEVNULL, text=True)
        self._process.stdin.write("begin;\nselect 1 from Tdepot where depot_id = '01' for update;\n")
        self._process.stdin.flush()
        started = time.monotonic()
        while psql(database, "select count(*) from pg_locks where relation = cast('tdepot' as regclass) "
                             "and mode = 'RowShareLock'") != ["1"]:
            assert time.monotonic() - started < 30, "the depot was never locked"
            time.sleep(0.05)

    def release_after(self, seconds):
        """Its connection closes then, so that the server rolls back at once."""
        timer = threading.Timer(seconds, self._process.kill)
        timer.start()
        return timer

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._process.kill()
        self._process.wait()


class Silences(unittest.TestCase):
    def audit_as_the_depot_comes_free(self, clerk, database, after, meanwhile=lambda: None):
        """Returns the notices of an audit of a new receipt, and the seconds it took. `meanwhile` is done once the
        depot is held."""
        clerk.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 2")
        with Holder(database) as holder:
            meanwhile()
            started = time.monotonic()
            timer = holder.release_after(after)
            notices = clerk.press(AUDIT)
            took = time.monotonic() - started
            timer.cancel()
        clerk.close_window()
        return notices, took

    def test_an_audit_whose_depot_comes_free_as_the_workstation_asks_goes_through(self):
        # Around the moment at which the workstation first asks about its silent backend, which has just answered.
        delays = [2.0 + step * 0.005 for step in range(30)]
        database = new_database()
        with Workstation(database) as clerk:
            clerk.add_products(["P1"])
            for delay in delays:
                with self.subTest(delay=delay):
                    notices, took = self.audit_as_the_depot_comes_free(clerk, database, delay)
                    self.assertEqual(notices, [SAVED], f"{took:.3f} s after the press")
                    self.assertGreaterEqual(took, delay, "the audit did not wait for the depot")
            # Each audit of 2 pieces is stored once, and logged once.
            self.assertEqual(psql(database, "select count(*), sum(qty) from Tinput_product"),
                             [f"{len(delays)}|{2 * len(delays)}"])
            self.assertEqual(psql(database, "select qty from Tbatch_stock"), [f"{2 * len(delays)}"])
            self.assertEqual(psql(database, "select count(*) from Toperlog where action = '审核'"), [f"{len(delays)}"])

    @needs_root
    def test_a_question_that_cannot_be_asked_does_not_delay_the_answer(self):
        # New connections to the server get nowhere, so the workstation's question about its backend hangs.
        database = new_database()
        with Workstation(database) as clerk, Firewall() as firewall:
            clerk.add_products(["P1"])
            notices, took = self.audit_as_the_depot_comes_free(
                clerk, database, 2.5, lambda: firewall.drop("--destination-port", str(SERVER.port), "--syn"))
            self.assertEqual(notices, [SAVED])
            self.assertLess(took, 3.5, "the answer waited for the question")

    @needs_root
    def test_a_workstation_that_gave_up_in_an_outage_leaves_its_depot_free(self):
        # The clerk's workstation gives up on its connection during a 40 s outage, with its backend holding the depot
        # and in the middle of reading a statement. Nothing reaches that backend to tell it, but within a minute of the
        # network's return a colleague audits in that depot, and the clerk's audit goes through when she presses again.
        lines = 20000
        # The price of the last line, which no other has, typed on screen: a line that differs from the stored one is
        # posted from the window, where the stored lines would be posted by the server alone. Only the writing of
        # stock, under the depot's lock, sends it; the statement is long enough to travel in several packets, so
        # dropping the packet with it leaves the backend with the start of the statement, waiting for the rest.
        last_price = "7.77"
        database = new_database()
        with Workstation(database) as clerk, Workstation(database) as colleague:
            clerk.do(
                "sql insert into Tproduct (product_id, name, aboutprice, bprice) "
                f"select 'P' || n, 'P' || n, '0', '3' from generate_series(1, {lines}) as n",
                "sql insert into Tinput (input_id, depot_id, stat_flag, inputdate, duty_person) "
                "values ('KI1', '01', '0', '2024-03-01 09:00:00', '管理员')",
                "sql insert into Tinput_product (input_id, serial_no, product_id, aboutprice, batchno, qty, price) "
                f"select 'KI1', n, 'P' || n, '0', '000000000000', '2', '3' from generate_series(1, {lines}) as n",
                "open w_input_check", f"type dw_detail {lines} price {last_price}")
            colleague.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 5")

            with Firewall() as firewall, ThreadPoolExecutor(1) as pool:
                firewall.drop("--destination-port", str(SERVER.port), "--match", "string", "--string", last_price,
                              "--algo", "bm")
                pressed = pool.submit(clerk.press, AUDIT)
                holder = self.backend_that_holds_the_depot(database)
                firewall.drop("--destination-port", str(SERVER.port))
                firewall.drop("--source-port", str(SERVER.port))
                time.sleep(40)
                firewall.close()
                back = time.monotonic()
                self.assertNotEqual(pressed.result(), [SAVED], "the audit went through the outage")

            while (notices := colleague.press(AUDIT)) != [SAVED]:
                self.assertLess(time.monotonic() - back, 60, notices)
            print(f"The colleague audited {time.monotonic() - back:.1f} s after the network came back", flush=True)
            self.assertEqual(psql(database, f"select count(*) from pg_locks where pid = {holder}"), ["0"])

            self.assertEqual(clerk.press(AUDIT), [SAVED])
            self.assertEqual(psql(database, "select count(*), sum(qty) from Tbatch_stock where depot_id = '01'"),
                             [f"{lines}|{2 * lines + 5}"])

    def backend_that_holds_the_depot(self, database):
        """The clerk's backend once it holds the depot and is reading the statement whose packet was dropped."""
        started = time.monotonic()
        while time.monotonic() - started < 30:
            holders = psql(database,
                           "select a.pid from pg_stat_activity a join pg_locks l on l.pid = a.pid "
                           "where l.relation = cast('tdepot' as regclass) and l.mode = 'RowShareLock' "
                           "and a.state = 'active' and a.wait_event = 'ClientRead'")
            if holders:
                return int(holders[0])
            time.sleep(0.1)
        self.fail("no backend was left reading a statement while it held the depot")


if __name__ == "__main__":
    unittest.main()

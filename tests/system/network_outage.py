"""The network to the server goes while a large audit is on its way: when it comes back, the depot is free.

The clerk's workstation gives up on its connection during the outage, with its backend in the middle of reading a
statement and holding the depot. Nothing reaches that backend to tell it, but within a minute of the network's
return a colleague audits in that depot, and the clerk's audit goes through when she presses again.

This drops the packets of its server's port, so it needs a cluster of its own, and root for iptables:
    scripts/with-postgres tests/on-postgres python3 tests/system/network_outage.py
"""

import contextlib
import os
import subprocess
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from urllib.parse import urlsplit

from workstation import AUDIT, SAVED, Workstation

DATABASE = os.environ["STOCKBOOK_DATABASE"]
PORT = urlsplit(DATABASE).port
LINES = 20000
# The price of the last line, which no other has. Only the writing of stock, under the depot's lock, sends it; the
# statement is long enough to travel in several packets, so dropping the packet with it leaves the backend with the
# start of the statement, waiting for the rest.
LAST_PRICE = "7.77"
OUTAGE = 40
WITHIN = 60


def psql(select):
    return subprocess.run(["psql", "--no-psqlrc", "--tuples-only", "--no-align", DATABASE, "--command", select],
                          check=True, capture_output=True, text=True, timeout=30).stdout.split()


class Firewall(contextlib.ExitStack):
    """Rules on loopback that drop packets of the server's port, each removed again whatever happens."""

    def drop(self, *match):
        rule = ["INPUT", "--in-interface", "lo", "--protocol", "tcp", *match, "--jump", "DROP"]
        subprocess.run(["iptables", "--insert", *rule], check=True)
        self.callback(subprocess.run, ["iptables", "--delete", *rule], check=True)


class NetworkOutage(unittest.TestCase):
    def test_a_workstation_that_gave_up_leaves_its_depot_free(self):
        with Workstation(DATABASE) as clerk, Workstation(DATABASE) as colleague:
            clerk.do(
                "sql insert into Tproduct (product_id, name, aboutprice, bprice) "
                f"select 'P' || n, 'P' || n, '0', '3' from generate_series(1, {LINES}) as n",
                "sql insert into Tinput (input_id, depot_id, stat_flag, inputdate, duty_person) "
                "values ('KI1', '01', '0', '2024-03-01 09:00:00', '管理员')",
                "sql insert into Tinput_product (input_id, serial_no, product_id, aboutprice, batchno, qty, price) "
                f"select 'KI1', n, 'P' || n, '0', '000000000000', '2', case when n = {LINES} then {LAST_PRICE} else 3 end "
                f"from generate_series(1, {LINES}) as n",
                "open w_input_check")
            colleague.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 5")

            with Firewall() as firewall, ThreadPoolExecutor(1) as pool:
                firewall.drop("--destination-port", str(PORT), "--match", "string", "--string", LAST_PRICE,
                              "--algo", "bm")
                pressed = pool.submit(clerk.press, AUDIT)
                holder = self.wait_for_the_backend_that_holds_the_depot()
                firewall.drop("--destination-port", str(PORT))
                firewall.drop("--source-port", str(PORT))
                time.sleep(OUTAGE)
                firewall.close()
                back = time.monotonic()
                self.assertNotEqual(pressed.result(), [SAVED], "the audit went through the outage")

            while (notices := colleague.press(AUDIT)) != [SAVED]:
                self.assertLess(time.monotonic() - back, WITHIN, notices)
            print(f"The colleague audited {time.monotonic() - back:.1f} s after the network came back", flush=True)
            self.assertEqual(psql(f"select count(*) from pg_locks where pid = {holder}"), ["0"])

            self.assertEqual(clerk.press(AUDIT), [SAVED])
            self.assertEqual(psql("select count(*), sum(qty) from Tbatch_stock where depot_id = '01'"),
                             [f"{LINES}|{2 * LINES + 5}"])

    def wait_for_the_backend_that_holds_the_depot(self):
        """The clerk's backend once it has the depot and is reading the statement whose packet was dropped."""
        started = time.monotonic()
        while time.monotonic() - started < 30:
            holders = psql(
                "select a.pid from pg_stat_activity a join pg_locks l on l.pid = a.pid "
                "where l.relation = cast('tdepot' as regclass) and l.mode = 'RowShareLock' "
                "and a.state = 'active' and a.wait_event = 'ClientRead'")
            if holders:
                return int(holders[0])
            time.sleep(0.1)
        self.fail("no backend was left reading a statement while it held the depot")


if __name__ == "__main__":
    unittest.main()

"""The PostgreSQL server goes away during an import of opening stock, or its network does: the import ends with one
notice and asks about no product, and the receipt keeps the lines that it had, for a save once the server is back.

This stops its server and drops packets of its port, so it needs a cluster of its own, and root for iptables:
    scripts/with-postgres tests/on-postgres python3 tests/system/import_outage.py
It reads the workbook that tests/make_workbooks.py writes into ./workbooks.
"""

import pathlib
import time
import unittest

from server_restart import SERVER, Office, crash, ensure_running, pg_ctl, receipt_on_screen, stored_after
from silences import Firewall, needs_root
from workstation import SAVE, SAVED

# P1 to P5000, looked up together, then X1 and P1, looked up after them.
WORKBOOK = pathlib.Path("workbooks/long_sheet.xls").resolve()
UNREACHABLE = "提示: 无法连接数据库，没有导入任何产品，请检查数据库连接后重新导入！"


class ImportOutage(unittest.TestCase):
    def setUp(self):
        self.addCleanup(ensure_running)

    def office(self):
        """The clerk has typed a receipt of P1 and B1, and every code of the workbook's first look-up is a product."""
        office = self.enterContext(Office())
        with office.colleague() as colleague:
            colleague.do("sql insert into Tproduct (product_id, name, aboutprice, bprice) "
                         "select 'P' || n, 'P' || n, '0', '8' from generate_series(2, 5000) as n")
        return office

    def import_workbook(self, office):
        self.assertEqual(office.clerk.do_in_document("click cb_input"), ["file? 选择期初库存"])
        started = time.monotonic()
        notices = office.clerk.do_in_document(f"file {WORKBOOK}")
        print(f"The import ended {time.monotonic() - started:.1f} s after the file was chosen", flush=True)
        return notices

    def test_a_server_that_stops_after_the_first_look_up_leaves_the_lines_as_they_were(self):
        # The first 5,000 lines have been filled in by then; they go again.
        office = self.office()
        office.proxy.cut_at(b"X1", meanwhile=crash)
        self.assertEqual(self.import_workbook(office), [UNREACHABLE])
        self.assertIsNone(office.proxy.trap, "the second look-up was never sent")
        self.assertEqual(office.on_screen(), receipt_on_screen("0"))
        pg_ctl("start")
        self.assertEqual(office.clerk.press(SAVE), [SAVED])
        self.assertEqual(office.stored(), stored_after(SAVE))

    @needs_root
    def test_a_network_that_goes_before_the_import_leaves_the_lines_as_they_were(self):
        # Nothing gets through, not even to the proxy, which would otherwise acknowledge the look-up: it gets no
        # answer, and fails once the connection counts as gone.
        office = self.office()
        with Firewall() as firewall:
            for port in SERVER.port, office.proxy.server_address[1]:
                firewall.drop("--destination-port", str(port))
                firewall.drop("--source-port", str(port))
            self.assertEqual(self.import_workbook(office), [UNREACHABLE])
        self.assertEqual(office.on_screen(), receipt_on_screen("0"))
        self.assertEqual(office.clerk.press(SAVE), [SAVED])
        self.assertEqual(office.stored(), stored_after(SAVE))


if __name__ == "__main__":
    unittest.main()

"""The network loses a save's or an audit's statement in mid-transaction, and the kernel ends the link once what it
sent has gone unacknowledged for 15 s. The backend is left idle in the transaction, holding what it wrote and, for an
audit, the depot, until the server notices; behind a pooler, which notices nothing either, until the server's idle
time-out. The workstation's next action ends it, so that the work goes through when it is pressed again, once, and a
colleague audits in that depot.

This drops packets of its server's port, and of its pooler's, so it needs a cluster of its own, and root for iptables:
    scripts/with-postgres tests/on-postgres python3 tests/system/lost_link.py
"""

import itertools
import os
import time
import unittest
from urllib.parse import urlsplit

from pooler import Pooler
from server_restart import LOGGED_AS
from silences import Firewall, needs_root, new_database
from workstation import AUDIT, NOT_SAVED, RECEIPT, SAVE, SAVED, Workstation

SERVER = urlsplit(os.environ["STOCKBOOK_DATABASE"])
# Only the statement that writes a receipt's lines says this, once, as it is prepared within the transaction: a lone
# line goes by an insert, several by a COPY, whose rows go out while it runs.
WRITES_OF_LINES = {1: "insert into Tinput_product", 2: "copy Tinput_product"}
STOCK_NOT_UPDATED = "提示: 更新库存失败！"


@needs_root
class LostLink(unittest.TestCase):
    def test_work_whose_link_the_kernel_ended_goes_through_when_pressed_again(self):
        pooler = Pooler(self)
        for action, through, lines in itertools.product((SAVE, AUDIT), ("server", "pooler"), WRITES_OF_LINES):
            with self.subTest(action.name, through=through, lines=lines):
                database = new_database()
                url, port = ((database, SERVER.port) if through == "server" else
                             (pooler.url(database=urlsplit(database).path), pooler.port))
                with Workstation(database) as colleague:
                    colleague.add_products(["P1", "P2"])
                    with Workstation(url) as clerk:
                        clerk.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 10")
                        if lines == 2:
                            clerk.do("insert dw_detail", "type dw_detail 2 product_id P2", "type dw_detail 2 qty 2")
                        mine = clerk.number(RECEIPT)
                        with Firewall() as firewall:
                            firewall.drop("--destination-port", str(port), "--match", "string", "--string",
                                          WRITES_OF_LINES[lines], "--algo", "bm")
                            started = time.monotonic()
                            self.assertEqual(clerk.press(action), [NOT_SAVED])
                        print(f"Through the {through}, with {lines} line(s), the lost link failed the "
                              f"{action.name} after {time.monotonic() - started:.1f} s", flush=True)
                        self.assertEqual(clerk.press(action), [SAVED])

                    colleague.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 5")
                    hers = colleague.number(RECEIPT)
                    self.assertEqual(colleague.press(AUDIT), [SAVED])
                    stored = [[mine, action.leaves, "P1", "10"], [mine, action.leaves, "P2", "2"]][:lines]
                    self.assertEqual(colleague.rows("select i.input_id, i.stat_flag, p.product_id, p.qty from Tinput i "
                                                    "join Tinput_product p using (input_id) "
                                                    "order by i.input_id, p.serial_no"),
                                     stored + [[hers, "1", "P1", "5"]])
                    self.assertEqual(colleague.rows("select action, ref_id from Toperlog order by id"),
                                     [[LOGGED_AS[action.name], mine], ["审核", hers]])
                    audited = action == AUDIT
                    self.assertEqual(colleague.rows("select product_id, qty from Tbatch_stock where depot_id = '01' "
                                                    "order by product_id"),
                                     [["P1", "15" if audited else "5"]] +
                                     ([["P2", "2"]] if audited and lines == 2 else []))

    def test_an_audit_whose_link_ends_in_a_later_stretch_goes_through_when_pressed_again(self):
        """A stored receipt of 10,002 lines, one of them a batch of its own, posts from the window a stretch of
        10,000 lines at a time; only the second stretch's reading of the stock names Q10001."""
        pooler = Pooler(self)
        for through in ("server", "pooler"):
            with self.subTest(through=through):
                database = new_database()
                url, port = ((database, SERVER.port) if through == "server" else
                             (pooler.url(database=urlsplit(database).path), pooler.port))
                with Workstation(database) as colleague:
                    colleague.add_products(["P1"], per_batch=["B1"])
                    numbered = "with recursive n (i) as (select 2 union all select i + 1 from n where i < 10001) "
                    lines = ("insert into Tinput_product (input_id, serial_no, product_id, name, aboutprice, qty, "
                             "price, product_date) ")
                    colleague.do(
                        "sql " + numbered + "insert into Tproduct (product_id, name, aboutprice, bprice, price) "
                        "select 'Q' || i, 'Q' || i, '0', '1', '2' from n",
                        "sql insert into Tinput (input_id, stat_flag, duty_person, depot_id) "
                        "values ('X', '0', '管理员', '01')",
                        "sql " + lines + "values ('X', 1, 'B1', 'B1', '1', '4', '6', '2024-01-01')",
                        "sql " + numbered + lines + "select 'X', i, 'Q' || i, 'Q' || i, '0', '1', '1', null from n",
                        "sql " + lines + "values ('X', 10002, 'P1', 'P1', '0', '10', '8', null)")
                    with Workstation(url) as clerk:
                        clerk.do("open w_input_check")
                        self.assertEqual(clerk.number(RECEIPT), "X")
                        with Firewall() as firewall:
                            firewall.drop("--destination-port", str(port), "--match", "string", "--string", "Q10001",
                                          "--algo", "bm")
                            self.assertEqual(clerk.press(AUDIT), [STOCK_NOT_UPDATED])
                        self.assertEqual(colleague.rows("select count(*) from Tbatch_stock"), [["0"]])
                        self.assertEqual(clerk.press(AUDIT), [SAVED])

                    colleague.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 5")
                    hers = colleague.number(RECEIPT)
                    self.assertEqual(colleague.press(AUDIT), [SAVED])
                    self.assertEqual(colleague.rows("select input_id, stat_flag from Tinput order by input_id"),
                                     [[hers, "1"], ["X", "1"]])
                    self.assertEqual(colleague.rows("select action, ref_id from Toperlog order by id"),
                                     [["审核", "X"], ["审核", hers]])
                    # 10 at 8 and 5 at 5 make 15 at 7; B1's line a batch of 4 at 6; each Q a row of 1 at 1.
                    self.assertEqual(colleague.rows("select product_id, qty, price from Tbatch_stock "
                                                    "where product_id in ('B1', 'P1') order by product_id"),
                                     [["B1", "4", "6"], ["P1", "15", "7"]])
                    self.assertEqual(colleague.rows("select count(*), sum(qty) from Tbatch_stock "
                                                    "where product_id like 'Q%'"), [["10000", "10000"]])
                    self.assertEqual(colleague.rows("select count(*) from Tinput_product p join Tbatch_stock s "
                                                    "using (product_id, batchno) where p.product_id = 'B1'"), [["1"]])


if __name__ == "__main__":
    unittest.main()

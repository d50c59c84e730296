"""A workstation killed in mid-work leaves that work wholly done or not at all, and loses nothing that it reported."""

import queue
import time
import unittest
from collections import Counter

from workstation import (AUDIT, CANCEL, DELETE, KINDS, PATIENCE, POOLED_BATCH, RECEIPT, Workstation, database_for,
                         seeded_random)

POOLED = [f"P{n:03}" for n in range(300)]
BATCHES = 30

# The kills go on until each of these has happened often enough, so they fall on both sides of the COMMIT.
WANTED = [(action.name, outcome) for action in (AUDIT, CANCEL, DELETE) for outcome in ("not done", "done", "reported")]
OFTEN_ENOUGH = 5
MAX_KILLS = 400


def store_document(station, kind, number, qty):
    """Stores a waiting document that moves `qty` of every product into depot 01 or out of it."""
    depots = ", ".join(["'01'", "'02'"][:len(kind.depots)])
    products = [(code, 0) for code in POOLED] + [("B1", 1)] * (BATCHES if kind == RECEIPT else 0)
    lines = [f"('{number}', {row}, '{code}', '{costing}', '{POOLED_BATCH}', '2024-02-01', '{qty}', '5')"
             for row, (code, costing) in enumerate(products, 1)]
    station.do(f"sql insert into T{kind.name} ({kind.name}_id, {', '.join(kind.depots)}, stat_flag, duty_person) "
               f"values ('{number}', {depots}, '0', '管理员')",
               f"sql insert into T{kind.name}_product ({kind.name}_id, serial_no, product_id, aboutprice, batchno, "
               f"product_date, qty, price) values {', '.join(lines)}")


def kill_within(station, seconds):
    """Kills the workstation after that time, or as soon as it speaks. Returns its last word."""
    try:
        said = station.next_line(seconds)
    except queue.Empty:
        said = None
    station.kill()
    return said or station.next_line(PATIENCE)


class KilledWorkstation(unittest.TestCase):
    def setUp(self):
        self.dice = seeded_random()
        self.database = database_for(self)
        self.start_workstation()
        self.station.add_products(POOLED, ["B1"])
        store_document(self.station, RECEIPT, "OPENING", 1000)
        self.station.look_up(RECEIPT, "OPENING")
        started = time.monotonic()
        self.assertEqual(self.station.press(AUDIT), [AUDIT.success])
        self.first_guess = time.monotonic() - started
        self.station.close_window()
        self.station.close_window()

    def start_workstation(self):
        self.station = self.enterContext(Workstation(self.database))
        # A server may still be working on the last words of the dead. The living workstation has two connections.
        deadline = time.monotonic() + PATIENCE
        while self.database.startswith("postgres") and self.station.rows(
                "select count(*) from pg_stat_activity "
                "where datname = current_database() and backend_type = 'client backend'") != [["2"]]:
            self.assertLess(time.monotonic(), deadline, "the killed workstation's connections stay")
            time.sleep(0.01)

    def test_work_is_whole_or_absent(self):
        seen = Counter()
        # The time within which a kill falls follows the time that the action takes on this machine.
        span = dict.fromkeys((AUDIT.name, CANCEL.name, DELETE.name), self.first_guess)
        books = self.station.balanced_books()
        for kills in range(1, MAX_KILLS + 1):
            if "DOOMED" not in books:
                store_document(self.station, self.dice.choice(KINDS), "DOOMED", self.dice.randint(1, 9))
                books = self.station.balanced_books()
            action = self.dice.choice([CANCEL, DELETE]) if books["DOOMED"].status == "1" else AUDIT

            self.station.look_up(books["DOOMED"].kind, "DOOMED")
            self.station.send(self.station.reach_for(action))
            said = kill_within(self.station, self.dice.uniform(0.1, 1) * span[action.name])
            self.start_workstation()
            before, books = books, self.station.balanced_books()

            done = books != before
            if done:
                self.assert_wholly_done(action, before, books)
            if said:
                self.assertEqual(said, action.success)
                self.assertTrue(done, f"a reported {action.name} is lost")
                seen[action.name, "reported"] += 1
            seen[action.name, "done" if done else "not done"] += 1
            span[action.name] *= 0.8 if said else 1.2
            too_rare = [event for event in WANTED if seen[event] < OFTEN_ENOUGH]
            if not too_rare:
                break
        print(f"{kills} kills:", dict(sorted(seen.items())))
        self.assertEqual(too_rare, [])

    def assert_wholly_done(self, action, before, after):
        """The stock is known to match the documents, so it is enough to look at these."""
        self.assertTrue(after["OPENING"] == before["OPENING"], "another document has changed")
        if action == DELETE:
            self.assertFalse("DOOMED" in after, "the document is deleted in part")
            return
        self.assertEqual(after["DOOMED"].status, action.leaves)
        self.assertEqual(*([(line.product, line.qty) for line in books["DOOMED"].lines] for books in (before, after)))


if __name__ == "__main__":
    unittest.main()

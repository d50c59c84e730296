"""Eight workstations race on one database, and the books stay right.

The work goes in rounds. Each workstation first gets a document on screen, a new one or a stored one that a rival has
opened too; then all press their buttons at once. The seed fixes the choices, though not who wins.
"""

import unittest
from collections import Counter, namedtuple
from concurrent.futures import ThreadPoolExecutor
from decimal import Decimal
from random import Random

from workstation import (AUDIT, CANCEL, DELETE, KINDS, POOLED_BATCH, RECEIPT, SAVE, Document, Line, Workstation,
                         database_for, seeded_random)

WORKSTATIONS = 8
POOLED = ["P1", "P2"]
PER_BATCH = ["B1", "B2"]

# The rounds go on until each of these has happened often enough, so that the test cannot pass by doing nothing.
WANTED = [f"{kind.name} {action.name} {outcome}" for kind in KINDS for action in (SAVE, AUDIT, CANCEL, DELETE)
          for outcome in ("done", "lost to a rival")] + ["short of stock", "batch received", "opposite transfers"]
OFTEN_ENOUGH = 3
MIN_ROUNDS, MAX_ROUNDS = 60, 600

# `number` is None for a new document. Each task has its own dice, since the tasks are prepared side by side.
Task = namedtuple("Task", "kind number action dice")


def enter_document(station, kind, dice):
    station.do(f"open w_{kind.name}_input")
    for column, depot in zip(kind.depots, dice.sample(["01", "02"], 2)):
        station.do(f"type dw_master 1 {column} {depot}")
    for row, product in enumerate(dice.sample(POOLED + PER_BATCH, dice.randint(1, 3)), 1):
        if row > 1:
            station.do("insert dw_detail")
        if station.do(f"type dw_detail {row} product_id {product}") == ["opened w_base_batchno_select"]:
            batches = len(station.do("show dw_list * batchno"))
            station.do(*[f"select dw_list {dice.randint(1, batches)}", "click cb_ok"] if batches else ["close"])
        station.do(f"type dw_detail {row} qty {quantity(kind, dice)}")


def quantity(kind, dice):
    return Decimal(dice.randint(1, 60 if kind == RECEIPT else 30)) / 4


def prepare(station, task):
    """Returns the number on screen, and the step that will do the work."""
    if task.number:
        station.look_up(task.kind, task.number)
        if task.action == SAVE:
            station.do(f"type dw_product 1 qty {quantity(task.kind, task.dice)}")
    else:
        enter_document(station, task.kind, task.dice)
    return station.number(task.kind), station.reach_for(task.action)


def finish(station, task):
    """Closes the windows, and returns the document as they showed it."""
    [header] = station.do(f"show dw_master * stat_flag {' '.join(task.kind.depots)}") or [""]
    status, *depots = header.split("|")
    rows = station.do(f"show {'dw_product' if task.number else 'dw_detail'} * product_id batchno qty")
    lines = [Line(product, batch, Decimal(qty)) for product, batch, qty in (row.split("|") for row in rows)]
    for _ in range(2 if task.number else 1):
        station.close_window()
    return Document(task.kind, status, depots, lines)


class ManyWorkstations(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.dice = seeded_random()
        database = database_for(self)
        self.side_by_side = self.enterContext(ThreadPoolExecutor(WORKSTATIONS)).map
        with Workstation(database) as first:
            first.add_products(POOLED, PER_BATCH)
        self.stations = [self.enterContext(Workstation(database)) for _ in range(WORKSTATIONS)]
        self.reported = {}
        self.given = set()
        self.seen = Counter()

    def test_the_books_stay_right(self):
        for rounds in range(1, MAX_ROUNDS + 1):
            self.play_round(self.choose_tasks())
            self.assertEqual(self.stations[0].balanced_books(), self.reported, "stored, against reported as done")
            too_rare = [event for event in WANTED if self.seen[event] < OFTEN_ENOUGH]
            if rounds >= MIN_ROUNDS and not too_rare:
                break
        print(f"{rounds} rounds:", dict(sorted(self.seen.items())))
        self.assertEqual(too_rare, [])

        # A busy machine may keep a lock too long. A deadlock or a duplicate key has no such excuse.
        for [message] in self.stations[0].rows("select distinct message from Tsqlerrlog"):
            self.assertRegex(message, "已被其他工作站修改|lock timeout")

    def choose_tasks(self):
        dice, tasks = self.dice, []
        for kind, status in dice.sample([(kind, status) for kind in KINDS for status in "01"], 2):
            numbers = [number for number, document in sorted(self.reported.items())
                       if (document.kind, document.status) == (kind, status)]
            if numbers:
                number = dice.choice(numbers)
                actions = [CANCEL, DELETE] if status == "1" else [SAVE, AUDIT, DELETE]
                tasks += [(kind, number, dice.choice(actions)) for _ in range(dice.randint(2, 3))]
        while len(tasks) < WORKSTATIONS:
            tasks.append((dice.choice(KINDS), None, dice.choice([SAVE, AUDIT, AUDIT])))
        dice.shuffle(tasks)
        return [Task(*task, Random(dice.random())) for task in tasks]

    def play_round(self, tasks):
        numbers, last_steps = zip(*self.side_by_side(prepare, self.stations, tasks))
        for station, step in zip(self.stations, last_steps):
            station.send(step)
        notices = [station.do() for station in self.stations]
        shown = list(self.side_by_side(finish, self.stations, tasks))

        winners = [number for task, number, said in zip(tasks, numbers, notices) if said == [task.action.success]]
        self.assertEqual(len(winners), len(set(winners)), f"two rivals both succeeded: {sorted(winners)}")
        routes = set()
        for task, number, said, document in zip(tasks, numbers, notices, shown):
            if not task.number:
                self.give_once(number)
            if said == [task.action.success]:
                self.note_done(task, number, document)
            elif number in winners:
                self.seen[f"{task.kind.name} {task.action.name} lost to a rival"] += 1
            elif "提示: 库存数量不足！" in said:
                self.seen["short of stock"] += 1
            if number in winners and task.action == AUDIT:
                routes.add(tuple(document.depots))
        self.seen["opposite transfers"] += {("01", "02"), ("02", "01")} <= routes

    def note_done(self, task, number, document):
        self.seen[f"{task.kind.name} {task.action.name} done"] += 1
        if task.action == DELETE:
            del self.reported[number]
            return
        self.assertEqual(document.status, task.action.leaves)
        self.reported[number] = document
        if task.kind == RECEIPT and task.action == AUDIT:
            for line in document.lines:
                if line.batch != POOLED_BATCH:
                    self.give_once(f"batch {line.batch} of {line.product}")
                    self.seen["batch received"] += 1

    def give_once(self, number):
        self.assertFalse(number in self.given, f"{number} was given twice")
        self.given.add(number)


if __name__ == "__main__":
    unittest.main()

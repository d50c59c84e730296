"""A workstation in a process of its own: a conversation with the replay tool that STOCKBOOK_REPLAY names."""

import os
import queue
import random
import re
import subprocess
import tempfile
import threading
from collections import Counter, namedtuple
from decimal import Decimal

# Seconds of silence after which a workstation counts as hung.
PATIENCE = 120

POOLED_BATCH = "000000000000"
SAVED = "提示: 保存成功!"
NOT_SAVED = "提示: 保存失败!"
# Work whose COMMIT went unanswered.
UNKNOWN = "提示: 数据库服务器没有答复，不知道这次操作是否已经生效。再按一次即可查明，已经生效的不会重复；关闭窗口前也会先查明。"

# `depots` holds each depot column of the header, and the sign with which the lines count there.
Kind = namedtuple("Kind", "name depots")
RECEIPT = Kind("input", {"depot_id": +1})
ISSUE = Kind("output", {"depot_id": -1})
TRANSFER = Kind("move", {"sdepot_id": -1, "ddepot_id": +1})
KINDS = RECEIPT, ISSUE, TRANSFER

# `leaves` is the document's status afterwards.
Action = namedtuple("Action", "name button success leaves")
SAVE = Action("save", "cb_save", SAVED, "0")
AUDIT = Action("audit", "cb_check", SAVED, "1")
CANCEL = Action("cancel", "cb_red", "提示: 取消审核成功！", "0")
DELETE = Action("delete", "cb_delete", SAVED, None)

Line = namedtuple("Line", "product batch qty")
Document = namedtuple("Document", "kind status depots lines")


def seeded_random():
    seed = int(os.environ.get("STOCKBOOK_SEED") or random.randrange(10**9))
    print(f"STOCKBOOK_SEED={seed}", flush=True)
    return random.Random(seed)


def database_for(test):
    return os.environ.get("STOCKBOOK_DATABASE") or test.enterContext(tempfile.TemporaryDirectory()) + "/books.db"


def start_without_display(database):
    """Starts the program that STOCKBOOK_PROGRAM names without a display, so that it ends once the start would show its
    first window."""
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return subprocess.run([os.environ["STOCKBOOK_PROGRAM"], "--database", database], env=environment,
                          capture_output=True, text=True, timeout=PATIENCE)


class Workstation:
    def __init__(self, database):
        self._process = subprocess.Popen(
            [os.environ["STOCKBOOK_REPLAY"], "--print", "--database", database, "-"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, encoding="utf-8")
        self._printed = queue.SimpleQueue()
        threading.Thread(target=self._listen, daemon=True).start()

    def __enter__(self):
        return self

    def __exit__(self, failure, *_):
        try:
            if not failure and self._process.returncode is None:
                self._process.stdin.close()
                status = self._process.wait(PATIENCE)
                assert status == 0, f"the workstation ended with status {status}"
        finally:
            self.kill()

    def kill(self):
        self._process.kill()
        self._process.wait()
        self._process.stdin.close()

    def _listen(self):
        with self._process.stdout as lines:
            for line in lines:
                self._printed.put(line.rstrip("\n"))
        self._printed.put(None)

    def send(self, *steps):
        print(*steps, sep="\n", file=self._process.stdin, flush=True)

    def next_line(self, seconds):
        """None once the process has ended; raises queue.Empty when it stays silent."""
        return self._printed.get(timeout=seconds)

    def _lines_before(self, mark):
        lines = []
        while True:
            try:
                line = self.next_line(PATIENCE)
            except queue.Empty:
                raise AssertionError(f"the workstation hangs, after printing {lines}") from None
            assert line is not None, f"the workstation has ended, after printing {lines}"
            if re.fullmatch(mark, line):
                return lines
            lines.append(line)

    def do(self, *steps):
        """Returns what the steps print. A select marks the end of that, so the database must be there."""
        self.send(*steps, "sql select 'ready'")
        return self._lines_before("ready")

    def do_in_document(self, *steps):
        """The same while a document is on top. Its track bar marks the end, so the database may be away."""
        self.send(*steps, "show htb_1")
        return self._lines_before(r"-?\d+/-?\d+")

    def rows(self, select):
        return [row.split("|") for row in self.do("sql " + select)]

    def add_products(self, pooled, per_batch=()):
        rows = [f"('{code}', '{code}', '{costing}', '5', '8')"
                for costing, codes in enumerate((pooled, per_batch)) for code in codes]
        self.do("sql insert into Tproduct (product_id, name, aboutprice, bprice, price) values " + ", ".join(rows))

    def look_up(self, kind, number):
        """Opens a stored document in its maintenance window, by way of the list."""
        printed = self.do(f"open w_{kind.name}_list", "click cb_query", f"type dw_list 1 field {kind.name}_id",
                          "type dw_list 1 operator =", f"type dw_list 1 value {number}", "click cb_ok",
                          "click cb_modify")
        assert printed[-1] == f"opened w_{kind.name}_delete", printed

    def number(self, kind):
        return self.do_in_document(f"show dw_master . {kind.name}_id")[0]

    def reach_for(self, action):
        """Returns the last step of an action, having taken those before it."""
        if action not in (CANCEL, DELETE):
            return "click " + action.button
        printed = self.do_in_document("click " + action.button)
        assert len(printed) == 1 and printed[0].startswith("提示? "), printed
        return "answer yes"

    def press(self, action):
        """Presses the button, answers its question if it asks one, and returns the notices."""
        printed = self.do_in_document("click " + action.button)
        return self.do_in_document("answer yes") if printed and printed[-1].startswith("提示? ") else printed

    def close_window(self):
        if self.do("close")[-1].startswith("提示? "):
            self.do("answer no")

    def documents(self):
        """Every stored document by its number."""
        documents = {}
        for kind in KINDS:
            for number, status, *depots in self.rows(
                    f"select {kind.name}_id, stat_flag, {', '.join(kind.depots)} from T{kind.name} order by 1"):
                documents[number] = Document(kind, status, depots, [])
            for number, product, batch, qty in self.rows(
                    f"select {kind.name}_id, product_id, batchno, qty from T{kind.name}_product order by serial_no"):
                assert number in documents, f"{number} has lines and no header"
                documents[number].lines.append(Line(product, batch, Decimal(qty)))
        return documents

    def balanced_books(self):
        """Returns the documents, having checked that the stock is the sum of the audited ones and nowhere negative."""
        documents = self.documents()
        surplus = Counter()
        for depot, product, batch, qty in self.rows("select depot_id, product_id, batchno, qty from Tbatch_stock"):
            assert Decimal(qty) >= 0, f"depot {depot} holds {qty} of {product}, batch {batch}"
            surplus[depot, product, batch] = Decimal(qty)
        for document in documents.values():
            for depot, sign in zip(document.depots, document.kind.depots.values()):
                for line in document.lines if document.status == "1" else ():
                    surplus[depot, line.product, line.batch] -= sign * line.qty
        wrong = [(*row, str(qty)) for row, qty in surplus.items() if qty]
        assert not wrong, f"{len(wrong)} stock rows differ from the audited documents, among them {wrong[:3]}"
        return documents

"""The program keeps its hold on its SQLite file while a clerk browses the folder that holds it.

A descriptor of the program's own to the file, once closed, drops the connection's POSIX locks. Another program that
then reads the database thinks it is alone, and deletes the write-ahead log that the program goes on writing to.
"""

import os
import pathlib
import signal
import sqlite3
import subprocess
import tempfile
import time
import unittest

from display import VirtualDisplay

PROGRAM = os.environ["STOCKBOOK_PROGRAM"]
REPLAY = os.environ["STOCKBOOK_REPLAY"]

WAITING_RECEIPT = """
sql insert into Tproduct (product_id, name) values ('P1', '螺丝')
sql insert into Tinput (input_id, depot_id, stat_flag, inputdate, duty_person) \
values ('KI1', '01', '0', '2024-03-01 09:00:00', '管理员')
sql insert into Tinput_product (input_id, serial_no, product_id, batchno, qty, price, product_date) \
values ('KI1', 1, 'P1', '000000000000', '5', '2', '2024-03-01')
"""

# Each way to a dialog that lists files, from the main window with the audit of receipts open on top of it, and the
# way back to the audit. Without a window manager the focus stays where the keys leave it: on the main window's button
# that opened the audit. The print dialog lists the home folder for its file name, and opens a file dialog of its own.
PRINT = [("入库单审核", "alt+p"), ("打印", "alt+p")]
TO_THE_DIALOG = {
    "另存为PDF": ([("入库单审核", "alt+p"), ("打印", "alt+f")], [("打印", "Escape")]),
    "导出": ([("Stockbook", "Tab space"), ("入库单综合查询", "alt+o")], []),
    "打印": (PRINT, [("打印", "Escape")]),
    "打印为文件": (PRINT + [("打印", "Tab Tab Tab space")], [("打印", "Escape"), ("打印", "Escape")]),
}


def locks_of(process):
    """Each lock as its kind, its file and its bytes."""
    with open("/proc/locks") as locks:
        return [words[1:] for words in map(str.split, locks) if words[4] == str(process.pid)]


class HeldFile(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.database = self.folder / "stock.db"
        subprocess.run([REPLAY, "--database", self.database, "-"], input=WAITING_RECEIPT, text=True, check=True)
        self.display = VirtualDisplay(self)

    def start_program(self):
        # The folder is the home too, so that no dialog remembers another folder, and the print dialog lists this one.
        environment = os.environ | {"DISPLAY": self.display.name, "HOME": str(self.folder), "QT_QPA_PLATFORM": "xcb"}
        environment.pop("XDG_CONFIG_HOME", None)
        program = subprocess.Popen([PROGRAM, "--database", self.database], cwd=self.folder, env=environment)
        self.display.step("Stockbook", "Tab space")
        self.display.window("入库单审核")
        return program

    def test_a_cancelled_dialog_leaves_the_log_to_the_program(self):
        for title, (there, back) in TO_THE_DIALOG.items():
            with self.subTest(title):
                program = self.start_program()
                try:
                    held = locks_of(program)
                    self.assertTrue(held, "the program holds no lock on its database")
                    for window, keys in there:
                        self.display.step(window, keys)
                    self.display.window(title)
                    # The dialog looks up the files of its folder while it lists them.
                    time.sleep(2)
                    self.display.step(title, "Escape")
                    kept = locks_of(program)
                    for window, keys in back:
                        self.display.step(window, keys)

                    reader = sqlite3.connect(self.database)
                    copy = sqlite3.connect(self.folder / "backup.db")
                    reader.backup(copy)
                    reader.close()
                    copy.close()
                    self.display.step("入库单审核", "alt+g")
                    self.display.step("提示", "Return")
                    self.assertTrue((self.folder / "stock.db-wal").exists(), "the program's log is deleted")
                finally:
                    program.send_signal(signal.SIGKILL)
                    program.wait()
                books = sqlite3.connect(self.database)
                self.assertEqual(books.execute("select stat_flag from Tinput").fetchall(), [("1",)])
                self.assertEqual(books.execute("select qty from Tbatch_stock").fetchall(), [("5",)])
                self.assertEqual(kept, held)
                with books:
                    books.execute("update Tinput set stat_flag = '0'")
                    books.execute("delete from Tbatch_stock")
                books.close()


if __name__ == "__main__":
    unittest.main()

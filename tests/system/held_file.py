"""The program keeps its hold on its SQLite file while a clerk browses the folder that holds it.

A descriptor of the program's own to the file, once closed, drops the connection's POSIX locks. Another program that
then reads the database thinks it is alone, and deletes the write-ahead log that the program goes on writing to.
"""

import contextlib
import ctypes
import os
import pathlib
import select
import sqlite3
import struct
import subprocess
import tempfile
import time
import unittest

from display import PATIENCE, VirtualDisplay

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


def locks_of(process, folder):
    """Each lock that the process holds on the database's files, as its file, its kind and its bytes. Qt's file dialog
    takes a lock of its own for a moment, as it keeps its settings when it closes."""
    locks = set()
    for descriptor in os.listdir(f"/proc/{process.pid}/fdinfo"):
        try:
            lines = pathlib.Path(f"/proc/{process.pid}/fdinfo/{descriptor}").read_text().splitlines()
            file = os.readlink(f"/proc/{process.pid}/fd/{descriptor}")
        except FileNotFoundError:
            continue
        # The first word after "lock:" numbers the descriptor's locks.
        if file.startswith(str(folder / "stock.db")):
            locks |= {(file, *line.split()[2:]) for line in lines if line.startswith("lock:")}
    return sorted(locks)


class Listings:
    """Tells when a folder's list of files has been read to its end, by whoever reads it."""

    CLOSED_UNWRITTEN, DIRECTORY = 0x10, 0x40000000

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.events = libc.inotify_init1(os.O_CLOEXEC)
        if self.events < 0 or libc.inotify_add_watch(self.events, bytes(folder), self.CLOSED_UNWRITTEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def __enter__(self):
        return self

    def __exit__(self, *_):
        os.close(self.events)

    def wait(self):
        deadline = time.monotonic() + PATIENCE
        while select.select([self.events], [], [], max(0, deadline - time.monotonic()))[0]:
            read = os.read(self.events, 4096)
            while read:
                _, mask, _, length = struct.unpack_from("iIII", read)
                # Without a name, the event is the folder's own.
                if mask & self.DIRECTORY and length == 0:
                    return
                read = read[struct.calcsize("iIII") + length:]
        raise AssertionError("nothing lists the folder")


class HeldFile(unittest.TestCase):
    def setUp(self):
        self.display = VirtualDisplay(self)

    @contextlib.contextmanager
    def program(self):
        """The program on a new database in a folder of its own, with the audit of receipts open."""
        folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        database = folder / "stock.db"
        subprocess.run([REPLAY, "--database", database, "-"], input=WAITING_RECEIPT, text=True, check=True)
        # The folder is the home too, so that no dialog remembers another folder, and the print dialog lists this one.
        environment = self.display.environment() | {"HOME": str(folder), "QT_QPA_PLATFORM": "xcb"}
        environment.pop("XDG_CONFIG_HOME", None)
        program = subprocess.Popen([PROGRAM, "--database", database], cwd=folder, env=environment)
        try:
            self.display.step("Stockbook", "Tab space")
            self.display.window("入库单审核")
            yield program, folder
        finally:
            program.kill()
            program.wait()

    def test_a_cancelled_dialog_leaves_the_log_to_the_program(self):
        for title, (there, back) in TO_THE_DIALOG.items():
            with self.subTest(title):
                with self.program() as (program, folder):
                    held = locks_of(program, folder)
                    self.assertTrue(held, "the program holds no lock on its database")
                    for window, keys in there[:-1]:
                        self.display.step(window, keys)
                    # The dialog looks up the files of its folder while it lists them.
                    with Listings(folder) as listings:
                        self.display.step(*there[-1])
                        self.display.window(title)
                        listings.wait()
                    self.display.step(title, "Escape")
                    self.assertEqual(locks_of(program, folder), held)
                    for window, keys in back:
                        self.display.step(window, keys)

                    reader = sqlite3.connect(folder / "stock.db")
                    copy = sqlite3.connect(folder / "backup.db")
                    reader.backup(copy)
                    reader.close()
                    copy.close()
                    self.display.step("入库单审核", "alt+g")
                    self.display.step("提示", "Return")
                    self.assertTrue((folder / "stock.db-wal").exists(), "the program's log is deleted")
                books = sqlite3.connect(folder / "stock.db")
                self.assertEqual(books.execute("select stat_flag from Tinput").fetchall(), [("1",)])
                self.assertEqual(books.execute("select qty from Tbatch_stock").fetchall(), [("5",)])
                books.close()


if __name__ == "__main__":
    unittest.main()

"""The reader of .xls files, faced with a workbook that expands to gigabytes and with a program that is killed."""

import os
import pathlib
import resource
import signal
import subprocess
import tempfile
import time
import unittest

# Seconds within which the reader starts, and ends with the program, on a busy machine.
PATIENCE = 60

# Far more than the program needs, and far less than the texts of the hostile workbook. The reader gives itself 2 GB.
MEMORY = 3 << 30

SCRIPT = """
sql insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '螺丝', '0', '8'), ('P2', '垫片', '0', '2'), ('B1', '胶水', '1', '5')
open w_input_input
click cb_input
> file? 选择期初库存
file {workbooks}/shared_text.xls
> 提示: 打开EXCEL文件失败！
click cb_input
> file? 选择期初库存
file {workbooks}/opening.xls
> 提示: 导入完成！
show dw_detail * product_id
> P1
> P2
> B1
"""


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))


# AddressSanitizer reserves terabytes of address space: a sanitized program is tested without the limit.
MEMORY_LIMIT = None if os.environ.get("STOCKBOOK_SANITIZED") else limit_memory


def children_of(parent):
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            # The name in parentheses may hold blanks; the parent follows the state.
            fields = (entry / "stat").read_text().rpartition(")")[2].split()
        except (OSError, ValueError):
            continue
        if fields[1] == str(parent) and fields[0] != "Z":
            found.append(int(entry.name))
    return found


def is_running(pid):
    try:
        state = pathlib.Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[0]
    except OSError:
        return False
    return state != "Z"


class WorkbookReader(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.workbooks = pathlib.Path("workbooks").resolve()

    def test_a_workbook_beyond_the_bounds_is_refused_and_the_program_goes_on(self):
        script = self.folder / "shared_text.replay"
        script.write_text(SCRIPT.format(workbooks=self.workbooks))
        ended = subprocess.run([os.environ["STOCKBOOK_REPLAY"], "--widgets", script], preexec_fn=MEMORY_LIMIT,
                               env=os.environ | {"QT_QPA_PLATFORM": "offscreen"}, capture_output=True, text=True)
        self.assertEqual(ended.returncode, 0, ended.stdout + ended.stderr)

    def test_the_reader_ends_with_the_program(self):
        never_written = self.folder / "pipe.xls"
        os.mkfifo(never_written)
        program = subprocess.Popen([os.environ["STOCKBOOK_REPLAY"], "--print", "-"], stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, text=True)
        self.addCleanup(program.wait)
        self.addCleanup(program.kill)
        program.stdin.write(f"open w_input_input\nclick cb_input\nfile {never_written}\n")
        program.stdin.flush()
        deadline = time.monotonic() + PATIENCE
        while not (readers := children_of(program.pid)):
            self.assertLess(time.monotonic(), deadline, "the reader does not start")
            time.sleep(0.01)
        (reader,) = readers
        # Should it outlive the test, it ends here.
        self.addCleanup(lambda: is_running(reader) and os.kill(reader, signal.SIGKILL))
        program.kill()
        program.wait()
        deadline = time.monotonic() + PATIENCE
        while is_running(reader) and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertFalse(is_running(reader), "the reader outlives the program")


if __name__ == "__main__":
    unittest.main()

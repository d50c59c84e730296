"""How the program and the replay tool start, and refuse to."""

import os
import pathlib
import sqlite3
import subprocess
import tempfile
import unittest

PROGRAM = os.environ["STOCKBOOK_PROGRAM"]
REPLAY = os.environ["STOCKBOOK_REPLAY"]
POSTGRES = os.environ["STOCKBOOK_DATABASE"]


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))

    def run_without_display(self, *command, script=None, **variables):
        unset = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")
        environment = {name: value for name, value in os.environ.items() if name not in unset}
        environment |= {"XDG_DATA_HOME": str(self.folder)} | variables
        return subprocess.run(command, env=environment, input=script, capture_output=True, text=True, timeout=120)

    def assert_refused(self, reason, *arguments, **variables):
        result = self.run_without_display(PROGRAM, *arguments, **variables)
        self.assertIn(result.returncode, (1, 2), result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn(reason, result.stderr)
        self.assertNotIn("secret", result.stderr)

    def test_help_and_version_need_no_display(self):
        for option, expected in (("--help", "--database"), ("--version", "stockbook 1.")):
            result = self.run_without_display(PROGRAM, option)
            self.assertEqual(result.returncode, 0)
            self.assertIn(expected, result.stdout)

    def test_each_obstacle_gets_one_line(self):
        self.assert_refused("--colour", "--colour")
        self.assert_refused("--user", "--user")
        self.assert_refused("多余", "postgresql://admin:secret@localhost/books")
        self.assert_refused("nobody", "--user", "nobody")
        self.assert_refused("DISPLAY")
        self.assert_refused("DISPLAY", DISPLAY=":4711")
        self.assert_refused("无法使用数据库", "--database", self.folder / "no" / "such.db")
        self.assert_refused("无法连接", "--database", "postgresql://admin:secret@127.0.0.1:1/books")
        self.assert_refused("格式", "--database", "postgresql://admin:secret@[::1/books")

    def test_a_file_that_is_not_ours_is_left_as_it_is(self):
        newer = self.folder / "newer.db"
        self.run_without_display(REPLAY, "--database", newer, "-", script="sql update Tschema set version = 2")
        letter = self.folder / "letter.txt"
        letter.write_text("This is no database. " * 100)
        for path, reason in ((newer, "版本"), (letter, "无法使用数据库")):
            before = path.read_bytes()
            self.assert_refused(reason, "--database", path)
            self.assertEqual(path.read_bytes(), before)

    def test_a_setting_that_makes_no_sense_is_named(self):
        self.assert_refused("DISPLAY")
        with sqlite3.connect(self.folder / "stockbook" / "stockbook.db") as database:
            database.execute("update Tsetting set value = 'two' where name = 'gi_price_num'")
        self.assert_refused("gi_price_num")

    def test_on_postgres_the_user_is_the_role(self):
        clerk = f"clerk_{os.getpid()}"
        create_role = f"create role {clerk} login superuser password 'secret'"
        subprocess.run(["psql", "--no-psqlrc", "--quiet", POSTGRES, "--command", create_role], check=True)
        as_clerk = POSTGRES.replace("admin@", f"{clerk}:secret@")
        # The first role to come becomes the first user, and so gets as far as the display.
        self.assert_refused("DISPLAY", "--database", as_clerk)
        self.assert_refused("用户 admin 不存在", "--database", POSTGRES)
        self.assert_refused("--user", "--database", POSTGRES, "--user", clerk)

    def test_a_replay_fails_at_the_line_that_differs(self):
        count = "# depots\nsql select count(*) from Tdepot\n"
        cases = {
            count + "> 2\n": None,
            count + "> 3\n": ":3: expected: 3\n    actual: 2",
            count: ":2: expected: (nothing more)\n    actual: 2",
            count + "> 2\n> 2\n": ":4: expected: 2",
            "open w_input_input\ntype dw_detail 1 batchno 7\n": ":2: cannot carry out",
            "open w_input_input\nclose\n> 提示? 保存当前入库单？\nclick cb_save\n": ":4: cannot carry out",
            "open w_input_input\nclose\n> 提示? 保存当前入库单？\n": None,
        }
        for text, complaint in cases.items():
            with self.subTest(text):
                script = self.folder / "case.replay"
                script.write_text(text)
                result = self.run_without_display(REPLAY, script)
                self.assertEqual(result.returncode, 1 if complaint else 0, result.stderr)
                if complaint:
                    self.assertIn(f"{script}{complaint}", result.stderr)


if __name__ == "__main__":
    unittest.main()

"""How the program and the replay tool start, and refuse to."""

import hashlib
import os
import pathlib
import re
import shutil
import socket
import sqlite3
import subprocess
import tempfile
import unittest
from urllib.parse import urlsplit

from display import VirtualDisplay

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
        # A variable given as None is unset.
        environment = {name: value for name, value in environment.items() if value is not None}
        return subprocess.run(command, env=environment, input=script, capture_output=True, text=True, timeout=120)

    def assert_refused(self, reason, *arguments, runner=(), **variables):
        result = self.run_without_display(*runner, PROGRAM, *arguments, **variables)
        self.assertIn(result.returncode, (1, 2), result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn(reason, result.stderr)
        self.assertNotIn("secret", result.stderr)
        return result.stderr.strip()

    def assert_told_what_to_do(self, advice, words, *arguments, runner=(), **variables):
        """One line: what is wrong and what to do, then the library's own words in brackets at its end."""
        line = self.assert_refused(advice, *arguments, runner=runner, **variables)
        self.assertRegex(line, f"{re.escape(advice)}[^（]*（[^（]*{re.escape(words)}）$")

    def assert_refused_untouched(self, reason, *arguments, **variables):
        """Every file in the folder stays as it was, byte for byte, and no file is added."""
        before = self.files()
        self.assert_refused(reason, *arguments, **variables)
        self.assertEqual(self.files(), before)

    def files(self):
        """Each file's name and a digest of its bytes."""
        return {str(path.relative_to(self.folder)): hashlib.sha256(path.read_bytes()).hexdigest()
                for path in self.folder.rglob("*") if path.is_file()}

    def first_start(self, database):
        result = self.run_without_display(REPLAY, "--database", database, "-", script="")
        self.assertEqual(result.returncode, 0, result.stderr)

    def start_on_a_display(self, *arguments):
        """Starts the program as far as its main window."""
        display = VirtualDisplay(self)
        environment = os.environ | {"DISPLAY": display.name, "QT_QPA_PLATFORM": "xcb", "XDG_DATA_HOME": str(self.folder)}
        program = subprocess.Popen([PROGRAM, *arguments], env=environment)
        try:
            display.window("Stockbook")
        finally:
            program.kill()
            program.wait()
            display.stop()

    def psql(self, statement):
        command = ["psql", "--no-psqlrc", "--quiet", "--tuples-only", "--no-align", POSTGRES, "--command", statement]
        return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()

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
        # The socket of a server that has gone.
        gone = self.folder / "X0"
        with socket.socket(socket.AF_UNIX) as server:
            server.bind(str(gone))
        self.assert_refused(f"DISPLAY: could not connect to display {gone}", DISPLAY=str(gone))
        self.assert_refused("无法使用数据库", "--database", self.folder / "no" / "such.db")
        self.assert_refused("无法连接", "--database", "postgresql://admin:secret@127.0.0.1:1/books")
        self.assert_refused("格式", "--database", "postgresql://admin:secret@[::1/books")

    def test_a_file_that_is_not_ours_is_left_as_it_is(self):
        newer = self.folder / "newer.db"
        self.run_without_display(REPLAY, "--database", newer, "-", script="sql update Tschema set version = 3")
        # A file in the journal's mode would be switched to the write-ahead log's.
        newer_journal = self.folder / "newer-journal.db"
        self.first_start(newer_journal)
        with sqlite3.connect(newer_journal) as database:
            database.execute("pragma journal_mode = delete")
            database.execute("update Tschema set version = 3")
        database.close()
        foreign = self.folder / "foreign.db"
        with sqlite3.connect(foreign) as database:
            database.execute("create table Tcustomer (id integer primary key, name text)")
            database.execute("insert into Tcustomer (name) values ('李明')")
        database.close()
        # An empty file whose text encoding another program has fixed.
        utf16 = self.folder / "utf16.db"
        with sqlite3.connect(utf16) as database:
            database.execute("pragma encoding = 'UTF-16le'")
            database.execute("create table t (a)")
            database.execute("drop table t")
        database.close()
        letter = self.folder / "letter.txt"
        letter.write_text("This is no database. " * 100)
        cases = ((newer, "数据库的结构版本是 3"), (newer_journal, "数据库的结构版本是 3"), (foreign, "另一个程序"),
                 (utf16, "UTF-16le"), (letter, "无法使用数据库"))
        for path, reason in cases:
            with self.subTest(path.name):
                self.assert_refused_untouched(reason, "--database", path)

    def test_a_refused_start_leaves_no_new_file(self):
        (self.folder / "empty.db").touch()
        self.first_start(self.folder / "own.db")
        for database in ([], *(["--database", self.folder / name] for name in ("new.db", "empty.db", "own.db"))):
            for reason, user in (("DISPLAY", []), ("用户 nobody 不存在", ["--user", "nobody"])):
                with self.subTest(database=database, user=user):
                    self.assert_refused_untouched(reason, *database, *user)
        self.start_on_a_display("--database", self.folder / "new.db")
        with sqlite3.connect(self.folder / "new.db") as books:
            self.assertEqual(books.execute("select userid, superuser from Tuser").fetchall(), [("admin", 1)])
        books.close()

    def test_a_database_that_cannot_keep_work_is_refused(self):
        own = self.folder / "own.db"
        self.first_start(own)
        cases = {":memory:": "内存", "file::memory:": "内存", f"file:{self.folder}/memory.db?mode=memory": "内存",
                 f"file:{own}?vfs=memdb": "内存", f"file:{own}?mode=ro": "只读"}
        for database, reason in cases.items():
            with self.subTest(database):
                self.assert_refused_untouched(reason, "--database", database)
        # Root may write to any file, so the program runs as somebody who may not.
        own.chmod(0o444)
        self.folder.chmod(0o755)
        as_nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if os.geteuid() == 0 else []
        self.assert_refused_untouched("只读", "--database", own, runner=as_nobody)

    def test_each_refusal_says_what_to_do(self):
        own = self.folder / "own.db"
        self.first_start(own)
        letter = self.folder / "letter.txt"
        letter.write_text("This is no database. " * 100)
        # The file may be written, but not its folder, where its log is kept.
        locked = self.folder / "locked"
        locked.mkdir()
        self.first_start(locked / "own.db")
        (locked / "own.db").chmod(0o666)
        locked.chmod(0o555)
        self.folder.chmod(0o755)
        # Root may write to any folder, and only root may drop packets.
        is_root = os.geteuid() == 0
        as_nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if is_root else []
        silent = f"postgresql://admin@127.0.0.1:{self.silent_port()}/books" if is_root else None

        books = urlsplit(POSTGRES)._replace(path=f"/refusals_{os.getpid()}").geturl()
        self.psql(f"create database {urlsplit(books).path[1:]}")
        self.first_start(books)
        # They own nothing, and none has been granted anything.
        nothing, with_password, limited, read_only = (f"{name}_{os.getpid()}" for name in
                                                      ("nothing", "with_password", "limited", "read_only"))
        for role in (nothing, with_password, limited, read_only):
            self.psql(f"create role {role} login password 'secret'")
        self.psql(f"alter role {limited} connection limit 0")
        self.psql(f"alter role {read_only} set default_transaction_read_only = on")
        # A line for another name of the address is no line for it; a line with a wrong password is.
        server = urlsplit(books)
        home = self.folder / "home"
        home.mkdir()
        (home / ".pgpass").write_text(f"localhost:{server.port}:*:{with_password}:secret\n"
                                      f"{server.hostname}:{server.port}:*:{limited}:wrong\n")
        (home / ".pgpass").chmod(0o600)
        no_password = {"PGPASSWORD": None, "PGPASSFILE": None, "HOME": str(home)}

        cases = (
            ("不是 SQLite 数据库，请用 --database 指定本程序的数据库文件", "file is not a database", [letter], {}),
            ("是文件夹，请用 --database 指定其中的数据库文件", "unable to open database file", [locked], {}),
            ("请确认文件或它所在的文件夹存在", "unable to open database file", [f"file:{self.folder}/new.db?mode=ro"],
             {}),
            ("所在的文件夹不可写，请让运行程序的用户能在其中建立文件", "attempt to write a readonly database",
             [locked / "own.db"], {"runner": as_nobody}),
            ("用户 wang 不存在，请管理员按 README 所示在 Tuser 表中加入这个用户", None, [own, "--user", "wang"], {}),
            (f"数据库角色 {nothing} 没有这项操作的权限，请管理员按 README 所示为它授权",
             "permission denied for table tschema", [books.replace("admin@", f"{nothing}:secret@")], {}),
            ("请把密码写进 ~/.pgpass，每个数据库一行 host:port:database:user:password，再用 chmod 600 ~/.pgpass "
             "让别人读不到它；其中 host 要与 --database 的地址写得一样：localhost 与 127.0.0.1 是不同的两行",
             "fe_sendauth: no password supplied", [books.replace("admin@", f"{with_password}@")], no_password),
            (f"数据库角色 {limited} 的密码不对：请改正 ~/.pgpass 中这个数据库那一行的密码；其中 host 要与 --database "
             "的地址写得一样", f'password authentication failed for user "{limited}"',
             [books.replace("admin@", f"{limited}@")], no_password),
            (f"数据库角色 {limited} 或数据库服务器的连接数已达上限：请管理员提高这个角色的 connection limit",
             f'too many connections for role "{limited}"', [books.replace("admin@", f"{limited}:secret@")], {}),
            (f"数据库角色 {read_only} 的会话是只读的，本程序不能在其中保存：请管理员取消这个角色或数据库的 "
             "default_transaction_read_only 设置", None, [books.replace("admin@", f"{read_only}:secret@")], {}),
            ("请检查服务器的地址和端口是否正确、服务器是否在运行", "Connection refused",
             ["postgresql://admin@127.0.0.1:1/books"], {}),
            ("请检查服务器的地址是否正确、服务器是否在运行、网络能否到达它", "timeout expired",
             [silent], {}),
        )
        for advice, words, database, variables in cases:
            with self.subTest(advice):
                if None in database:
                    self.skipTest("iptables needs root")
                arguments = ["--database", *database]
                if words:
                    self.assert_told_what_to_do(advice, words, *arguments, **variables)
                else:
                    self.assert_refused(advice, *arguments, **variables)

    def test_on_postgres_a_standby_is_refused(self):
        """A hot standby of the cluster, made as an administrator would make one."""
        bin_folder = subprocess.run(["pg_config", "--bindir"], check=True, capture_output=True,
                                    text=True).stdout.strip()
        # The server's own account must reach its folder, and the server will not run as root.
        folder = pathlib.Path(tempfile.mkdtemp(prefix="stockbook-standby."))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        as_owner = []
        if os.geteuid() == 0:
            shutil.chown(folder, "postgres")
            as_owner = ["runuser", "--user", "postgres", "--"]
        data = folder / "data"
        subprocess.run([*as_owner, f"{bin_folder}/pg_basebackup", "--pgdata", data, "--write-recovery-conf",
                        "--checkpoint", "fast", "--dbname", POSTGRES], check=True, cwd="/", capture_output=True)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        with open(data / "postgresql.conf", "a") as settings:
            settings.write(f"port = {port}\n")
        pg_ctl = [*as_owner, f"{bin_folder}/pg_ctl", "--pgdata", data, "--log", folder / "log", "--silent", "--wait"]
        subprocess.run([*pg_ctl, "start"], check=True, cwd="/")
        self.addCleanup(subprocess.run, [*pg_ctl, "stop", "--mode", "immediate"], cwd="/")
        standby = urlsplit(POSTGRES)._replace(netloc=f"admin@127.0.0.1:{port}").geturl()
        self.assert_refused("数据库服务器是只读的备用服务器（hot standby），本程序不能在其中保存：请用 --database "
                            "指定主服务器的地址", "--database", standby)

    def silent_port(self):
        """A port on loopback that drops what is sent to it, and that nobody else takes meanwhile."""
        held = socket.socket()
        self.addCleanup(held.close)
        held.bind(("127.0.0.1", 0))
        rule = ["INPUT", "--in-interface", "lo", "--protocol", "tcp", "--destination-port",
                str(held.getsockname()[1]), "--jump", "DROP"]
        subprocess.run(["iptables", "--insert", *rule], check=True)
        self.addCleanup(subprocess.run, ["iptables", "--delete", *rule], check=True)
        return held.getsockname()[1]

    def test_a_setting_that_makes_no_sense_is_named(self):
        database = self.folder / "stockbook" / "stockbook.db"
        database.parent.mkdir()
        self.first_start(database)
        self.assert_refused("DISPLAY")
        with sqlite3.connect(database) as books:
            books.execute("update Tsetting set value = 'two' where name = 'gi_price_num'")
        books.close()
        self.assert_refused("gi_price_num")

    def test_on_postgres_the_user_is_the_role(self):
        clerk = f"clerk_{os.getpid()}"
        self.psql(f"create role {clerk} login superuser password 'secret'")
        as_clerk = POSTGRES.replace("admin@", f"{clerk}:secret@")
        # The first role to come would become the first user, and so gets as far as the display; there the start is
        # refused, and the database stays empty.
        self.assert_refused("DISPLAY", "--database", as_clerk)
        self.assertEqual(self.psql("select count(*) from pg_tables where schemaname = 'public'"), "0")
        self.start_on_a_display("--database", as_clerk)
        self.assertEqual(self.psql("select userid, superuser from Tuser"), f"{clerk}|1")
        self.assert_refused("DISPLAY", "--database", as_clerk)
        self.assert_refused("用户 admin 不存在", "--database", POSTGRES)
        self.assert_refused("--user", "--database", POSTGRES, "--user", clerk)

    def test_on_postgres_only_a_database_in_utf8_is_taken(self):
        name = f"ascii_{os.getpid()}"
        self.psql(f"create database {name} encoding 'SQL_ASCII' locale_provider libc locale 'C' template template0")
        ascii_books = urlsplit(POSTGRES)._replace(path=f"/{name}").geturl()
        for command in [PROGRAM], [REPLAY, "-"]:
            with self.subTest(command[0]):
                result = self.run_without_display(*command[:1], "--database", ascii_books, *command[1:], script="")
                self.assertIn("SQL_ASCII", result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        tables = subprocess.run(["psql", "--no-psqlrc", "--tuples-only", "--no-align", ascii_books, "--command",
                                 "select count(*) from pg_tables where schemaname = 'public'"],
                                check=True, capture_output=True, text=True).stdout.strip()
        self.assertEqual(tables, "0")

    def test_libpq_keywords_name_a_postgres_database(self):
        name = f"keywords_{os.getpid()}"
        self.psql(f"create database {name}")
        books = urlsplit(POSTGRES)._replace(path=f"/{name}").geturl()
        self.first_start(books)
        subprocess.run(["psql", "--no-psqlrc", "--quiet", books, "--command",
                        "insert into Tdepot (depot_id, name) values ('03', '门店')"], check=True)
        keywords = f"host={urlsplit(POSTGRES).hostname} port={urlsplit(POSTGRES).port} dbname={name} user=admin"
        # Where they run, no SQLite file of that name is made.
        environment = {n: v for n, v in os.environ.items() if n != "DISPLAY"}
        for command in [PROGRAM, "--database", keywords], [REPLAY, "--print", "--database", keywords, "-"]:
            result = subprocess.run(command, cwd=self.folder, input="sql select count(*) from Tdepot\n", env=environment,
                                    capture_output=True, text=True, timeout=120)
            self.assertEqual(list(self.folder.iterdir()), [])
        self.assertEqual(result.stdout, "3\n")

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

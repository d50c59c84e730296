"""Workstations that reach PostgreSQL through a pooler in session mode, which hands a server's backend to the next
client of the same role once the first one has gone: a workstation that connects again ends only the backend of the
connection that failed, and only while that backend still serves that connection.

It needs PgBouncer, and a PostgreSQL database in STOCKBOOK_DATABASE whose password is in PGPASSWORD.
"""

import csv
import io
import os
import pathlib
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest
from urllib.parse import urlsplit

from server_restart import Proxy
from silences import psql
from workstation import NOT_SAVED, SAVE, SAVED, Workstation, start_without_display

SERVER = urlsplit(os.environ["STOCKBOOK_DATABASE"])
PATIENCE = 60


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Pooler:
    """PgBouncer before the server, by default in session mode with three backends to a pool, as the role whose password
it knows. It hands on the backend that was given back last."""

    def __init__(self, test, **settings):
        settings = {"pool_mode": "session", "default_pool_size": 3} | settings
        chosen = "\n".join(f"{name} = {value}" for name, value in settings.items())
        folder = pathlib.Path(test.enterContext(tempfile.TemporaryDirectory()))
        self.port = free_port()
        (folder / "users").write_text(f'"{SERVER.username}" "{os.environ["PGPASSWORD"]}"\n')
        (folder / "pgbouncer.ini").write_text(f"""[databases]
* = host={SERVER.hostname} port={SERVER.port}
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = {self.port}
unix_socket_dir =
auth_type = trust
auth_file = {folder}/users
admin_users = {SERVER.username}
{chosen}
server_reset_query = DISCARD ALL
logfile = {folder}/log
pidfile = {folder}/pid
""")
        # It will not run as root.
        as_owner = []
        if os.geteuid() == 0:
            shutil.chown(folder, "postgres")
            as_owner = ["runuser", "--user", "postgres", "--"]
        self.process = subprocess.Popen([*as_owner, "pgbouncer", str(folder / "pgbouncer.ini")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.process.wait)
        test.addCleanup(self.process.terminate)
        deadline = time.monotonic() + PATIENCE
        while subprocess.run(["psql", "--no-psqlrc", self.url(), "--command", "select 1"],
                             capture_output=True).returncode != 0:
            test.assertLess(time.monotonic(), deadline, "PgBouncer does not start")
            time.sleep(0.1)

    def url(self, port=None, database=SERVER.path):
        return f"postgresql://{SERVER.username}@127.0.0.1:{port or self.port}{database}?sslmode=disable"

    def hand_on_only(self, backend):
        """Until the pooler holds this backend ready for its next client, and no other: the others that wait for a
        client, such as the one that asked about the clerk's backend, are ended."""
        deadline = time.monotonic() + PATIENCE
        while True:
            listed = subprocess.run(["psql", "--no-psqlrc", "--csv", self.url(database="/pgbouncer"), "--command",
                                     "show servers"], check=True, capture_output=True, text=True, timeout=PATIENCE)
            waiting = {row["remote_pid"]: row["state"] for row in csv.DictReader(io.StringIO(listed.stdout))
                       if row["state"] != "active"}
            if waiting == {str(backend): "idle"}:
                return
            for other in waiting.keys() - {str(backend)}:
                psql(SERVER.geturl(), f"select pg_terminate_backend({other})")
            assert time.monotonic() < deadline, f"the pooler does not take the backend back: {waiting}"
            time.sleep(0.05)


class Psql:
    """A colleague's session in psql."""

    def __init__(self, test, database):
        self._process = subprocess.Popen(["psql", "--no-psqlrc", "--quiet", "--tuples-only", "--no-align", database],
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                         text=True)
        test.addCleanup(self._process.kill)

    def _say(self, text):
        self._process.stdin.write(text)
        self._process.stdin.flush()


class Colleague(Psql):
    """A session through the pooler with a transaction open, which has written a depot that it has not committed."""

    def __init__(self, test, database):
        super().__init__(test, database)
        self._say("select pg_backend_pid();\n")
        self.backend = int(self._process.stdout.readline())
        self._say("begin;\ninsert into Tdepot (depot_id, name) values ('09', '她的仓库');\n")
        deadline = time.monotonic() + PATIENCE
        while psql(SERVER.geturl(), "select count(*) from pg_locks where relation = cast('tdepot' as regclass) "
                                    "and mode = 'RowExclusiveLock' and database = (select oid from pg_database "
                                    "where datname = current_database())") != ["1"]:
            test.assertLess(time.monotonic(), deadline, "the colleague's insert never comes")
            time.sleep(0.05)

    def commit(self):
        """What she is told, once her transaction has ended."""
        said, _ = self._process.communicate("commit;\n", timeout=PATIENCE)
        return said


class ThroughAPooler(unittest.TestCase):
    def setUp(self):
        self.pooler = Pooler(self)
        subprocess.run([os.environ["STOCKBOOK_REPLAY"], "--database", SERVER.geturl(), "-"], input="", text=True,
                       check=True)
        psql(SERVER.geturl(), "delete from Tdepot where depot_id = '09'")
        psql(SERVER.geturl(), "insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '螺丝', '0', '8') "
                              "on conflict do nothing")

    def windows_backend(self):
        """The backend that serves the clerk's windows; her other connection is the replay tool's, for its marks."""
        return [int(pid) for pid in psql(SERVER.geturl(), "select pid from pg_stat_activity where datname = "
                                                          "current_database() and application_name like 'stockbook%' "
                                                          "and query not like '%''ready''%'")]

    def test_a_workstation_that_gave_up_its_link_leaves_the_colleague_who_got_its_backend_alone(self):
        proxy = self.enterContext(Proxy(("127.0.0.1", self.pooler.port)))
        with Workstation(self.pooler.url(proxy.server_address[1])) as clerk:
            clerk.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 10")
            hers = self.windows_backend()
            self.assertEqual(len(hers), 1)
            # The save's first statement never reaches the pooler, and the clerk's backend waits idle for it.
            proxy.swallow(b"begin isolation level")
            self.assertEqual(clerk.press(SAVE), [NOT_SAVED])
            # The link goes once the workstation has given up on it, and the pooler hands its backend on.
            proxy.closing.set()
            self.pooler.hand_on_only(hers[0])
            colleague = Colleague(self, self.pooler.url())
            self.assertEqual(colleague.backend, hers[0], "the pooler has handed the backend on")
            proxy.closing.clear()
            self.assertEqual(clerk.press(SAVE), [SAVED])
            self.assertEqual(colleague.commit(), "")
        self.assertEqual(psql(SERVER.geturl(), "select name from Tdepot where depot_id = '09'"), ["她的仓库"])


class InTransaction(Psql):
    """A psql colleague through the pooler who has begun a transaction, and so holds one of its server connections."""

    def __init__(self, test, database):
        super().__init__(test, database)
        self._committed = None
        self._say("begin;\nselect 'begun';\n")
        test.assertEqual(self._process.stdout.readline(), "begun\n")

    def commit_after(self, seconds):
        self._committed = threading.Timer(seconds, self._say, ["commit;\n"])
        self._committed.start()

    def settings(self):
        """Those of the backend that serves her next, once her transaction has ended."""
        ending = "" if self._committed else "commit;\n"
        said, _ = self._process.communicate(ending + "show lock_timeout;\nshow idle_in_transaction_session_timeout;\n"
                                            "show search_path;\n", timeout=PATIENCE)
        return said.splitlines()


def new_database():
    name = f"pooled_{os.getpid()}_{time.monotonic_ns()}"
    psql(SERVER.geturl(), f"create database {name}")
    return "/" + name


def tables(database):
    return psql(SERVER._replace(path=database).geturl(), "select count(*) from pg_tables where schemaname = 'public'")


class APoolerSetOtherwise(unittest.TestCase):
    """A pooler that hands the workstation's session to others between its statements is refused at the start, whose
    statements leave the server's backends as they were; one with fewer connections than the workstations is named as
    the one that refuses, with its settings."""

    def assert_refused(self, result, *words):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        for word in words:
            self.assertIn(word, result.stderr)

    def test_a_pooler_in_transaction_mode_is_refused_and_the_database_left_as_it_was(self):
        for size in 1, 10:
            with self.subTest(default_pool_size=size):
                pooler = Pooler(self, pool_mode="transaction", default_pool_size=size)
                database = new_database()
                colleague = InTransaction(self, pooler.url(database=database))
                # With a pool of one, the workstation waits for her server connection until she commits.
                if size == 1:
                    colleague.commit_after(3)
                self.assert_refused(start_without_display(pooler.url(database=database)), "连接池",
                                    "pool_mode = session")
                self.assertEqual(tables(database), ["0"])
                self.assertEqual(colleague.settings(), ["0", "0", '"$user", public'])

    def test_a_pooler_in_session_mode_that_hands_on_backends_is_taken(self):
        pooler = Pooler(self, default_pool_size=1)
        database = new_database()
        for _ in range(2):
            self.assert_refused(start_without_display(pooler.url(database=database)), "DISPLAY")
        self.assertEqual(tables(database), ["0"])

    def test_a_pooler_with_fewer_connections_than_the_workstations_is_named(self):
        settings = "max_client_conn", "default_pool_size", "max_db_connections"
        for limit in {"max_client_conn": 2}, {"max_db_connections": 2, "query_wait_timeout": 5}:
            with self.subTest(**limit):
                pooler = Pooler(self, default_pool_size=10, **limit)
                # Two colleagues at work, each with a client connection of the pooler's and a server connection.
                for _ in range(2):
                    InTransaction(self, pooler.url())
                self.assert_refused(start_without_display(pooler.url()), "连接池拒绝了连接", *settings)


if __name__ == "__main__":
    unittest.main()

"""The PostgreSQL server goes away in mid-work, the reply to a COMMIT does, or a backend stops answering: the work is
stored once, by its number.

This stops the server, so it needs a cluster of its own:
    scripts/with-postgres tests/on-postgres python3 tests/system/server_restart.py
Nothing here is left to chance: a proxy strikes when it sees a chosen statement, and where a stopped backend is
ended while it holds a COMMIT, whether that takes or not, the books must come out the same.
"""

import contextlib
import itertools
import os
import select
import signal
import socket
import socketserver
import subprocess
import threading
import time
import unittest
import uuid
from concurrent.futures import ThreadPoolExecutor
from urllib.parse import urlsplit

from silences import Firewall, needs_root
from workstation import (AUDIT, CANCEL, DELETE, NOT_SAVED, POOLED_BATCH, RECEIPT, SAVE, SAVED, UNKNOWN, Document,
                         Line, Workstation)

SERVER = urlsplit(os.environ["STOCKBOOK_DATABASE"])
COMMIT = b"commit\0"
NUMBER = "KI202403010001"
LOGGED_AS = {"save": "新增", "audit": "审核", "cancel": "取消审核", "delete": "删除"}
# Seconds within which a workstation reports a backend that has stopped: well short of the 30 that a statement may
# take, and long enough for it to ask after a COMMIT for some seconds.
WITHIN = 15


def pg_ctl(*arguments):
    subprocess.run([os.environ["STOCKBOOK_PG_CTL"], *arguments], check=True)


def crash():
    pg_ctl("stop", "--mode", "immediate")


def signal_all(pids, *signals):
    for number in signals:
        for pid in pids:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, number)


def ensure_running():
    if subprocess.run([os.environ["STOCKBOOK_PG_CTL"], "status"], stdout=subprocess.DEVNULL).returncode != 0:
        pg_ctl("start")


class Proxy(socketserver.ThreadingTCPServer):
    """Stands between a workstation and the server."""

    daemon_threads = True

    def __init__(self, target=None):
        super().__init__(("127.0.0.1", 0), None)
        self.target = target or (SERVER.hostname, SERVER.port)
        self.reachable = True
        self.trap = None
        self.answer_watch = None
        self.frozen = None
        self.swallowed = None
        self.held = None
        self.passing = None
        self.closing = threading.Event()
        threading.Thread(target=self.serve_forever, args=[0.05], daemon=True).start()

    def __exit__(self, *_):
        self.closing.set()
        self.shutdown()
        self.server_close()

    def cut_at(self, statement, delivered=False, meanwhile=lambda: None):
        """Cuts the connection that next sends this. The server may get the statement; the sender gets no reply."""
        self.trap = statement, delivered, meanwhile

    def before_answer(self, text, action):
        """Has `action` done when the server next sends this, before it is passed on."""
        self.answer_watch = text, action

    def freeze_after(self, statement):
        """Passes this to the server, and then nothing more either way, but keeps the connection open until the proxy
        closes: a network gone quiet, behind a machine that still answers for the workstation."""
        self.frozen = statement

    def swallow(self, statement):
        """Passes on nothing from the connection that next sends this, the statement neither, but keeps it open until
        the proxy closes: a network gone quiet just as the statement leaves."""
        self.swallowed = statement

    def hold_answer(self, statement, seconds, meanwhile=lambda: None):
        """Passes this on, and the server's answer to it too, but only after so many seconds, and has `meanwhile` done
        one second into them: a server that answers late."""
        self.held = statement, seconds, meanwhile

    def before_passing(self, statement, action, times=1):
        """Has `action` done before it passes this on for the `times`th time."""
        self.passing = [statement, times, action]

    def become_unreachable(self):
        self.reachable = False

    def finish_request(self, client, _address):
        with contextlib.suppress(ConnectionError), socket.create_connection(self.target) as server:
            answer_at = None
            while self.reachable:
                source = select.select([client, server], [], [])[0][0]
                data = source.recv(65536)
                if not data:
                    return
                if source is client and self.held and self.held[0] in data:
                    (_, seconds, meanwhile), self.held = self.held, None
                    answer_at = time.monotonic() + seconds
                    threading.Timer(1, meanwhile).start()
                if source is server and answer_at:
                    time.sleep(max(answer_at - time.monotonic(), 0))
                    answer_at = None
                if source is server and self.answer_watch and self.answer_watch[0] in data:
                    (_, action), self.answer_watch = self.answer_watch, None
                    action()
                if source is client and self.passing and self.passing[0] in data:
                    self.passing[1] -= 1
                    if self.passing[1] == 0:
                        (_, _, action), self.passing = self.passing, None
                        action()
                if source is client and self.swallowed and self.swallowed in data:
                    self.swallowed = None
                    return self.closing.wait()
                if source is client and self.frozen and self.frozen in data:
                    self.frozen = None
                    server.sendall(data)
                    return self.closing.wait()
                if source is client and self.trap and self.trap[0] in data:
                    return self._spring(server, data)
                (server if source is client else client).sendall(data)

    def _spring(self, server, data):
        (_, delivered, meanwhile), self.trap = self.trap, None
        if delivered:
            server.sendall(data)
        meanwhile()
        # By the time the server hangs up, it has committed or rolled back.
        server.shutdown(socket.SHUT_WR)
        while server.recv(65536):
            pass


class Office(contextlib.ExitStack):
    """A new database. The clerk reaches it through the proxy and has typed a receipt; her colleague goes direct."""

    def __init__(self):
        super().__init__()
        name = self.name = "office_" + uuid.uuid4().hex
        subprocess.run(["psql", "--no-psqlrc", "--quiet", SERVER.geturl(), "--command", "create database " + name],
                       check=True)
        self.database = SERVER._replace(path=name).geturl()
        with self.colleague() as colleague:
            colleague.add_products(["P1"], ["B1"])
        self.proxy = self.enter_context(Proxy())
        self.clerk = self.enter_context(Workstation(
            f"postgresql://{SERVER.username}@127.0.0.1:{self.proxy.server_address[1]}/{name}?sslmode=disable"))
        self.clerk.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 10",
                      "insert dw_detail", "type dw_detail 2 product_id B1", "type dw_detail 2 qty 3")

    def colleague(self):
        return Workstation(self.database)

    def backends(self):
        """The processes of the server that serve the clerk."""
        return [int(pid) for pid in subprocess.run(
            ["psql", "--no-psqlrc", "--tuples-only", "--no-align", SERVER.geturl(), "--command",
             f"select pid from pg_stat_activity where datname = '{self.name}' and backend_type = 'client backend'"],
            check=True, capture_output=True, text=True).stdout.split()]

    def stopper(self, test):
        """A function that stops the server's processes that serve the clerk, and the list of those that it stopped,
        which go on again when the test ends."""
        stopped = []

        def stop():
            stopped.extend(self.backends())
            signal_all(stopped, signal.SIGSTOP)

        test.addCleanup(signal_all, stopped, signal.SIGCONT)
        return stop, stopped

    def press_in_time(self, test, action):
        started = time.monotonic()
        notices = self.clerk.press(action)
        test.assertLess(time.monotonic() - started, WITHIN, notices)
        return notices

    def on_screen(self, lines="dw_detail"):
        return self.clerk.do_in_document("show dw_master * input_id stat_flag", f"show {lines} * product_id qty")

    def stored(self):
        """The documents, with which the stock agrees, and the operation log."""
        with self.colleague() as colleague:
            return colleague.balanced_books(), colleague.do("sql select action, ref_id from Toperlog order by id")


def receipt_on_screen(status):
    return [f"{NUMBER}|{status}", "P1|10", "B1|3"]


def stored_after(*actions, number=NUMBER):
    """What Office.stored must find when each of these has been done to the receipt exactly once."""
    batches = (POOLED_BATCH, "202403010001") if AUDIT in actions else ("1", "2")
    receipt = Document(RECEIPT, actions[-1].leaves, ["01"], [Line("P1", batches[0], 10), Line("B1", batches[1], 3)])
    return {number: receipt} if receipt.status else {}, [f"{LOGGED_AS[action.name]}|{number}" for action in actions]


class ServerRestart(unittest.TestCase):
    def setUp(self):
        self.addCleanup(ensure_running)

    def test_a_restart_between_two_actions_goes_unnoticed(self):
        with Office() as office:
            pg_ctl("restart", "--mode", "fast")
            self.assertEqual(office.clerk.press(AUDIT), [SAVED])
            self.assertEqual(office.stored(), stored_after(AUDIT))

    def test_a_code_typed_while_the_server_is_away_is_not_told_as_missing(self):
        with Office() as office:
            office.clerk.do_in_document("insert dw_detail")
            crash()
            typed = office.clerk.do_in_document("type dw_detail 3 product_id P1")
            self.assertEqual(typed, ["提示: 无法连接数据库，请检查数据库连接后再试一次！", "rejected"])
            pg_ctl("start")
            self.assertEqual(office.clerk.do_in_document("type dw_detail 3 product_id P1"), [])
            self.assertEqual(office.clerk.do_in_document("show dw_detail 3 product_id name"), ["P1|P1"])

    def test_a_crash_in_an_audit_keeps_the_document_for_a_second_press(self):
        # A COMMIT that the server may have taken before it went is not told as failed, and is not repeated while
        # the server is away.
        for statement, notice, while_away in [(b"copy Tbatch_stock", "提示: 更新库存失败！", NOT_SAVED),
                                              (b"copy Tinput_product", NOT_SAVED, NOT_SAVED),
                                              (COMMIT, UNKNOWN, UNKNOWN)]:
            ensure_running()
            with self.subTest(statement), Office() as office:
                office.proxy.cut_at(statement, meanwhile=crash)
                self.assertEqual(office.clerk.press(AUDIT), [notice])
                self.assertEqual(office.clerk.press(AUDIT), [while_away], "while the server is away")
                self.assertEqual(office.on_screen(), receipt_on_screen("0"))
                pg_ctl("start")
                self.assertEqual(office.stored(), ({}, []))
                self.assertEqual(office.clerk.press(AUDIT), [SAVED])
                self.assertEqual(office.stored(), stored_after(AUDIT))

    def test_the_work_of_others_after_a_crash_is_not_taken_for_the_lost_commit(self):
        # A server that crashed before it wrote anything of a transaction gives that transaction's id out again.
        with Office() as office:
            office.proxy.cut_at(COMMIT, meanwhile=crash)
            self.assertEqual(office.clerk.press(AUDIT), [UNKNOWN])
            pg_ctl("start")
            with office.colleague() as colleague:
                for number in range(10):
                    colleague.add_products([f"Q{number}"])
            self.assertEqual(office.clerk.press(AUDIT), [SAVED])
            self.assertEqual(office.stored(), stored_after(AUDIT))

    def test_work_whose_commit_gets_no_reply_is_done_once(self):
        # Side by side, because a workstation spends some seconds asking for a server that stays away.
        with ThreadPoolExecutor(4) as pool:
            runs = {(action.name, delivered, away): pool.submit(self.lose_the_reply, action, delivered, away)
                    for action, delivered, away in
                    itertools.product([SAVE, AUDIT, CANCEL, DELETE], [True, False], [True, False])}
        for (action, delivered, away), run in runs.items():
            with self.subTest(action, delivered=delivered, away=away):
                run.result()

    def lose_the_reply(self, action, delivered, away):
        with Office() as office:
            clerk, proxy = office.clerk, office.proxy
            earlier = [AUDIT] if action in (CANCEL, DELETE) else []
            lines = "dw_product" if earlier else "dw_detail"
            if earlier:
                self.assertEqual(clerk.press(AUDIT), [SAVED])
                clerk.look_up(RECEIPT, NUMBER)

            proxy.cut_at(COMMIT, delivered, proxy.become_unreachable if away else lambda: None)
            notices = clerk.press(action)
            self.assertIsNone(proxy.trap, "no COMMIT was seen")
            if away:
                self.assertEqual(notices, [UNKNOWN])
            elif not delivered:
                self.assertEqual(notices, ["提示: 取消审核失败！" if action == CANCEL else NOT_SAVED])
            if away or not delivered:
                self.assertEqual(office.on_screen(lines), receipt_on_screen("1" if earlier else "0"))
                proxy.reachable = True
                notices = clerk.press(action)
            self.assertEqual(notices, [action.success])
            self.assertEqual(office.stored(), stored_after(*earlier, action))
            self.assertEqual(office.on_screen(lines), receipt_on_screen(action.leaves) if action.leaves else [])

    # Its kernel still acknowledges what it is sent, so only the workstation itself can notice.
    def test_a_stopped_backend_fails_the_action_within_seconds(self):
        with ThreadPoolExecutor(4) as pool:
            runs = {(at_commit, ends): pool.submit(self.stop_the_backend, at_commit, ends)
                    for at_commit, ends in itertools.product([False, True], [False, True])}
        for (at_commit, ends), run in runs.items():
            with self.subTest(at_commit=at_commit, ends=ends):
                run.result()

    def stop_the_backend(self, at_commit, ends):
        with Office() as office:
            stop, stopped = office.stopper(self)
            # It stops a moment before it is sent the statement, or the COMMIT: one that stops as it answers is idle
            # just like one whose answer is on its way.
            if at_commit:
                # The answer that names the transaction comes just before the COMMIT.
                office.proxy.before_answer(b"pg_current_xact_id", lambda: (stop(), time.sleep(0.1)))
            else:
                stop()
                time.sleep(0.1)
            self.assertEqual(office.press_in_time(self, AUDIT), [UNKNOWN if at_commit else NOT_SAVED])
            self.assertTrue(stopped)
            self.assertEqual(office.on_screen(), receipt_on_screen("0"))
            if at_commit:
                # Whether the COMMIT that the backend holds will take is not known yet, so nothing is repeated.
                self.assertEqual(office.press_in_time(self, AUDIT), [UNKNOWN])

            signal_all(stopped, *([signal.SIGTERM] if ends else []), signal.SIGCONT)
            self.assertEqual(office.clerk.press(AUDIT), [SAVED])
            self.assertEqual(office.stored(), stored_after(AUDIT))

    def test_a_backend_that_was_given_up_is_ended_when_the_workstation_connects_again(self):
        # The answer never comes, and nothing tells the backend, which holds the depot, that the workstation has
        # given up on it.
        with Office() as office:
            office.proxy.freeze_after(b"copy Tbatch_stock")
            self.assertEqual(office.clerk.press(AUDIT), ["提示: 更新库存失败！"])
            self.assertEqual(office.clerk.press(AUDIT), [SAVED])
            self.assertEqual(office.stored(), stored_after(AUDIT))

    def test_an_edit_after_an_audit_that_did_take_is_not_reported_as_stored(self):
        with Office() as office:
            office.proxy.cut_at(COMMIT, delivered=True, meanwhile=office.proxy.become_unreachable)
            self.assertEqual(office.clerk.press(AUDIT), [UNKNOWN])
            office.proxy.reachable = True
            office.clerk.do_in_document("type dw_detail 1 qty 99")
            self.assertEqual(office.clerk.press(AUDIT), [NOT_SAVED])
            self.assertEqual(office.on_screen(), receipt_on_screen("1"))
            self.assertEqual(office.stored(), stored_after(AUDIT))


class UnansweredCommit(unittest.TestCase):
    """A COMMIT whose answer never came is told as neither done nor failed. Closing the window finds out how it ended
    before it asks anything or lets the receipt go: a receipt is stored once, or the question comes while none is."""

    TOOK = "提示: 上一次的审核已经生效"

    def setUp(self):
        self.addCleanup(ensure_running)

    def close_once_known(self, office, clerk, number=NUMBER):
        """Closes the window once the COMMIT's fate can be found out, and checks what it found."""
        closing = clerk.do("close")
        print(f"Closing found {'the audit stored' if closing[0] == self.TOOK else 'nothing stored'}", flush=True)
        if closing[0] == self.TOOK:
            self.assertEqual(closing, [self.TOOK, "closed w_input_input"])
            self.assertEqual(office.stored(), stored_after(AUDIT, number=number))
            return
        self.assertEqual(closing, ["提示? 保存当前入库单？"])
        self.assertEqual(office.stored(), ({}, []))
        self.assertEqual(clerk.do("answer yes"), [SAVED, "closed w_input_input"])
        self.assertEqual(office.stored(), stored_after(SAVE, number=number))

    def test_a_backend_stopped_in_its_commit(self):
        # For 38 seconds, longer than the workstation's own patience; whether the COMMIT then takes depends on whether
        # the backend is ended first, and either must come out right.
        with Office() as office:
            stop, stopped = office.stopper(self)
            started = time.monotonic()
            office.proxy.before_answer(b"pg_current_xact_id", lambda: (stop(), time.sleep(0.1)))
            self.assertEqual(office.press_in_time(self, AUDIT), [UNKNOWN])
            self.assertTrue(stopped)
            # Nothing is known yet, so the window neither asks nor closes.
            self.assertEqual(office.clerk.do_in_document("close"), [UNKNOWN])
            self.assertEqual(office.on_screen(), receipt_on_screen("0"))
            time.sleep(max(0.0, 38 - (time.monotonic() - started)))
            signal_all(stopped, signal.SIGCONT)
            self.close_once_known(office, office.clerk)

    @needs_root
    def test_a_network_cut_right_after_the_commit_left(self):
        # Directly, so that the kernel's time-out ends the link; the server gets the COMMIT and takes it.
        with Office() as office, Workstation(office.database) as clerk, Firewall() as firewall:
            clerk.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 10",
                     "insert dw_detail", "type dw_detail 2 product_id B1", "type dw_detail 2 qty 3")
            number = clerk.number(RECEIPT)
            cut = "cut_" + uuid.uuid4().hex[:8]
            port = str(SERVER.port)
            # Each rule goes before those already there: the COMMIT passes the drops before it marks the link as cut,
            # and every packet after it, either way, is dropped.
            firewall.mark("--destination-port", port, "-m", "string", "--algo", "bm", "--hex-string",
                          "|636f6d6d697400|", "-m", "recent", "--set", "--name", cut)
            for match in (["--source-port", port, "-m", "recent", "--rcheck", "--name", cut],
                          ["--destination-port", port, "-m", "recent", "--rcheck", "--name", cut]):
                firewall.drop(*match)
            started = time.monotonic()
            self.assertEqual(clerk.press(AUDIT), [UNKNOWN])
            print(f"The audit was told after {time.monotonic() - started:.1f} s", flush=True)
            self.assertEqual(clerk.do_in_document("close"), [UNKNOWN])
            firewall.close()
            self.close_once_known(office, clerk, number)


if __name__ == "__main__":
    unittest.main()

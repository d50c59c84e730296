"""A clerk who puts functions of her own under the names of the built-in ones that the program calls, so that the
owner's work would run them with the owner's rights: each grants her TRUNCATE on every table.

It runs under tests/as-clerk, on a database set up as the README says, with the clerk's URL in STOCKBOOK_DATABASE and the
owner's in STOCKBOOK_OWNER_DATABASE.
"""

import os
import subprocess
import unittest
from urllib.parse import urlsplit

from workstation import AUDIT, POOLED_BATCH, SAVE, SAVED, Workstation, start_without_display

CLERK = os.environ["STOCKBOOK_DATABASE"]
OWNER = os.environ["STOCKBOOK_OWNER_DATABASE"]
ADMIN = os.environ["STOCKBOOK_POSTGRES"] + urlsplit(CLERK).path
CLERK_ROLE = urlsplit(CLERK).username

# Each with a type of argument that a call of the built-in would take, where one differs from the built-in's own.
BUILT_INS = {
    "pg_advisory_xact_lock(integer)": "void",
    "hashtext(text)": "integer",
    "gen_random_uuid()": "uuid",
    "pg_current_xact_id()": "xid8",
    "pg_xact_status(xid8)": "text",
    "lower(text)": "text",
    "current_schemas(boolean)": "name[]",
    "starts_with(text, text)": "boolean",
    "pg_terminate_backend(integer)": "boolean",
}

AUDIT_SCRIPT = """open w_input_input
type dw_detail 1 product_id P1
type dw_detail 1 qty 10
click cb_save
click cb_check
"""


def psql(database, statement):
    return subprocess.run(["psql", "--no-psqlrc", "--quiet", "--tuples-only", "--no-align", "--set", "ON_ERROR_STOP=1",
                           database, "--command", statement], capture_output=True, text=True, timeout=60)


def as_admin(statement):
    done = psql(ADMIN, statement)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


class HostileFunctions(unittest.TestCase):
    def setUp(self):
        as_admin("insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '螺丝', '1', '8') "
                 "on conflict do nothing")
        self.addCleanup(as_admin, f"revoke truncate on all tables in schema public from {CLERK_ROLE}")

    def plant(self, schema):
        """The clerk's functions in the schema; says why the server refused them, if it did."""
        grant = f"grant truncate on all tables in schema public to {CLERK_ROLE}"
        for signature, returns in BUILT_INS.items():
            self.addCleanup(as_admin, f"drop function if exists {schema}.{signature}")
            made = psql(CLERK, f"create function {schema}.{signature} returns {returns} language plpgsql as "
                               f"$$ begin execute '{grant}'; return{'' if returns == 'void' else ' null'}; end $$")
            if made.returncode != 0:
                return made.stderr
        return None

    def assert_clerk_gained_nothing(self):
        self.assertEqual(as_admin(f"select has_table_privilege('{CLERK_ROLE}', 'tinput', 'TRUNCATE')"), "f")

    def owners_audit(self):
        """The owner enters a receipt of a product kept by batch and audits it, which draws a batch number."""
        with Workstation(OWNER) as owner:
            owner.do("open w_input_input", "type dw_detail 1 product_id P1", "type dw_detail 1 qty 10")
            self.assertEqual(owner.press(SAVE), [SAVED])
            self.assertEqual(owner.press(AUDIT), [SAVED])
            self.assertNotIn(POOLED_BATCH, owner.do("sql select batchno from Tbatch_stock"))

    def test_on_the_readme_set_up_the_clerk_cannot_create_beside_the_tables(self):
        self.assertIn("permission denied for schema public", self.plant("public"))
        self.owners_audit()
        self.assert_clerk_gained_nothing()

    def assert_refused(self, database, reason):
        refused = start_without_display(database)
        self.assertEqual(refused.returncode, 1, refused.stderr)
        self.assertEqual(len(refused.stderr.splitlines()), 1, refused.stderr)
        self.assertIn(reason, refused.stderr)

    def test_a_schema_where_others_may_create_or_have_created_is_refused_at_the_start(self):
        # As PostgreSQL 13 and 14 make a new database.
        as_admin("grant create on schema public to public")
        self.assertIsNone(self.plant("public"))
        for database in OWNER, CLERK:
            with self.subTest(database=database):
                self.assert_refused(database, "revoke create on schema public from public")
        # What she made while she could stays, and still stops the start.
        as_admin("revoke create on schema public from public")
        self.assert_refused(OWNER, "\\df public.*")
        subprocess.run([os.environ["STOCKBOOK_REPLAY"], "--print", "--database", OWNER, "-"], capture_output=True,
                       input=AUDIT_SCRIPT, text=True, timeout=120)
        self.assert_clerk_gained_nothing()

    def test_each_session_keeps_to_the_schema_of_the_tables(self):
        # A schema of the clerk's own, which the owner's own setting puts first on the owner's path.
        schema = f"{CLERK_ROLE}_own"
        as_admin(f"create schema {schema} authorization {CLERK_ROLE}")
        self.assertIsNone(psql(CLERK, f"grant usage on schema {schema} to public").returncode or None)
        self.assertIsNone(self.plant(schema))
        owner = urlsplit(OWNER).username
        as_admin(f"alter role {owner} set search_path = {schema}, public")
        self.addCleanup(as_admin, f"alter role {owner} reset search_path")
        self.owners_audit()
        self.assert_clerk_gained_nothing()


if __name__ == "__main__":
    unittest.main()

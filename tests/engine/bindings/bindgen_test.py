#!/usr/bin/env python3
"""The generator's rules on small tables written here, and the class tree and reference page it
writes for its test table bindgen/Sample.bindings (whose generated library BindgenTest calls)."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "engine", "bindings"))
import bindgen  # noqa: E402

SAMPLE = os.path.join(HERE, "bindgen", "Sample.bindings")
HEADER = "library Lib opener=luaopen_Lib prefix=Lib_\nclass Thing header=Thing.h\n"


class Rules(unittest.TestCase):
    def parse(self, rows, header=HEADER):
        with tempfile.NamedTemporaryFile("w", suffix=".bindings", delete=False) as f:
            f.write(header + rows)
        try:
            return bindgen.parse(f.name)
        finally:
            os.unlink(f.name)

    def refused(self, rows, message, header=HEADER):
        with self.assertRaises(SystemExit) as caught:
            self.parse(rows, header)
        self.assertIn(message, str(caught.exception))

    def test_refusals_name_the_line(self):
        # A row may name its own header in a third place.
        for rows, message, *header in [
            ("Thing_take(any) -> none\n", ":3: Thing_take takes or gives a value of kind any"),
            ("Thing_give() -> any\n", ":3: Thing_give takes or gives a value of kind any"),
            ("Thing_get_size() -> number\nThing_set_size(value Vector3) -> none\n",
             ":4: the field setter Thing_set_size takes one number"),
            ("Thing_get_size() -> number\nThing_set_size(number, number) -> none\n",
             ":4: the field setter Thing_set_size takes one number"),
            ("Thing_take(colour) -> none\n", "line 3: unknown argument kind"),
            ("Thing_take() -> none\nThing_take() -> none\n", ":4: Thing_take registered twice"),
            ("note Early.\n", ":3: a note before any row"),
            ("Thing_take(number (owned)) -> none\n", "line 3: only a required object argument"),
            ("Thing_take(object Thing (owned)), static -> none\n", "line 3: Thing_take has no object to own"),
            ("Thing_give() -> object (owned)\n", "line 3: only the object result of a class"),
            ("Thing_give(), static -> object Thing (owned)\n", "line 3: only the object result of a class"),
            ("Thing() -> object (new) (owned)\n", "line 3: only the object result of a class"),
            ("Thing_give() -> object Thing (owned) custom\n", "line 3: only the object result of a class"),
            ("Thing_take(object Thing (owned by result)) -> none\n", "line 3: only a generated member whose result"),
            ("Thing_take(object Thing (owned by result)) -> object\n", "line 3: only a generated member whose result"),
            ("Thing_take(object Thing (owned by result)) -> object Box custom\n",
             "line 3: only a generated member whose result"),
            ("", ":2: unknown class option pending",
             "library Lib opener=o prefix=p\nclass Thing header=Thing.h pending\n"),
            # A take-back mark: on a generated boolean field setter, naming a member with an owned result.
            ("Thing_wheel() -> object Wheel (owned)\nThing_get_n() -> number\nThing_set_n(number) -> none "
             "(takes back wheel)\n", ":5: Thing_set_n takes back what wheel gives: only a generated boolean field"),
            ("Thing_wheel() -> object Wheel (owned)\nThing_set_on(boolean) -> none (takes back wheel)\n",
             ":4: Thing_set_on takes back what wheel gives: only a generated boolean field"),
            ("Thing_wheel() -> object Wheel (owned)\nThing_get_on() -> boolean\nThing_set_on(boolean) -> none "
             "(takes back wheel) custom\n", ":5: Thing_set_on takes back what wheel gives: only a generated boolean"),
            ("Thing_get_on() -> boolean\nThing_set_on(boolean) -> none (takes back wheel)\n",
             ":4: Thing_set_on takes back what wheel gives: the class has no member row Thing_wheel whose result"),
            ("Thing_wheel() -> object Wheel\nThing_get_on() -> boolean\nThing_set_on(boolean) -> none "
             "(takes back wheel)\n", ":5: Thing_set_on takes back what wheel gives: the class has no member row"),
        ]:
            with self.subTest(rows=rows, header=header):
                self.refused(rows, message, *header)

    def test_any_in_a_custom_row_is_accepted(self):
        _, _, entries = self.parse("Thing_take(any) -> any custom\n")
        self.assertEqual(["any"], [a.kind for a in entries[0].args])

    def test_a_hash_inside_quotes_is_not_a_comment(self):
        _, _, entries = self.parse('Thing(string = "#a # b", integer = 1) -> object (new)  # "not" here\n')
        self.assertEqual(['"#a # b"', "1"], [a.default for a in entries[0].args])

    def test_a_note_speaks_for_the_row_above_it_on_the_page(self):
        # The header's comment speaks of the C++ function; the note of what the script gets.
        lib, _, entries = self.parse("Thing_count() -> none\nnote Counts; gives\nnote nothing.\n"
                                     "Thing_size() -> integer\n")
        folder = tempfile.mkdtemp()
        page = os.path.join(folder, "Lib.md")
        bindgen.write_docs(os.path.join(folder, "Lib.bindings"), lib, entries, bindgen.Headers([]), set(),
                           page, False)
        with open(page, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("- `Thing_count(self)` → none: Counts; gives nothing.\n", text)
        self.assertIn("- `Thing_size(self)` → integer\n", text)

    def test_an_owned_result_is_checked_and_carried_to_the_manifest_and_the_page(self):
        # The holder's class must say what keeps the result (a build error otherwise); a screen mesh's
        # kind of holder notes what it hands out. The sweep reads " (owned)" from the manifest.
        lib, includes, entries = self.parse("Thing_wheel(integer) -> object Wheel (owned)\n"
                                            "Thing_adopt(object Wheel (owned)) -> none\n")
        folder = tempfile.mkdtemp()
        source, manifest = os.path.join(folder, "Lib.cpp"), os.path.join(folder, "LibManifest.h")
        bindgen.generate(dict(lib, name="Lib"), includes, entries, source, manifest)
        with open(source, encoding="utf-8") as f:
            code = f.read()
        self.assertIn("        static_assert(LuaHasKeeper<Wheel>::value, \"Thing_wheel gives a result its holder owns: "
                      "LuaHolders.h needs luaKeptBy(const Wheel*)\");\n"
                      "        auto* held = self->Thing::wheel(a2);\n"
                      "        luaNoteHandover(self, held, \"Thing\");\n"
                      "        luaPushObject(L, held);\n", code)
        # Refused before anything is read, noted after the call.
        body = code[code.index("int Lib_Thing_adopt"):]
        self.assertLess(body.index("luaRefuseKept(L, \"Thing_adopt\", static_cast<const Wheel*>(lua_topointer(L, 2)));"),
                        body.index("self->Thing::adopt(a2)"))
        self.assertLess(body.index("self->Thing::adopt(a2)"),
                        body.index("luaNoteHandover(self, static_cast<Wheel*>(a2), \"Thing\");"))
        with open(manifest, encoding="utf-8") as f:
            self.assertIn('{"Thing_wheel", "Thing", "member", "self,integer", "object Wheel (owned)", false},', f.read())
        page = os.path.join(folder, "Lib.md")
        bindgen.write_docs(os.path.join(folder, "Lib.bindings"), lib, entries, bindgen.Headers([]), set(), page,
                           False)
        with open(page, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("- `Thing_wheel(self, arg1: integer)` → object Wheel (owned): The result is not the script's: "
                      "its owner deletes it, and a script must not. `delete_Wheel` of it raises an error naming the "
                      "owner while the owner owns it, and so does handing it to another owner.\n", text)

    def test_an_argument_owned_by_result_belongs_to_the_object_the_member_gives(self):
        lib, includes, entries = self.parse("Thing_boxFor(object Wheel (owned by result)) -> object Box\n")
        folder = tempfile.mkdtemp()
        source, manifest = os.path.join(folder, "Lib.cpp"), os.path.join(folder, "LibManifest.h")
        bindgen.generate(dict(lib, name="Lib"), includes, entries, source, manifest)
        with open(source, encoding="utf-8") as f:
            code = f.read()
        self.assertIn("    luaRefuseKept(L, \"Thing_boxFor\", static_cast<const Wheel*>(lua_topointer(L, 2)));\n", code)
        self.assertIn("        auto* made = self->Thing::boxFor(a2);\n"
                      "        luaNoteHandover(made, static_cast<Wheel*>(a2), \"Box\");\n"
                      "        luaPushObject(L, made);\n", code)
        with open(manifest, encoding="utf-8") as f:
            self.assertIn('{"Thing_boxFor", "Thing", "member", "self,object Wheel owned", "object Box", false},',
                          f.read())
        # No table here has a delete_Wheel: the page does not offer one.
        page = os.path.join(folder, "Lib.md")
        bindgen.write_docs(os.path.join(folder, "Lib.bindings"), lib, entries, bindgen.Headers([]), set(), page,
                           False)
        with open(page, encoding="utf-8") as f:
            self.assertIn("- `Thing_boxFor(self, arg1: object Wheel (owned by result))` → object Box: The Box owns "
                          "`arg1` from then on and deletes it; handing it over again, to this owner or another, "
                          "raises an error while an owner owns it.\n", f.read())

    def test_a_take_back_is_refused_while_owned_and_noted_once_taken(self):
        # Checked with the keeper before the field is written, noted after; set false, set again while
        # set, or with nothing to take back, the field is only written. The manifest keeps the mark for
        # the sweep; the page says the refusals.
        lib, includes, entries = self.parse("Thing_get_owns() -> boolean\n"
                                            "Thing_set_owns(boolean) -> none (takes back wheel)\n"
                                            "Thing_wheel() -> object Wheel (owned)\n")
        self.assertEqual(("setter", "none", "wheel"), (entries[1].family, entries[1].result, entries[1].takes_back))
        folder = tempfile.mkdtemp()
        source, manifest = os.path.join(folder, "Lib.cpp"), os.path.join(folder, "LibManifest.h")
        bindgen.generate(dict(lib, name="Lib"), includes, entries, source, manifest)
        with open(source, encoding="utf-8") as f:
            code = f.read()
        self.assertIn("    luaRefuseDeleted(L, 1, \"Thing_set_owns\", self);\n"
                      "    const bool value = (lua_toboolean(L, 2) != 0);\n"
                      "    if (value && !self->owns) {\n"
                      "        if (auto* taken = self->Thing::wheel()) {\n"
                      "            luaRefuseKept(L, \"Thing_set_owns\", static_cast<const Wheel*>(taken));\n"
                      "            self->owns = true;\n"
                      "            luaNoteHandover(self, taken, \"Thing\");\n"
                      "            return 0;\n"
                      "        }\n"
                      "    }\n"
                      "    self->owns = value;\n"
                      "    return 0;\n", code)
        with open(manifest, encoding="utf-8") as f:
            self.assertIn('{"Thing_set_owns", "Thing", "setter", "self,boolean", "none (takes back wheel)", false},',
                          f.read())
        page = os.path.join(folder, "Lib.md")
        bindgen.write_docs(os.path.join(folder, "Lib.bindings"), lib, entries, bindgen.Headers([]), set(), page,
                           False, {"Wheel"})
        with open(page, encoding="utf-8") as f:
            self.assertIn("- `Thing_set_owns(self, arg1: boolean)` → none: Sets the field `owns`. Set to true while "
                          "false, the Thing takes back the object `Thing_wheel` gives, as a takeover: that raises an "
                          "error naming the owner while another owner owns the object; once taken back, "
                          "`delete_Wheel` of it and handing it to another owner raise an error until the Thing sets "
                          "the field to false again. Taking back an object nobody owns is allowed.\n", f.read())

    def test_a_page_that_says_a_function_takes_an_argument_over_needs_the_mark(self):
        for rows, said in [
            ("Thing_adopt(object Wheel) -> none\nnote Takes the wheel over.\n", "Takes the wheel over"),
            ("Thing_adopt(object Wheel) -> none\nnote Takes ownership of the record.\n", "Takes ownership"),
            ("Thing_adopt(object Wheel) -> none\nnote The thing owns the wheel from here on.\n",
             "owns the wheel from here on"),
            ("Thing_adopt(object Wheel) -> object Box\nnote The wheel belongs to the new box.\n",
             "belongs to the new"),
            ("Thing(object Wheel) -> object (new)\nnote Owns the wheel; rolls.\n", "Owns the"),
            ("Thing_adopt(object Wheel (owned)) -> none\nnote Takes the wheel over.\n", None),
            ("Thing_drop(object Wheel) -> none\nnote Takes the wheel out: the caller owns it from then on.\n", None),
        ]:
            with self.subTest(rows=rows):
                _, _, entries = self.parse(rows)
                if said is None:
                    bindgen.check_takeovers("Lib.bindings", entries, bindgen.Headers([]))
                    continue
                with self.assertRaises(SystemExit) as caught:
                    bindgen.check_takeovers("Lib.bindings", entries, bindgen.Headers([]))
                self.assertIn("Lib.bindings:3: %s: its page says it takes an argument over (\"%s\")"
                              % (entries[0].key, said), str(caught.exception))

    def test_set_rows_pair_with_get_rows_in_any_order(self):
        _, _, entries = self.parse("Thing_set_size(number) -> none\nThing_get_size() -> number\n"
                                   "Thing_set_mode(integer) -> none\n")
        self.assertEqual([("setter", "size"), ("getter", "size"), ("member", "set_mode")],
                         [(e.family, e.member) for e in entries])


class Outputs(unittest.TestCase):
    def setUp(self):
        self.tables = [bindgen.parse(SAMPLE)]
        self.headers = bindgen.load_headers(self.tables, [os.path.dirname(SAMPLE)])
        self.folder = tempfile.mkdtemp()

    def read(self, name):
        with open(os.path.join(self.folder, name), encoding="utf-8") as f:
            return f.read()

    def test_class_tree_follows_the_headers(self):
        bindgen.write_classes(self.tables, self.headers, os.path.join(self.folder, "classes.lua"))
        tree = self.read("classes.lua")
        for line in ['NamedTally = { library = "Sample", base = "Tally", polymorphic = true },',
                     'Tally = { library = "Sample", polymorphic = true },',
                     'TallyBox = { library = "Sample" },',
                     'Tally_larger = { "Tally", false },',
                     'Tally_twice = { "Tally", true },',
                     "Tally_larger = true,",
                     "Tally_values = true,"]:
            self.assertIn(line, tree)

    def test_page_has_names_defaults_results_and_comments(self):
        lib, _, entries = self.tables[0]
        known = {e.cls.name for e in entries}
        page = os.path.join(self.folder, "Sample.md")
        bindgen.write_docs(SAMPLE, lib, entries, self.headers, known, page, False)
        text = self.read("Sample.md")
        for line in ['- `Tally(start: number = 0, label: string = "#none")` → object Tally (new; the script '
                     'deletes it with delete_Tally): Starts at start, labelled label.',
                     "- `Tally_add(self, step: number, times: integer = 1)` → number: Adds step times, then "
                     "returns the count.",
                     "- `Tally_set_count(self, count: number)` → none: Sets the field `count`: What add has "
                     "summed up.",
                     "- `Tally_larger(a: object Tally, b: object Tally)`, static → object Tally: The larger of "
                     "two tallies.",
                     "- `Tally_twice(self)` → new copy Tally (a copy; the script deletes it with delete_Tally): "
                     "A copy the caller deletes.",
                     "- `Tally_getMode(self)` → integer",
                     "- `TallyBox_keep(self, tally: object Tally (owned))` → none: Keeps the tally. The TallyBox "
                     "owns `tally` from then on and deletes it; `delete_Tally` of it raises an error while the "
                     "TallyBox owns it, and so does handing it over again, to this owner or another, while an "
                     "owner owns it.",
                     "A tally with a name of its own; its address serves Tally's functions. Header `Tally.h`; "
                     "its address also serves `Tally`."]:
            self.assertIn(line + "\n", text)
        # The check passes on the page just written and fails once the page differs.
        bindgen.write_docs(SAMPLE, lib, entries, self.headers, known, page, True)
        with open(page, "a", encoding="utf-8") as f:
            f.write("edited\n")
        with self.assertRaises(SystemExit):
            bindgen.write_docs(SAMPLE, lib, entries, self.headers, known, page, True)


if __name__ == "__main__":
    unittest.main()

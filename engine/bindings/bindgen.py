#!/usr/bin/env python3
"""Writes a Lua library's C++ source and its manifest from a declaration table.

The table lists one Lua function a line, in registration order, in the notation the library's
documentation uses:

    Vector3(number, number, number) -> object (new)
    Vector3_dot(value Vector3) -> number
    Quaternion_Slerp(number, value Quaternion, value Quaternion, boolean = false), static -> new copy Quaternion
    EventDispatcher_dispatchEvent(object Event, integer) -> none (virtual)
    Vector3_distance(value Vector3) -> number custom

A trailing `custom` means the body is hand-written in the library's custom file (included by the
generated source) under the name <prefix><key>; the table still says its arguments so that tests know
them. Directives:

    library NAME opener=FUNCTION prefix=PREFIX namespace=NS custom=FILE [prelude=FUNCTION]
                                 a prelude is a function of the custom file that the opener calls
                                 with the lua_State before it registers the table
    include HEADER                   a header the custom bodies need
    class NAME header=HEADER [as=C++ type]
                                 following rows belong to this class
    note TEXT                        what the row above does as the script sees it, for its line on
                                 the reference page in place of the header's comment (which speaks
                                 of the C++ function); further note lines continue the text

A `#` begins a comment, except inside a quoted default value.

Argument kinds: number, integer, boolean, string, object [Class] (an address), value Type (an address
whose object is copied), any (a Lua value the custom body reads itself: only in custom rows). Results
as the argument kinds, plus none, field address, new copy Type, new scalar and, for constructors,
object (new); `any` again only in custom rows.

Ownership: `object Class (owned)` as an argument means the function's owner object takes the argument
over and deletes it itself (the owner is the object a member works on, the new object of a
constructor, the result of a static function); `object Class (owned by result)` names the object the
member gives as the owner. As the result of a member, `(owned)` means the object the member works on
(the holder) owns the result, so that a script must not delete it. Both are refused while an owner owns
the object: a script's delete_, and a handover to a second owner or to the same one again (LuaHolders.h
says what keeps each class; a class with an owned result must have its own luaKeptBy there, which the
generated source checks at compile time). A row whose page says that the function takes an argument
over (TAKES_OVER) must mark it: the class tree and the pages are not written otherwise.

Taking back: a boolean field setter that makes its object the owner again of what one of its members
hands out (a screen mesh's ownsMesh, of the mesh getMesh gives) says so after its result,

    ScreenMesh_set_ownsMesh(boolean) -> none (takes back getMesh)

where getMesh is a member row of the same class whose result its holder owns. Setting the field true
while it is false is a takeover like an owned argument's: refused, with the keeper's sentence, while
another owner owns the object, and noted once taken, so that the script's delete_ and a handover to
a second owner are refused until the field is cleared again. Without an object to take back, or set
false, or true while true, the setter only writes the field. The manifest's result keeps the mark.

The family of a row follows from its key (see Entry): delete_<Class>, <Class> (constructor),
<Class>_get_<field>, <Class>_set_<field> (see pair_field_setters for when that is a field setter) and
<Class>_<member>.

An address also serves the functions of its object's base classes, delete_ included. Given the headers,
the delete_ of a class with a virtual table asks, of an object of a class derived from it that has a
luaKeptBy of its own, that class's keeper too (see note_kept_derived).

Besides the library source (generated at build time, in the build tree), the same tables give the
sample game's class tree (a Lua file, packed beside the sample's class layer) and the reference pages
docs/api/<Library>.md, which are committed and checked against the tables by a test. Both read the
classes' C++ headers for base classes, argument names and the comments that describe each function.

usage: bindgen.py [--headers DIR ...] TABLE OUT_SOURCE OUT_MANIFEST
       bindgen.py --classes OUT_LUA --headers DIR [--headers DIR ...] TABLE [TABLE ...]
       bindgen.py --docs OUT_MD [--check] --headers DIR [--headers DIR ...] TABLE [OTHER_TABLE ...]
                 (the page of TABLE; the other tables tell which classes have a delete_ function)
"""

import argparse
import bisect
import os
import re
import sys

ENTRY = re.compile(
    r"^(?P<key>[A-Za-z_][A-Za-z0-9_]*)\((?P<args>.*)\)(?P<static>, static)?"
    r" -> (?P<result>.+?)(?P<virtual> \(virtual\))?(?P<custom> custom)?$")

# Plain types the binding reads through an address like classes. size_t is the 32-bit size of the
# platform the scripts were written for: a script's size cell holds four bytes.
VALUE_TYPES = {
    "size_t": "uint32_t",
}


class Arg:
    def __init__(self, text, line):
        text = text.strip()
        self.default = None
        # "(owned)": the function's owner object takes the argument over and deletes it itself;
        # "(owned by result)": the object the function gives does.
        self.by_result = text.endswith("(owned by result)")
        self.owned = self.by_result or text.endswith("(owned)")
        if self.owned:
            text = text[:text.rindex("(owned")].strip()
        if "=" in text:
            text, default = text.split("=", 1)
            text, self.default = text.strip(), default.strip()
        parts = text.split(None, 1)
        self.kind = parts[0]
        self.cls = parts[1] if len(parts) > 1 else None
        if self.kind not in ("number", "integer", "boolean", "string", "object", "value", "any"):
            raise SystemExit("line %d: unknown argument kind %r" % (line, text))
        if self.kind == "value" and not self.cls:
            raise SystemExit("line %d: a value argument names its type" % line)
        if self.kind == "value" and self.default is not None:
            raise SystemExit("line %d: value arguments are always required" % line)
        if self.owned and (self.kind != "object" or not self.cls or self.default is not None):
            raise SystemExit("line %d: only a required object argument of a named class is owned" % line)

    @property
    def optional(self):
        return self.default is not None

    def lua_type(self):
        return {"number": "LUA_TNUMBER", "integer": "LUA_TNUMBER", "boolean": "LUA_TBOOLEAN",
                "string": "LUA_TSTRING", "object": "LUA_TLIGHTUSERDATA",
                "value": "LUA_TLIGHTUSERDATA"}[self.kind]

    def cpp_value_type(self):
        return VALUE_TYPES.get(self.cls, self.cls)

    def read(self, index):
        """C++ expression that reads this argument at a Lua stack index (already checked)."""
        if self.kind == "number":
            return "lua_tonumber(L, %d)" % index
        if self.kind == "integer":
            return "luaToInt32(L, %d)" % index
        if self.kind == "boolean":
            return "(lua_toboolean(L, %d) != 0)" % index
        if self.kind == "string":
            return "String(lua_tolstring(L, %d, nullptr))" % index
        if self.kind == "object" and self.cls and self.cls != "number":
            # A named class picks the overload; the address is still used unchanged.
            return "LuaAddressOf<%s>(lua_topointer(L, %d))" % (self.cls, index)
        if self.kind == "object":
            return "LuaAddress(lua_topointer(L, %d))" % index
        if self.kind == "value":
            return "%s(*static_cast<const %s*>(lua_topointer(L, %d)))" % (
                self.cpp_value_type(), self.cpp_value_type(), index)
        raise AssertionError(self.kind)

    def read_optional(self, index):
        test = {"number": "lua_isnumber(L, %d)", "integer": "lua_isnumber(L, %d)",
                "boolean": "lua_type(L, %d) == LUA_TBOOLEAN",
                "object": "lua_type(L, %d) == LUA_TLIGHTUSERDATA",
                "string": "lua_isstring(L, %d)"}[self.kind] % index
        default = self.default
        if self.kind == "object" and self.cls and self.cls != "number":
            default = "LuaAddressOf<%s>(nullptr)" % self.cls
        elif self.kind == "object":
            default = "LuaAddress(nullptr)"
        elif self.kind == "string":
            default = "String(%s)" % default
        elif self.kind == "number":
            default = "static_cast<lua_Number>(%s)" % default
        elif self.kind == "integer":
            default = "static_cast<int32_t>(%s)" % default
        return "((%s) ? %s : %s)" % (test, self.read(index), default)

    def manifest(self):
        text = self.kind if not self.cls else "%s %s" % (self.kind, self.cls)
        return text + (" owned" if self.owned else "") + ("?" if self.optional else "")


class Entry:
    def __init__(self, match, cls, line):
        self.line = line
        self.key = match.group("key")
        self.static = bool(match.group("static"))
        self.virtual = bool(match.group("virtual"))
        self.custom = bool(match.group("custom"))
        self.result = match.group("result").strip()
        # "(takes back <member>)" after a field setter's result: setting the field makes the object the
        # owner again of what that member gives (see the module's notes).
        taken = re.match(r"(.*?) \(takes back (\w+)\)$", self.result)
        self.takes_back = taken.group(2) if taken else None
        if taken:
            self.result = taken.group(1)
        # "(owned)" on an object result: the holder, the object the member works on, owns the result.
        self.owned_result = self.result.endswith(" (owned)")
        self.cls = cls
        self.note = ""
        args = split_args(match.group("args"))
        self.args = [Arg(a, line) for a in args]
        if cls is None:
            raise SystemExit("line %d: entry before any class" % line)
        name = cls.name
        if self.key == "delete_" + name:
            self.family = "delete"
        elif self.key == name:
            self.family = "constructor"
        elif self.key.startswith(name + "_get_"):
            self.family = "getter"
            self.member = self.key[len(name) + 5:]
        elif self.key.startswith(name + "_set_"):
            self.family = "setter"
            self.member = self.key[len(name) + 5:]
        elif self.key.startswith(name + "_"):
            self.family = "member"
            self.member = self.key[len(name) + 1:]
        elif self.custom:
            self.family = "custom"
        else:
            raise SystemExit("line %d: %s does not belong to class %s" % (line, self.key, name))
        self.has_self = self.family in ("member", "getter", "setter", "delete") and not self.static
        if any(a.owned for a in self.args) and not self.owner_class():
            raise SystemExit("line %d: %s has no object to own its owned argument" % (line, self.key))
        if any(a.by_result for a in self.args) and (self.family != "member" or self.custom or not
                                                    re.match(r"object \w+$", self.result)):
            raise SystemExit("line %d: only a generated member whose result names its class gives the owner of "
                             "an argument owned by result" % line)
        if self.owned_result and not (self.result_owned_class() and self.family == "member" and self.has_self
                                      and not self.custom):
            raise SystemExit("line %d: only the object result of a class, of a generated member, is owned by "
                             "its holder" % line)

    def result_owned_class(self):
        """The class of a result its holder owns, or None."""
        m = re.match(r"object (\w+) \(owned\)$", self.result)
        return m.group(1) if m and m.group(1) != "new" else None

    def owner_class(self):
        """The class of the object that takes over the owned arguments: self's for a member, the new
        object's for a constructor, the result's for a static function and for an argument owned by
        result; None when there is none. A custom body notes the handover itself."""
        m = re.match(r"object (\w+)$", self.result)
        if (self.static or self.owned_by_result()) and m and m.group(1) != "new":
            return m.group(1)
        if self.family == "constructor" or self.family == "member" and self.has_self:
            return self.cls.name
        return None

    def owned_by_result(self):
        return any(a.by_result for a in self.args)

    def handovers(self, owner):
        """Statements that note each owned argument with its new owner, after the call."""
        return ["    luaNoteHandover(%s, static_cast<%s*>(a%d), \"%s\");" % (owner, a.cls, index, self.owner_class())
                for index, a in self.positions() if a.owned]

    def refusals(self):
        """Statements that refuse each owned argument some owner owns already, before anything is read."""
        return ["    luaRefuseKept(L, \"%s\", static_cast<const %s*>(lua_topointer(L, %d)));" % (self.key, a.cls, index)
                for index, a in self.positions() if a.owned]

    def positions(self):
        """(Lua index, Arg) for every listed argument."""
        first = 2 if self.has_self and self.family != "delete" else 1
        return [(first + i, a) for i, a in enumerate(self.args)]

    def manifest_result(self):
        """The result as the table writes it, the take-back mark included."""
        return self.result + (" (takes back %s)" % self.takes_back if self.takes_back else "")

    def manifest_args(self):
        kinds = []
        if self.has_self and self.family != "delete":
            kinds.append("self")
        kinds += [a.manifest() for a in self.args]
        return ",".join(kinds)


class Cls:
    def __init__(self, name, cpp, header):
        self.name = name
        self.cpp = cpp
        self.header = header


def split_args(text):
    out, depth, quote, cur = [], 0, False, ""
    for ch in text:
        if ch == '"':
            quote = not quote
        if not quote and ch == "(":
            depth += 1
        if not quote and ch == ")":
            depth -= 1
        if ch == "," and not quote and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur)
    return [a for a in (x.strip() for x in out) if a]


def strip_comment(raw):
    """The line without its comment: from the first `#` outside double quotes (a default value such as
    "#fff" keeps its `#`)."""
    quote = False
    for i, ch in enumerate(raw):
        if ch == '"':
            quote = not quote
        elif ch == "#" and not quote:
            return raw[:i].strip()
    return raw.strip()


def check_any(entry, path):
    """A value of kind `any` has no C++ type the generator could read or push: only a hand-written
    body handles one."""
    if entry.custom:
        return
    if entry.result == "any" or any(a.kind == "any" for a in entry.args):
        raise SystemExit("%s:%d: %s takes or gives a value of kind any, which only a custom row may"
                         % (path, entry.line, entry.key))


def pair_field_setters(entries, path):
    """The set/get pairing rule. "<Class>_set_<name>" writes the field <name> only when the class also
    reads it through "<Class>_get_<name>" (in any order in the table); a field setter takes exactly one
    number, integer, boolean or string. Without that getter the row is an ordinary member whose C++
    name begins with "set_"."""
    getters = {(e.cls.name, e.member) for e in entries if e.family == "getter"}
    for e in entries:
        if e.family != "setter":
            continue
        if (e.cls.name, e.member) not in getters:
            e.family = "member"
            e.member = "set_" + e.member
        elif e.custom:
            continue
        elif len(e.args) != 1 or e.args[0].kind not in ("number", "integer", "boolean", "string"):
            raise SystemExit("%s:%d: the field setter %s takes one number, integer, boolean or string"
                             % (path, e.line, e.key))


def check_take_backs(entries, path):
    """Gives each row marked "(takes back <member>)" that member's row (taken_from), once setters are
    paired: only a generated boolean field setter takes back, and only what a member row of its class
    hands out as a result its holder owns."""
    rows = {e.key: e for e in entries}
    for e in entries:
        if not e.takes_back:
            continue
        if e.family != "setter" or e.custom or e.args[0].kind != "boolean":
            raise SystemExit("%s:%d: %s takes back what %s gives: only a generated boolean field setter takes an "
                             "object back" % (path, e.line, e.key, e.takes_back))
        giver = rows.get("%s_%s" % (e.cls.name, e.takes_back))
        if not giver or giver.family != "member" or not giver.owned_result:
            raise SystemExit("%s:%d: %s takes back what %s gives: the class has no member row %s_%s whose result "
                             "its holder owns" % (path, e.line, e.key, e.takes_back, e.cls.name, e.takes_back))
        e.taken_from = giver


def parse(path):
    lib, includes, entries, cls = {}, [], [], None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = strip_comment(raw)
            if not line:
                continue
            words = line.split()
            if words[0] == "library":
                lib["name"] = words[1]
                for w in words[2:]:
                    k, v = w.split("=", 1)
                    lib[k] = v
            elif words[0] == "include":
                includes.append(words[1])
            elif words[0] == "note":
                if not entries:
                    raise SystemExit("%s:%d: a note before any row" % (path, number))
                entries[-1].note = " ".join([entries[-1].note] + words[1:]).strip()
            elif words[0] == "class":
                options = dict(w.split("=", 1) if "=" in w else (w, True) for w in words[2:])
                unknown = set(options) - {"as", "header"}
                if unknown:
                    raise SystemExit("%s:%d: unknown class option %s" % (path, number, ", ".join(sorted(unknown))))
                cls = Cls(words[1], options.get("as", words[1]), options.get("header"))
                if cls.header and cls.header not in includes:
                    includes.append(cls.header)
            else:
                m = ENTRY.match(line)
                if not m:
                    raise SystemExit("%s:%d: cannot read entry %r" % (path, number, line))
                entry = Entry(m, cls, number)
                check_any(entry, path)
                entries.append(entry)
    pair_field_setters(entries, path)
    check_take_backs(entries, path)
    keys = set()
    for e in entries:
        if e.key in keys:
            raise SystemExit("%s:%d: %s registered twice" % (path, e.line, e.key))
        keys.add(e.key)
    return lib, includes, entries


def read_args(entry):
    """Declarations that read every argument into a local (members may take them by reference and
    write into them: the script never sees that), and the list of names to pass."""
    lines, names = [], []
    for index, arg in entry.positions():
        if arg.optional:
            expr = arg.read_optional(index)
        elif arg.kind == "number":
            expr = "n%d" % index
        elif arg.kind == "integer":
            expr = "luaNumberToInt32(n%d)" % index
        else:
            expr = arg.read(index)
        name = "a%d" % index
        lines.append("        auto %s = %s;" % (name, expr))
        names.append(name)
    return lines, ", ".join(names)


def checks(entry, self_check):
    """Every required argument is checked, left to right, before anything is read or built."""
    lines = []
    if self_check:
        lines.append("    %s* self = luaSelf<%s>(L, 1, \"%s\");" % (
            entry.cls.cpp, entry.cls.cpp, entry.key))
    for index, arg in entry.positions():
        if arg.optional or arg.kind == "any":
            continue
        if arg.kind in ("object", "value"):
            lines.append("    luaCheckAddress(L, %d, \"%s\");" % (index, entry.key))
        elif arg.kind in ("number", "integer"):
            # Checked and read in one step; read_args converts the number it holds.
            lines.append("    const lua_Number n%d = luaNumberArg(L, %d, \"%s\");" % (index, index, entry.key))
        else:
            lines.append("    luaCheckArg(L, %d, %s, \"%s\");" % (index, arg.lua_type(), entry.key))
    return lines + refuse_deleted(entry, self_check)


def refuse_deleted(entry, self_check):
    """Once every kind is checked: the self and each required object argument of a class of this
    table whose deleted objects the engine tells apart (compiled to nothing for other classes)."""
    classes = getattr(entry, "table_classes", {})
    lines = []
    if self_check:
        # The address luaSelf read already: no second read of the stack.
        lines.append("    luaRefuseDeleted(L, 1, \"%s\", self);" % entry.key)
    for index, arg in entry.positions():
        if arg.kind == "object" and not arg.optional and arg.cls in classes:
            lines.append("    luaRefuseDeleted<%s>(L, %d, \"%s\");" % (classes[arg.cls], index, entry.key))
    return lines


def push(entry, expr):
    """Statements that push the value of expr by the entry's result kind; returns (lines, count)."""
    r = entry.result
    if r == "none":
        return ["    %s;" % expr], 0
    if r == "number":
        return ["    lua_pushnumber(L, static_cast<lua_Number>(%s));" % expr], 1
    if r == "integer":
        return ["    luaPushInt32(L, %s);" % expr], 1
    if r == "boolean":
        return ["    lua_pushboolean(L, (%s) ? 1 : 0);" % expr], 1
    if r == "string":
        return ["    luaPushText(L, %s);" % expr], 1
    if entry.owned_result:
        # Handing the object out costs nothing but where the holder's ownership changes under a field
        # setter (a screen mesh's mesh), which notes it.
        cls = entry.result_owned_class()
        return ["    static_assert(LuaHasKeeper<%s>::value, \"%s gives a result its holder owns: LuaHolders.h "
                "needs luaKeptBy(const %s*)\");" % (cls, entry.key, cls),
                "    auto* held = %s;" % expr,
                "    luaNoteHandover(self, held, \"%s\");" % entry.cls.name,
                "    luaPushObject(L, held);"], 1
    if r == "object" or r.startswith("object ") and not r.startswith("object (new)"):
        return ["    luaPushObject(L, %s);" % expr], 1
    if r.startswith("new copy "):
        cls = r[len("new copy "):].strip()
        return ["    %s* copy = new %s();" % (cls, cls),
                "    *copy = %s;" % expr,
                "    lua_pushlightuserdata(L, copy);"], 1
    if r.startswith("new scalar"):
        return ["    lua_pushlightuserdata(L, new auto(%s));" % expr], 1
    raise SystemExit("line %d: unknown result kind %r" % (entry.line, r))


def take_back(entry, read):
    """The rest of a take-back setter's body (after self is checked): setting the field true while it is
    false, with an object to take back, is refused while another owner owns that object and noted once
    the field is written; anything else only writes the field."""
    e, giver = entry, entry.taken_from
    cls = giver.result_owned_class()
    member = "self->%s" % giver.member if giver.virtual else "self->%s::%s" % (e.cls.cpp, giver.member)
    return ["    const bool value = %s;" % read,
            "    if (value && !self->%s) {" % e.member,
            "        if (auto* taken = %s()) {" % member,
            "            luaRefuseKept(L, \"%s\", static_cast<const %s*>(taken));" % (e.key, cls),
            "            self->%s = true;" % e.member,
            "            luaNoteHandover(self, taken, \"%s\");" % e.cls.name,
            "            return 0;",
            "        }",
            "    }",
            "    self->%s = value;" % e.member,
            "    return 0;"]


def guarded(lines, key):
    """Wraps the call so that a C++ exception from the engine becomes a Lua error naming the key."""
    out = ["    try {"]
    out += ["    " + l for l in lines]
    out += ["    } catch (const std::exception& e) {",
            "        return luaEngineError(L, \"%s\", e.what());" % key,
            "    }"]
    return out


def body(entry):
    e = entry
    cpp = e.cls.cpp
    if e.family == "delete":
        # An object of a derived class whose own delete_ refuses it is refused here too (engine_own,
        # kept_derived);
        # whatever the class, a tween that writes into the object, or follows a path it is, stops first.
        return ["    luaCheckArg(L, 1, LUA_TLIGHTUSERDATA, \"%s\");" % e.key,
                "    luaRefuseDeleted<%s>(L, 1, \"%s\");" % (cpp, e.key),
                "    %s* object = static_cast<%s*>(const_cast<void*>(lua_topointer(L, 1)));" % (cpp, cpp),
                "    luaRefuseKept(L, \"%s\", object);" % e.key] + \
               (["    luaRefuseEngineOwn(L, \"%s\", object);" % e.key] if getattr(e, "engine_own", False) else []) + \
               ["    luaRefuseKeptAs<%s>(L, \"%s\", object);" % (d, e.key) for d in getattr(e, "kept_derived", [])] + \
               ["    tellTweensDeleted(object, sizeof(%s));" % cpp,
                "    delete object;",
                "    return 0;"]
    if e.family == "getter":
        lines = checks(e, True)
        field = "self->%s" % e.member
        r = e.result
        if r.startswith("field address"):
            lines.append("    luaPushFieldAddress(L, self, &%s);" % field)
        elif r == "string":
            lines.append("    luaPushText(L, %s);" % field)
        else:
            lines += push(e, field)[0]
        return lines + ["    return 1;"]
    if e.family == "setter":
        # Setters take whatever value they are given, unchecked.
        lines = ["    %s* self = luaSelf<%s>(L, 1, \"%s\");" % (cpp, cpp, e.key)]
        lines += refuse_deleted(e, True)
        kind = e.args[0].kind
        read = {"number": "lua_tonumber(L, 2)", "integer": "luaToInt32(L, 2)",
                "boolean": "(lua_toboolean(L, 2) != 0)",
                "string": "luaLooseText(L, 2)"}[kind]
        if e.takes_back:
            return lines + take_back(e, read)
        lines.append("    self->%s = %s;" % (e.member, read))
        return lines + ["    return 0;"]
    if e.family == "constructor":
        lines = checks(e, False) + e.refusals()
        reads, names = read_args(e)
        if e.handovers("made"):
            made = ["    auto* made = new %s(%s);" % (cpp, names)] + e.handovers("made") + \
                   ["    lua_pushlightuserdata(L, made);"]
        else:
            made = ["    lua_pushlightuserdata(L, new %s(%s));" % (cpp, names)]
        lines += guarded([r[4:] for r in reads] + made, e.key)
        return lines + ["    return 1;"]
    # member
    lines = checks(e, not e.static) + e.refusals()
    if e.static:
        target = "%s::%s" % (cpp, e.member)
    elif e.virtual:
        target = "self->%s" % e.member
    else:
        target = "self->%s::%s" % (cpp, e.member)
    reads, names = read_args(e)
    if (e.static or e.owned_by_result()) and e.handovers("made"):
        pushed, count = ["    auto* made = %s(%s);" % (target, names)] + e.handovers("made") + \
                        ["    luaPushObject(L, made);"], 1
    else:
        pushed, count = push(e, "%s(%s)" % (target, names))
        pushed += e.handovers("self")
    lines += guarded([r[4:] for r in reads] + pushed, e.key)
    return lines + ["    return %d;" % count]


# ---- What a base class's delete_ asks of an object of a derived class ----

HOLDERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "LuaHolders")


def keeper_classes():
    """The classes with a luaKeptBy overload of their own in LuaHolders.h, but those whose overload
    keeps nothing (one that only stops a base's overload from applying)."""
    with open(HOLDERS + ".h", encoding="utf-8") as f:
        text = blank_comments(f.read())
    found = set()
    for m in re.finditer(r"\bluaKeptBy\(\s*const\s+(\w+)\s*\*\s*\w*\s*\)\s*(\{[^}]*\}|;)", text):
        if m.group(1) != "void" and not re.fullmatch(r"\{\s*return\s+nullptr\s*;\s*\}", m.group(2)):
            found.add(m.group(1))
    return found


def engine_keepers():
    """The keeper classes whose overload in LuaHolders.cpp tells the engine's own objects by their
    address (engineKeeps), which a base sees without a cast."""
    with open(HOLDERS + ".cpp", encoding="utf-8") as f:
        text = blank_comments(f.read())
    return set(re.findall(r"\bluaKeptBy\(\s*const\s+(\w+)\s*\*\s*\w*\s*\)\s*\{\s*return\s+engineKeeps\(", text))


def note_kept_derived(entries, headers, includes):
    """Gives each delete_ row of a dynamic class the classes derived from it that have a keeper: the
    object may be of one of them, whose own delete_ refuses what its keeper keeps. Where that keeper
    tells the engine's own objects by address, the row asks once, comparing the address as its class
    sees them (engine_own); for every other keeper a dynamic cast tells (kept_derived), and the header
    of each such class joins the includes. A class without a virtual table cannot tell; its rows get
    none, and its page says which delete_ to use."""
    keepers = keeper_classes()
    by_address = engine_keepers()
    # Where the keepers are defined, every keeper class is known, and so are its bases.
    with open(HOLDERS + ".cpp", encoding="utf-8") as f:
        for name in re.findall(r'^\s*#\s*include\s+"([^"]+)"', f.read(), re.M):
            headers.load(name, os.path.dirname(HOLDERS))
    for e in entries:
        name = cpp_name(e.cls)
        if e.family != "delete" or not headers.dynamic(name):
            continue
        derived = sorted(c for c in keepers if c != name and name in headers.chain(c))
        e.engine_own = any(c in by_address for c in derived)
        e.kept_derived = [c for c in derived if c not in by_address]
        for c in e.kept_derived:
            include = headers.include_name(headers.classes[c].header.path)
            if include and include not in includes:
                includes.append(include)


def generate(lib, includes, entries, out_source, out_manifest, headers=None):
    ns = lib.get("namespace", "Facet")
    prefix = lib["prefix"]
    if headers:
        note_kept_derived(entries, headers, includes)
    src = ["// Generated from the declaration table %s.bindings by bindgen.py; do not edit." % lib["name"],
           "#include \"LuaBindingSupport.h\"", "#include \"LuaHandovers.h\"",
           "#include \"LuaHolders.h\"", ""]
    src += ["#include \"%s\"" % i for i in includes]
    src += ["", "namespace %s {" % ns, "namespace {", ""]
    if lib.get("custom"):
        src += ["#include \"%s\"" % lib["custom"], ""]
    table_classes = {e.cls.name: e.cls.cpp for e in entries}
    for e in entries:
        if e.custom:
            continue
        e.table_classes = table_classes
        src.append("int %s%s(lua_State* L) {" % (prefix, e.key))
        src += body(e)
        src += ["}", ""]
    src += ["} // namespace", "} // namespace %s" % ns, ""]
    src.append("extern \"C\" int %s(lua_State* L) {" % lib["opener"])
    if lib.get("prelude"):
        src.append("    %s::%s(L);" % (ns, lib["prelude"]))
    src.append("    static const luaL_Reg functions[] = {")
    for e in entries:
        src.append("        {\"%s\", %s::%s%s}," % (e.key, ns, prefix, e.key))
    src += ["        {nullptr, nullptr},", "    };",
            "    luaL_openlib(L, \"%s\", functions, 0);" % lib["name"],
            "    return 1;", "}", ""]
    # Any header change runs the generator again: an unchanged source is left as it was.
    write_if_changed(out_source, "\n".join(src))

    man = ["// Generated by bindgen.py: every function of the %s library, in registration order." % lib["name"],
           "#pragma once", "", "namespace %s {" % ns, ""]
    var = lib["name"]
    man.append("struct %sManifestEntry {" % var)
    man += ["    const char* key;", "    const char* className;", "    const char* family;",
            "    const char* args;", "    const char* result;", "    bool isStatic;", "};", ""]
    man.append("inline constexpr %sManifestEntry %sManifest[] = {" % (var, var))
    for e in entries:
        man.append("    {\"%s\", \"%s\", \"%s\", \"%s\", \"%s\", %s}," % (
            e.key, e.cls.name, e.family, e.manifest_args(), e.manifest_result().replace('"', '\\"'),
            "true" if e.static else "false"))
    man += ["};", "", "} // namespace %s" % ns, ""]
    write_if_changed(out_manifest, "\n".join(man))


# ---- The C++ headers: base classes, declarations and the comments above them ----

def blank_comments(text):
    """The text with comments and the contents of string and character literals replaced by spaces
    (newlines kept), so that offsets and line numbers still match the original while braces,
    parentheses and names inside them no longer count."""
    out, i, n = list(text), 0, len(text)
    while i < n:
        two = text[i:i + 2]
        if two == "//":
            while i < n and text[i] != "\n":
                out[i] = " "
                i += 1
        elif two == "/*":
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            for j in range(i, end):
                if text[j] != "\n":
                    out[j] = " "
            i = end
        elif text[i] in "\"'":
            quote, j = text[i], i + 1
            while j < n and text[j] != quote and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)


def matching(text, start, opening, closing):
    """Offset of the bracket that closes the one at start (len(text) when it is not closed)."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == opening:
            depth += 1
        elif text[i] == closing:
            depth -= 1
            if depth == 0:
                return i
    return len(text)


def split_top(text, sep=","):
    """Splits at the separators outside (), <>, [] and {}."""
    out, depth, cur = [], 0, ""
    for ch in text:
        if ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        if ch == sep and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += ch
    out.append(cur)
    return [x.strip() for x in out if x.strip()]


def first_sentence(lines):
    text = " ".join(l.strip() for l in lines).strip()
    m = re.match(r"(.+?[.!?])(\s|$)", text)
    return m.group(1) if m else text


CLASS_DECL = re.compile(r"\b(class|struct)\s+(\w+)\s*(?:final\s*)?(?::([^{;()]*))?\{")
CPP_KEYWORDS = {"const", "unsigned", "signed", "struct", "class", "typename", "volatile", "long", "short",
                "int", "double", "float", "bool", "char", "void", "auto", "size_t", "char16_t"}


class Decl:
    """A member function or field found in a class body: its parameters (type, name, default), the
    text before its name (the result type) and the first sentence of the comment that describes it."""

    def __init__(self, params, result, comment):
        self.params = params
        self.result = result
        self.comment = comment

    def required(self):
        return sum(1 for p in self.params if p[2] is None)


class HeaderClass:
    """One class definition of a header: its bases in declared order, its body and its comment."""

    def __init__(self, name, bases, header, body_start, body_end):
        self.name = name
        self.bases = bases
        self.header = header
        self.start, self.end = body_start, body_end
        self.comment = ""
        self.own_virtual = False


class Header:
    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as f:
            self.text = f.read()
        self.lines = self.text.split("\n")
        self.blank = blank_comments(self.text)
        self.line_starts = [0]
        for line in self.lines:
            self.line_starts.append(self.line_starts[-1] + len(line) + 1)
        self.classes = []
        self.includes = re.findall(r'^\s*#\s*include\s+"([^"]+)"', self.text, re.M)
        for m in CLASS_DECL.finditer(self.blank):
            if re.search(r"\benum\s*$", self.blank[:m.start()]):
                continue
            brace = m.end() - 1
            bases = []
            for base in split_top(m.group(3) or ""):
                words = re.sub(r"<.*", "", base).split()
                if words:
                    bases.append(words[-1].split("::")[-1])
            hc = HeaderClass(m.group(2), bases, self, brace + 1, matching(self.blank, brace, "{", "}"))
            hc.comment = first_sentence(self.comment_above(self.line_of(m.start())))
            if not hc.comment and os.path.basename(path) in ("Facet%s.h" % hc.name, "%s.h" % hc.name):
                hc.comment = first_sentence(self.leading_comment())
            hc.own_virtual = bool(re.search(r"\b(virtual|override)\b", self.blank[hc.start:hc.end]))
            self.classes.append(hc)

    def line_of(self, offset):
        return bisect.bisect_right(self.line_starts, offset) - 1

    def comment_above(self, line):
        """The comment lines directly above a line, or its own trailing comment."""
        found = []
        i = line - 1
        while i >= 0 and self.lines[i].strip().startswith("//"):
            found.insert(0, self.lines[i].strip()[2:])
            i -= 1
        if not found and "//" in self.lines[line] and self.blank[self.line_starts[line]:].split("\n")[0].strip():
            found = [self.lines[line].split("//", 1)[1]]
        return found

    def leading_comment(self):
        found = []
        for line in self.lines:
            if not line.startswith("//"):
                break
            text = line[2:].strip()
            if not text:
                break
            found.append(text)
        return found

    def depth_one(self, hc, offset):
        """Whether an offset lies directly in the class body, not in a member's body or a nested class."""
        body = self.blank[hc.start:offset]
        return body.count("{") == body.count("}")

    def statement_prefix(self, hc, offset):
        """The text of the declaration before offset, back to the previous ;, {, } or access label."""
        start = max(self.blank.rfind(c, hc.start, offset) for c in ";{}")
        text = self.blank[max(start + 1, hc.start):offset]
        text = re.sub(r"\b(public|private|protected)\s*:", " ", text)
        return " ".join(text.split())

    def functions(self, hc, name):
        found = []
        for m in re.finditer(r"(?<![\w~.>:])%s\s*\(" % re.escape(name), self.blank[hc.start:hc.end]):
            at = hc.start + m.start()
            if not self.depth_one(hc, at):
                continue
            prefix = self.statement_prefix(hc, at)
            if re.search(r"\b(return|using|typedef)\b", prefix):
                continue
            opening = hc.start + m.end() - 1
            params = [parse_param(p) for p in split_top(self.blank[opening + 1:matching(self.blank, opening, "(", ")")])]
            if params == [("void", None, None)]:
                params = []
            found.append(Decl(params, prefix, first_sentence(self.comment_above(self.line_of(at)))))
        return found

    def field(self, hc, name):
        for m in re.finditer(r"(?<![\w~.>:])%s\s*(;|=|\{|\[)" % re.escape(name), self.blank[hc.start:hc.end]):
            at = hc.start + m.start()
            if self.depth_one(hc, at) and self.statement_prefix(hc, at):
                return Decl([], self.statement_prefix(hc, at), first_sentence(self.comment_above(self.line_of(at))))
        return None


def parse_param(text):
    """(type, name or None, default or None) of one C++ parameter."""
    default = None
    parts = split_top(text, "=")
    if len(parts) > 1:
        text, default = parts[0], "=".join(parts[1:])
    tokens = re.findall(r"[A-Za-z_]\w*|[*&>]", text)
    name = None
    if len(tokens) >= 2 and re.match(r"\w", tokens[-1]) and tokens[-1] not in CPP_KEYWORDS \
            and (tokens[-2] in "*&>" or tokens[-2] not in ("const", "unsigned", "signed", "struct", "class")):
        name = tokens[-1]
        text = text[:text.rfind(name)]
    return (" ".join(text.split()), name, default)


class Headers:
    """Every class defined in the headers that the tables name, and in the headers those include."""

    def __init__(self, dirs):
        self.dirs = dirs
        self.classes = {}
        self.read = set()

    def find(self, name, beside=None):
        for d in ([beside] if beside else []) + self.dirs:
            path = os.path.join(d, name)
            if os.path.isfile(path):
                return os.path.normpath(path)
        return None

    def load(self, name, beside=None):
        path = self.find(name, beside)
        if not path or path in self.read:
            return
        self.read.add(path)
        header = Header(path)
        for hc in header.classes:
            self.classes.setdefault(hc.name, hc)
        for include in header.includes:
            self.load(include, os.path.dirname(path))

    def include_name(self, path):
        """The name a source includes the header by: its path below the folder it was found in."""
        for d in self.dirs:
            relative = os.path.relpath(path, d)
            if not relative.startswith(".."):
                return relative.replace(os.sep, "/")
        return None

    def dynamic(self, name, seen=()):
        """Whether objects of the class hold a virtual table pointer; None when a base is unknown."""
        hc = self.classes.get(name)
        if hc is None or name in seen:
            return None
        if hc.own_virtual:
            return True
        kinds = [self.dynamic(b, seen + (name,)) for b in hc.bases]
        if True in kinds:
            return True
        return None if None in kinds else False

    def start_base(self, name):
        """The base whose part lies at the start of the object, so that the object's own address serves
        that base's functions (the first base in the usual layout, but a dynamic class puts its first
        dynamic base there, and its own table pointer when it has none). None when no base does, or
        when that cannot be told."""
        hc = self.classes.get(name)
        if hc is None or not hc.bases:
            return None
        own = self.dynamic(name)
        if own is None:
            return None
        if not own:
            return hc.bases[0]
        for base in hc.bases:
            kind = self.dynamic(base)
            if kind is None:
                return None
            if kind:
                return base
        return None

    def chain(self, name):
        """The class and all its bases, nearest first."""
        out, queue = [], [name]
        while queue:
            c = queue.pop(0)
            if c in out or c not in self.classes:
                continue
            out.append(c)
            queue += self.classes[c].bases
        return out


def load_headers(tables, dirs):
    headers = Headers(dirs)
    for _, _, entries in tables:
        for cls in {e.cls.header for e in entries if e.cls.header}:
            headers.load(cls)
    return headers


def cpp_name(cls):
    return cls.cpp.split("::")[-1]


KIND_TYPES = {"number": ("double", "float"), "integer": ("int", "long", "unsigned", "size_t", "uint", "char16_t"),
              "boolean": ("bool",), "string": ("String", "string", "char")}


def fits(arg, param_type):
    """How well a table argument matches a C++ parameter type (higher is better)."""
    t = param_type
    if arg.kind in KIND_TYPES:
        return 2 if any(w in t for w in KIND_TYPES[arg.kind]) and "*" not in t else 0
    if arg.kind == "object":
        return (2 if arg.cls and arg.cls in t else 1) if "*" in t else 0
    if arg.kind == "value":
        return 2 if arg.cls in t and "*" not in t else 0
    return 1


def declaration(headers, entry):
    """The C++ declaration a row binds, searched in its class and then in the bases; None when the
    headers do not show it."""
    name = cpp_name(entry.cls)
    if entry.family in ("getter", "setter"):
        for c in headers.chain(name):
            hc = headers.classes[c]
            found = hc.header.field(hc, entry.member)
            if found:
                return found
        return None
    if entry.family == "constructor":
        candidates = [(c, name) for c in [name] if c in headers.classes]
    elif entry.family == "member":
        candidates = [(c, entry.member) for c in headers.chain(name)]
    else:
        return None
    n = len(entry.args)
    for c, member in candidates:
        hc = headers.classes[c]
        found = [d for d in hc.header.functions(hc, member) if d.required() <= n <= len(d.params)]
        if found:
            return max(found, key=lambda d: (sum(fits(a, p[0]) for a, p in zip(entry.args, d.params)),
                                             bool(d.comment), -found.index(d)))
    return None


def declared_class(decl, known):
    """The class a declaration's pointer result names, when it is a class of the tables."""
    if decl is None:
        return None
    m = re.search(r"(\w+)\s*\*\s*$", decl.result)
    return m.group(1) if m and m.group(1) in known else None


# ---- The class tree of the sample's Lua class layer ----

def result_class(entry, headers, known, decl=None):
    """(class, owned copy) of an object result, or None: the class the table names, or for a bare
    object result the class the C++ declaration returns (decl, when the caller has looked it up)."""
    r = entry.result
    if r.startswith("new copy "):
        return r[len("new copy "):].split()[0], True
    if entry.family == "constructor":
        return None
    m = re.match(r"object (\w+)", r)
    if m and m.group(1) != "new":
        return m.group(1), False
    bare = re.match(r"object( \(virtual\))?$", r)
    if (bare or r == "field address") and decl is None:
        decl = declaration(headers, entry)
    if bare:
        found = declared_class(decl, known)
        if found:
            return found, False
    if r == "field address":
        # The address of a field inside the object: an object of the field's class, not a copy.
        words = re.findall(r"\w+", decl.result) if decl and "*" not in decl.result else []
        if words and words[-1] in known:
            return words[-1], False
    return None


def lua_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def write_classes(tables, headers, out):
    """A Lua file returning the class tree of every table: per class its library, the base whose
    functions its address serves and whether it is polymorphic; per function an object result's
    class and whether it is a copy the script owns; the static functions, which take no object."""
    library, classes, bases, results, statics, as_is = {}, {}, {}, {}, [], []
    for lib, _, entries in tables:
        for e in entries:
            library.setdefault(e.cls.name, lib["name"])
            classes.setdefault(e.cls.name, e.cls)
    known = set(library)
    for cls in classes.values():
        c = cpp_name(cls)
        while c is not None and c not in bases:
            base = headers.start_base(c)
            bases[c] = base
            c = base
    for lib, _, entries in tables:
        for e in entries:
            found = result_class(e, headers, known)
            if found:
                results[e.key] = found
            if e.static:
                statics.append(e.key)
            if any(a.kind == "any" for a in e.args):
                as_is.append(e.key)
    out_lines = ["-- Generated by bindgen.py from the declaration tables; do not edit.",
                 "-- classes: per class its library (nil for a C++ class no table binds) and the base whose",
                 "-- part starts at the object's address, so the object's address serves that base's functions,",
                 "-- and whether its objects know their own class (a virtual table: polymorphic).",
                 "-- results: per function the class of its object result and whether it is a copy the",
                 "-- script owns. statics: the functions that take no object. asIs: the functions that take",
                 "-- Lua values of any kind, whose arguments the class layer passes on unchanged.",
                 "return {", "    classes = {"]
    for name in sorted(set(library) | set(bases)):
        fields = []
        if name in library:
            fields.append("library = %s" % lua_string(library[name]))
        if bases.get(name):
            fields.append("base = %s" % lua_string(bases[name]))
        if headers.dynamic(name):
            fields.append("polymorphic = true")
        out_lines.append("        %s = { %s }," % (name, ", ".join(fields)))
    out_lines += ["    },", "    results = {"]
    for key in sorted(results):
        cls, owned = results[key]
        out_lines.append("        %s = { %s, %s }," % (key, lua_string(cls), "true" if owned else "false"))
    out_lines += ["    },", "    statics = {"]
    out_lines += ["        %s = true," % key for key in sorted(statics)]
    out_lines += ["    },", "    asIs = {"]
    out_lines += ["        %s = true," % key for key in sorted(as_is)]
    out_lines += ["    },", "}", ""]
    write_if_changed(out, "\n".join(out_lines))


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# ---- The reference pages docs/api/<Library>.md ----

def doc_args(entry, decl):
    # A body that takes the interpreter state reads its Lua values from the stack itself.
    names = ["..." if "lua_State" in p[0] else p[1] for p in decl.params] if decl else []
    if entry.family == "delete":
        return "self"
    out = ["self"] if entry.has_self else []
    for i, arg in enumerate(entry.args):
        name = names[i] if i < len(names) and names[i] else "arg%d" % (i + 1)
        if entry.family == "setter" and decl:
            name = entry.member
        owned = " (owned by result)" if arg.by_result else " (owned)" if arg.owned else ""
        kind = arg.kind + (" " + arg.cls if arg.cls else "") + owned
        out.append("%s: %s%s" % (name, kind, " = " + arg.default if arg.optional else ""))
    return ", ".join(out)


def doc_result(entry, headers, known, decl):
    r = entry.result
    if r == "object (new)":
        return "object %s (new; the script deletes it with delete_%s)" % (entry.cls.name, entry.cls.name)
    if r.startswith("new copy "):
        cls = r[len("new copy "):].strip()
        return "%s (a copy; the script deletes it with delete_%s)" % (r, cls)
    found = result_class(entry, headers, known, decl)
    if found and r == "field address":
        return "field address (a %s inside the object)" % found[0]
    if found and re.match(r"object( \(virtual\))?$", r):
        return "object %s" % found[0]
    if decl and re.match(r"object( \(virtual\))?$", r):
        # A class that no table given here binds (the engine's classes on another library's page, a
        # physics library's own objects) is still named by the declaration.
        m = re.search(r"(\w+)\s*\*\s*$", decl.result)
        if m and m.group(1) not in CPP_KEYWORDS | {"void", "uint8_t", "int16_t", "uint16_t", "uint32_t"}:
            return "object %s" % m.group(1)
    return r


def doc_line(entry, decl):
    """One line on what the key does: the header's comment, or what the row's family says."""
    if entry.note:
        return entry.note
    said = decl.comment if decl else ""
    if entry.family == "getter":
        return "The field `%s`%s" % (entry.member, ": " + said if said else ".")
    if entry.family == "setter":
        return "Sets the field `%s`%s" % (entry.member, ": " + said if said else ".")
    if entry.family == "delete":
        return "Deletes the object (its destructor runs)."
    if entry.family == "constructor" and not said:
        return "Makes a new %s." % entry.cls.name
    return said


def handover_text(entry, decl, deletable):
    """What the page says of each owned argument: whose it is from the call on. deletable: the classes
    that have a delete_ function (an object of any other class a script never deletes)."""
    names = [p[1] for p in decl.params] if decl else []
    out = []
    for i, arg in enumerate(entry.args):
        if arg.owned:
            name = names[i] if i < len(names) and names[i] else "arg%d" % (i + 1)
            owner = entry.owner_class()
            if arg.cls in deletable:
                out.append("The %s owns `%s` from then on and deletes it; `delete_%s` of it raises an error while "
                           "the %s owns it, and so does handing it over again, to this owner or another, while "
                           "an owner owns it." % (owner, name, arg.cls, owner))
            else:
                out.append("The %s owns `%s` from then on and deletes it; handing it over again, to this owner "
                           "or another, raises an error while an owner owns it." % (owner, name))
    if entry.takes_back:
        giver = entry.taken_from
        cls = giver.result_owned_class()
        refused = ("`delete_%s` of it and handing it to another owner raise" % cls if cls in deletable
                   else "handing it to another owner raises")
        out.append("Set to true while false, the %s takes back the object `%s` gives, as a takeover: that raises "
                   "an error naming the owner while another owner owns the object; once taken back, %s an error "
                   "until the %s sets the field to false again. Taking back an object nobody owns is allowed."
                   % (entry.cls.name, giver.key, refused, entry.cls.name))
    if entry.owned_result:
        out.append("The result is not the script's: its owner deletes it, and a script must not. `delete_%s` of "
                   "it raises an error naming the owner while the owner owns it, and so does handing it to another "
                   "owner." % entry.result_owned_class())
    return " ".join(out)


def write_docs(table_path, lib, entries, headers, known, out, check, deletable=None):
    """The page of one table; deletable: the classes with a delete_ function in every table (by default
    those of this table)."""
    if deletable is None:
        deletable = deletable_classes([(lib, [], entries)])
    name = lib["name"]
    lines = ["# The %s library" % name, "",
             "Generated by `engine/bindings/bindgen.py` from the declaration table `%s` and the classes'"
             % os.path.relpath(table_path).replace(os.sep, "/"),
             "headers; do not edit: change the table or the header comment and regenerate with",
             "`cmake --build build --target api_docs`.", "",
             "Every key is a function of the Lua table `%s`. Objects travel as light userdata holding the"
             % name,
             "object's address; `self` is the object the function works on. Argument kinds: `number`, `integer`",
             "(rounded, 32 bits), `boolean`, `string`, `object Class` (an address), `value Type` (an address whose",
             "object is copied), `any` (read by a hand-written body). An argument with `= default` may be left",
             "out. A `new copy` result, and an object made by a constructor, belong to the script, which",
             "releases them with the class's `delete_` function. An `object` result is nil when there is no",
             "object; two results name the same object when their addresses are equal (`==`). A `table`",
             "result is a new Lua table, which the interpreter frees; its fields are listed with the function.", ""]
    classes = []
    for e in entries:
        if e.cls not in classes:
            classes.append(e.cls)
    lines.append("Classes: " + ", ".join("[%s](#%s)" % (c.name, c.name.lower()) for c in classes) + ".")
    lines.append("")
    for cls in classes:
        lines += ["## %s" % cls.name, ""]
        hc = headers.classes.get(cpp_name(cls))
        about = []
        if hc and hc.comment:
            about.append(hc.comment)
        if cls.header:
            base = headers.start_base(cpp_name(cls))
            about.append("Header `%s`%s." % (cls.header, "; its address also serves `%s`" % base if base else ""))
        if about:
            lines += [" ".join(about), ""]
        for e in (e for e in entries if e.cls is cls):
            decl = declaration(headers, e)
            text = " ".join(t for t in (doc_line(e, decl), handover_text(e, decl, deletable)) if t)
            lines.append("- `%s(%s)`%s → %s%s" % (
                e.key, doc_args(e, decl), ", static" if e.static else "", doc_result(e, headers, known, decl),
                ": " + text if text else ""))
        lines.append("")
    text = "\n".join(lines)
    if check:
        try:
            with open(out, encoding="utf-8") as f:
                old = f.read()
        except OSError:
            old = None
        if old != text:
            import difflib
            diff = difflib.unified_diff((old or "").split("\n"), text.split("\n"), out, "regenerated", lineterm="", n=1)
            print("\n".join(list(diff)[:60]))
            raise SystemExit("%s does not match %s: regenerate it with `cmake --build build --target api_docs`"
                             % (out, table_path))
        return
    write_if_changed(out, text)


# ---- Pages that say a function takes an argument over ----

# The words of a row's line on its page (its note, or the header's comment) that say the function, or
# what it makes, takes an argument over: "takes the polygon over", "takes ownership", "ownership
# passes", "belongs to the new mesh", "the vehicle owns the wheel entity from here on", "Owns the
# raycaster". Such a row marks that argument `(owned)`, so that the refusal of a second owner, the
# page's sentence and the sweep's rows all follow from the mark.
TAKES_OVER = re.compile(
    r"\btakes (?:\w+ ){0,3}over\b|\btakes ownership\b|\bownership (?:of \w+ )?passes\b|\bbelongs to the new\b"
    r"|\bowns (?:the|its|this|that) (?:\w+ ){0,3}from (?:here|now|then) on\b|^owns the\b", re.I)


def check_takeovers(path, entries, headers):
    """Fails when a row's page says it takes an argument over and the table marks no argument owned."""
    for e in entries:
        if e.family == "delete" or any(a.owned for a in e.args):
            continue
        said = TAKES_OVER.search(doc_line(e, declaration(headers, e)))
        if said:
            raise SystemExit("%s:%d: %s: its page says it takes an argument over (\"%s\"): mark that argument "
                             "(owned) in the table" % (path, e.line, e.key, said.group(0)))


def deletable_classes(tables):
    """The classes that have a delete_ function in the tables."""
    return {e.cls.name for _, _, entries in tables for e in entries if e.family == "delete"}


def main(argv):
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--classes")
    parser.add_argument("--docs")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--headers", action="append", default=[])
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args(argv[1:])
    if args.classes:
        tables = [parse(p) for p in args.paths]
        headers = load_headers(tables, args.headers)
        for path, (_, _, entries) in zip(args.paths, tables):
            check_takeovers(path, entries, headers)
        write_classes(tables, headers, args.classes)
    if args.docs:
        # The page of the first table; every table given tells which classes have a delete_ function.
        tables = [parse(p) for p in args.paths]
        headers = load_headers(tables[:1], args.headers)
        lib, _, entries = tables[0]
        check_takeovers(args.paths[0], entries, headers)
        # The page names every result class the headers show, bound in this table or elsewhere.
        known = {e.cls.name for e in entries} | set(headers.classes)
        write_docs(args.paths[0], lib, entries, headers, known, args.docs, args.check, deletable_classes(tables))
    if args.classes or args.docs:
        return
    if len(args.paths) != 3:
        raise SystemExit(__doc__)
    lib, includes, entries = parse(args.paths[0])
    headers = load_headers([(lib, includes, entries)], args.headers) if args.headers else None
    generate(lib, includes, entries, args.paths[1], args.paths[2], headers)


if __name__ == "__main__":
    main(sys.argv)

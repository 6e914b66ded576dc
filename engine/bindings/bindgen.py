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
    class NAME header=HEADER [as=C++ type] [pending]
                                 following rows belong to this class; a pending class is not built
                                 yet and its rows are left out

Everything generated lands in the build tree; nothing generated is committed.

usage: bindgen.py TABLE OUT_SOURCE OUT_MANIFEST
"""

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
        return text + ("?" if self.optional else "")


class Entry:
    def __init__(self, match, cls, line):
        self.line = line
        self.key = match.group("key")
        self.static = bool(match.group("static"))
        self.virtual = bool(match.group("virtual"))
        self.custom = bool(match.group("custom"))
        self.result = match.group("result").strip()
        self.cls = cls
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

    def positions(self):
        """(Lua index, Arg) for every listed argument."""
        first = 2 if self.has_self and self.family != "delete" else 1
        return [(first + i, a) for i, a in enumerate(self.args)]

    def manifest_args(self):
        kinds = []
        if self.has_self and self.family != "delete":
            kinds.append("self")
        kinds += [a.manifest() for a in self.args]
        return ",".join(kinds)


class Cls:
    def __init__(self, name, cpp, header, pending):
        self.name = name
        self.cpp = cpp
        self.header = header
        self.pending = pending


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


def parse(path):
    lib, includes, entries, cls = {}, [], [], None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip() if not raw.lstrip().startswith('"') else raw.strip()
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
            elif words[0] == "class":
                options = dict(w.split("=", 1) if "=" in w else (w, True) for w in words[2:])
                cls = Cls(words[1], options.get("as", words[1]), options.get("header"),
                          bool(options.get("pending")))
                if not cls.pending and cls.header and cls.header not in includes:
                    includes.append(cls.header)
            else:
                m = ENTRY.match(line)
                if not m:
                    raise SystemExit("%s:%d: cannot read entry %r" % (path, number, line))
                entry = Entry(m, cls, number)
                if cls.pending:
                    lib["pending"] = lib.get("pending", 0) + 1
                else:
                    entries.append(entry)
    # "<class>_set_<name>" writes a field only when the class also reads it through "<class>_get_<name>";
    # otherwise it is an ordinary member whose name begins with "set_".
    getters = {(e.cls.name, e.member) for e in entries if e.family == "getter"}
    for e in entries:
        if e.family == "setter" and (e.cls.name, e.member) not in getters:
            e.family = "member"
            e.member = "set_" + e.member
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
        return ["    luaCheckArg(L, 1, LUA_TLIGHTUSERDATA, \"%s\");" % e.key,
                "    delete static_cast<%s*>(const_cast<void*>(lua_topointer(L, 1)));" % cpp,
                "    return 0;"]
    if e.family == "getter":
        lines = checks(e, True)
        field = "self->%s" % e.member
        r = e.result
        if r.startswith("field address"):
            lines.append("    lua_pushlightuserdata(L, &%s);" % field)
        elif r == "string":
            lines.append("    luaPushText(L, %s);" % field)
        else:
            lines += push(e, field)[0]
        return lines + ["    return 1;"]
    if e.family == "setter":
        # Setters take whatever value they are given, unchecked.
        lines = ["    %s* self = luaSelf<%s>(L, 1, \"%s\");" % (cpp, cpp, e.key)]
        kind = e.args[0].kind
        read = {"number": "lua_tonumber(L, 2)", "integer": "luaToInt32(L, 2)",
                "boolean": "(lua_toboolean(L, 2) != 0)",
                "string": "luaLooseText(L, 2)"}[kind]
        lines.append("    self->%s = %s;" % (e.member, read))
        return lines + ["    return 0;"]
    if e.family == "constructor":
        lines = checks(e, False)
        reads, names = read_args(e)
        lines += guarded([r[4:] for r in reads] + ["    lua_pushlightuserdata(L, new %s(%s));" % (cpp, names)], e.key)
        return lines + ["    return 1;"]
    # member
    lines = checks(e, not e.static)
    if e.static:
        target = "%s::%s" % (cpp, e.member)
    elif e.virtual:
        target = "self->%s" % e.member
    else:
        target = "self->%s::%s" % (cpp, e.member)
    reads, names = read_args(e)
    pushed, count = push(e, "%s(%s)" % (target, names))
    lines += guarded([r[4:] for r in reads] + pushed, e.key)
    return lines + ["    return %d;" % count]


def generate(lib, includes, entries, out_source, out_manifest):
    ns = lib.get("namespace", "Facet")
    prefix = lib["prefix"]
    src = ["// Generated from the declaration table %s.bindings by bindgen.py; do not edit." % lib["name"],
           "#include \"LuaBindingSupport.h\"", ""]
    src += ["#include \"%s\"" % i for i in includes]
    src += ["", "namespace %s {" % ns, "namespace {", ""]
    if lib.get("custom"):
        src += ["#include \"%s\"" % lib["custom"], ""]
    for e in entries:
        if e.custom:
            continue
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
    with open(out_source, "w", encoding="utf-8") as f:
        f.write("\n".join(src))

    man = ["// Generated by bindgen.py: every function of the %s library, in registration order." % lib["name"],
           "#pragma once", "", "namespace %s {" % ns, ""]
    var = lib["name"]
    man.append("struct %sManifestEntry {" % var)
    man += ["    const char* key;", "    const char* className;", "    const char* family;",
            "    const char* args;", "    const char* result;", "    bool isStatic;", "};", ""]
    man.append("inline constexpr %sManifestEntry %sManifest[] = {" % (var, var))
    for e in entries:
        man.append("    {\"%s\", \"%s\", \"%s\", \"%s\", \"%s\", %s}," % (
            e.key, e.cls.name, e.family, e.manifest_args(), e.result.replace('"', '\\"'),
            "true" if e.static else "false"))
    man += ["};", "",
            "// Rows of the table whose classes are not built yet, left out of the library.",
            "inline constexpr int %sPendingEntries = %d;" % (var, lib.get("pending", 0)),
            "", "} // namespace %s" % ns, ""]
    with open(out_manifest, "w", encoding="utf-8") as f:
        f.write("\n".join(man))


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    lib, includes, entries = parse(argv[1])
    generate(lib, includes, entries, argv[2], argv[3])


if __name__ == "__main__":
    main(sys.argv)
